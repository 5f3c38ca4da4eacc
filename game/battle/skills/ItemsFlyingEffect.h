#pragma once
// Minor effect actors beside the common one, created by tests only for now:
// - ItemsFlyingEffect: closes a growing share of the way to its target each frame by match time (a paused
//   clock holds it); once its time is up it calls onFinish every frame until its owner removes it.
// - DashCollisionEffect / CollisionEffect: a one-shot burst at a point (the dash one facing the scene
//   camera) whose actor ends once the object's own particle system stops, or on the first update after a
//   load that brought no object or an object without a particle system.
// Main thread only; targets and particle systems are held weakly.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/events/ObserverList.h"
#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class ParticleSystem;
class Transform;
} // namespace eng

namespace skarn {

class ItemsFlyingEffect : public orn::ActorComp {
public:
    ItemsFlyingEffect(eng::Transform* target, float duration);
    ItemsFlyingEffect(eng::Vector3 destination, float duration)
        : cachedPos(destination), duration(duration) {}
    std::string ID() const override { return "ItemsFlyingEffect"; }
    // Resets the time; a duration that is no number, below 0 or past the effects' bound arrives at once.
    void OnStart() override;
    void Update() override;

    // (target or null, the object's position); a throwing subscriber is logged and the others still run.
    orn::ObserverList<eng::Transform*, eng::Vector3> onFinish;
    eng::Transform* Target() const { return target_.Get(); }

    eng::Vector3 cachedPos{};
    float time = 0;
    float duration = 0;

private:
    eng::Weak<eng::Transform> target_;
};

class CollisionEffect : public orn::ActorComp {
public:
    explicit CollisionEffect(eng::Vector3 pos) : pos(pos) {}
    std::string ID() const override { return "CollisionEffect"; }
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    eng::Vector3 pos{};

protected:
    eng::Weak<eng::ParticleSystem> ps_;
    bool loaded_ = false;
};

class DashCollisionEffect : public CollisionEffect {
public:
    explicit DashCollisionEffect(eng::Vector3 pos) : CollisionEffect(pos) {}
    std::string ID() const override { return "DashCollisionEffect"; }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
};

} // namespace skarn
