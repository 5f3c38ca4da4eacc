#pragma once
// A pick-up burst riding on its target (or standing at a point) at height 1.5; its actor ends once its
// particles have stopped. Main thread only; the target is held weakly.
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class ParticleSystem;
class Transform;
} // namespace eng

namespace skarn {

class GetItemEffect : public orn::ActorComp {
public:
    explicit GetItemEffect(eng::Transform* attachedTarget);
    explicit GetItemEffect(eng::Vector3 pos) : cachedPos(pos) {}
    std::string ID() const override { return "GetItemEffect"; }
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    eng::Vector3 cachedPos{};

private:
    void SetPos();
    void CollectParticles(eng::SceneObject& go);
    eng::Weak<eng::Transform> attachedTarget_;
    std::vector<eng::Weak<eng::ParticleSystem>> pList_;
    bool loaded_ = false;
    bool collectPending_ = false;
};

} // namespace skarn
