/*
 * A stage owns an event bus from construction; the null stage only logs.
 */
#include "framework/core/scene/Stage.h"

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"

namespace orn {

// Constructor and destructor are defined here because freeing the bus needs the complete EventMgr
// type.
Stage::Stage() : eventMgr_(std::make_unique<orn::EventMgr>()) {}
Stage::~Stage() = default;
void Stage::OnDestroy() {
    eventMgr_->Shutdown();
}

void NullStage::OnStart() {
    Logger::LogMsg("null stage start");
}
void NullStage::OnDestroy() {
    Logger::LogMsg("null stage destroy");
}

} // namespace orn
