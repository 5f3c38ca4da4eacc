#pragma once
// The component of every map element actor: it places the element's model on the middle of its tiles, turns
// it by the tile's rotation, files it under the map element container on the "map_element" layer, and
// receives the server's changes of the element (OnMapElementChange) and hits on it (OnMapElementHit), which
// do nothing here. Also the actor state IdleState, which no actor of the match enters.
// - Main thread only.
// - The collider helpers register the owner's box collider as a static collider of the battle stage's
//   collider world under the owner's id; without a stage, world or collider they do nothing.
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "framework/core/scene/ActorState.h"
#include "game/battle/flow/BattleMapData.h"

namespace skarn {

struct MapElementChange;
class ClientPhxColliderComp;
class ClientPhxColliderWorld;

class MapElementComp : public orn::ActorComp {
public:
    explicit MapElementComp(BattleMapElementData data) : data(std::move(data)) {}
    std::string ID() const override { return "MapElementComp"; }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    virtual void OnMapElementChange(const MapElementChange& change) { (void)change; }
    virtual void OnMapElementHit() {}

    const BattleMapElementData& Data() const { return data; }

protected:
    ClientPhxColliderComp* OwnerColliderComp() const;
    static ClientPhxColliderWorld* ColliderWorld();
    // Adds the owner's collider as a static collider; the collider component found, or null.
    ClientPhxColliderComp* AddStaticCollider();
    void RemoveStaticCollider();

    BattleMapElementData data;
};

class IdleState : public orn::ActorState {
public:
    std::string ID() const override { return "IdleState"; }
};

} // namespace skarn
