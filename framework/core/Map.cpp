/*
 * Null map whose start and destroy write one log line each.
 */
#include "framework/core/Map.h"

#include "framework/core/Logger.h"

namespace orn {

void NullMap::OnStart() {
    Logger::LogMsg("null terrain start");
}
void NullMap::OnDestroy() {
    Logger::LogMsg("null terrain destroy");
}

} // namespace orn
