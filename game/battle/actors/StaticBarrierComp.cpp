/*
 * Adds a wall tile's static collider on start and removes it before the base class's destroy.
 */
#include "game/battle/actors/StaticBarrierComp.h"

#include "game/battle/collision/ClientPhxColliderComp.h"

namespace skarn {

void StaticBarrierComp::OnStart() { colliderComp = AddStaticCollider(); }

void StaticBarrierComp::OnDestroy() {
    RemoveStaticCollider();
    MapElementComp::OnDestroy();
}

} // namespace skarn
