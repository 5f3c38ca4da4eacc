#pragma once
// The component of a destructible block: a static collider that blinks the block when a machine-gun bullet
// touches it (or the server reports a hit), and, when the server brings its hit points to 0 or below, the
// destruction: the destroyed cue at the model, the collider removed at once, the break effect shown, and
// after 3 s of game time the effect hidden and the actor removed from the scene.
// - Main thread only. Only an actor of type "map_element_destructible" is destroyed; an immortal one stays.
// - The destruction runs as a routine of the timer host bound to this component: a component destroyed
//   meanwhile (by an earlier routine or otherwise) ends it without effect. A second fatal change starts it
//   again.
// - A model without breakEft or normalBody logs "no break eft" or "no normal body"; the other part still
//   switches.
#include <memory>
#include <vector>

#include "game/battle/actors/MapElementComp.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class BattleMaterialFieldControl;
class ClientPhxCollider;
class DestructibleBarrierHangingPoint;
class MatFieldAnimator;

class DestructibleBarrierComp : public MapElementComp {
public:
    explicit DestructibleBarrierComp(BattleMapElementData data);
    ~DestructibleBarrierComp() override;
    std::string ID() const override { return "DestructibleBarrierComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnMapElementChange(const MapElementChange& change) override;
    void OnMapElementHit() override;

    void SetEftActive(bool v);
    void Blink();
    void OnCollideEnter(ClientPhxCollider& other);

    DestructibleBarrierHangingPoint* HangingPoint() const { return hangintPoint.Get(); }
    const std::vector<std::unique_ptr<BattleMaterialFieldControl>>& MatFieldControls() const {
        return matFieldControls;
    }
    // Destruction routines started (also those that found the component gone).
    int DestructionCount() const { return destructions_; }

private:
    static eng::Routine Destruction(eng::Weak<DestructibleBarrierComp> self);
    void Unsubscribe();

    eng::Weak<ClientPhxColliderComp> colliderComp;
    eng::Weak<DestructibleBarrierHangingPoint> hangintPoint;
    std::vector<std::unique_ptr<BattleMaterialFieldControl>> matFieldControls;
    std::vector<eng::Weak<MatFieldAnimator>> matFieldAnimators;
    std::weak_ptr<ClientPhxCollider> subscribed_;
    int enterSub_ = 0;
    int destructions_ = 0;
};

} // namespace skarn
