#pragma once
// The component of one tile of an indestructible wall: its box collider is a static collider of the
// collider world from start to destroy. Main thread only.
#include "game/battle/actors/MapElementComp.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class StaticBarrierComp : public MapElementComp {
public:
    using MapElementComp::MapElementComp;
    std::string ID() const override { return "StaticBarrierComp"; }
    void OnStart() override;
    void OnDestroy() override;

private:
    eng::Weak<ClientPhxColliderComp> colliderComp;
};

} // namespace skarn
