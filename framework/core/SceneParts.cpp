/*
 * Logs the null parts' life cycle, gives each stage its own event bus, and ties an operation
 * manager's listener to the running application's input action manager from OnStart until
 * OnDestroy or destruction.
 */
#include "framework/core/SceneParts.h"

#include "framework/core/App.h"
#include "framework/core/EventMgr.h"
#include "framework/core/Logger.h"

namespace orn {

namespace {

// Null without an application or once its input manager is gone; callers then skip the
// registration.
InputActionMgr* CurrentActionMgr() {
    App* app = App::Instance();
    if (app == nullptr) return nullptr;
    InputMgr* input = app->GetInputMgr();
    return input != nullptr ? &input->ActionMgr() : nullptr;
}

} // namespace

Stage::Stage() : eventMgr_(std::make_unique<orn::EventMgr>()) {}
// Defined here because unique_ptr needs EventMgr complete to delete it.
Stage::~Stage() = default;
void Stage::OnDestroy() { eventMgr_->Shutdown(); }

void NullStage::OnStart() { Logger::LogMsg("null stage start"); }
void NullStage::OnDestroy() { Logger::LogMsg("null stage destroy"); }

void NullMap::OnStart() { Logger::LogMsg("null terrain start"); }
void NullMap::OnDestroy() { Logger::LogMsg("null terrain destroy"); }

OperationMgr::~OperationMgr() {
    if (InputActionMgr* mgr = CurrentActionMgr()) mgr->UnRegisterListener(&listener_);
}

void OperationMgr::OnStart() {
    // The virtual call reaches a derived class's override.
    listener_.callBack = [this](const std::shared_ptr<InputAction>& action) { CaptureInputAction(action); };
    listener_.prior = InputActionPrior::INPUT_OP;
    listener_.active = true;
    if (InputActionMgr* mgr = CurrentActionMgr()) mgr->RegisterListener(&listener_);
}

void OperationMgr::OnDestroy() {
    if (InputActionMgr* mgr = CurrentActionMgr()) mgr->UnRegisterListener(&listener_);
}

} // namespace orn
