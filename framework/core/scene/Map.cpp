/*
 * The null map only logs when it starts and when it is destroyed.
 */
#include "framework/core/scene/Map.h"

#include "framework/core/log/Logger.h"

namespace orn {

void NullMap::OnStart() {
    Logger::LogMsg("null terrain start");
}
void NullMap::OnDestroy() {
    Logger::LogMsg("null terrain destroy");
}

} // namespace orn
