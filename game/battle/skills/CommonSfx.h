#pragma once
// The component of every effect actor (type "effect"): places the pooled effect object when it arrives,
// keeps it on its targets, and ends its actor when the effect is over.
// - Main thread only. Targets are held weakly: a destroyed target counts as absent and the object stays.
// - Over: with `duration` > 0 once that many placed seconds have passed (whatever autoDestroy says);
//   otherwise, with autoDestroy, once no active particle system under the object plays (none counts as
//   stopped). An effect whose object cannot be made (the loader says Failed) ends on its next update.
// - Ending stops the particles and clears the trails, so the pooled object comes back clean;
//   destroyCallback runs once, when the component is destroyed.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/ParticlesLengthController.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class CommonSfx : public orn::ActorComp {
public:
    enum class RotType : int { None = 0, Target = 1, Euler = 2, Forward = 3 };
    using Callback = std::function<void()>;

    explicit CommonSfx(eng::Vector3 pos);
    CommonSfx(eng::Vector3 pos, float duration);
    CommonSfx(eng::Vector3 pos, eng::Vector3 localScale);
    CommonSfx(eng::Vector3 pos, eng::Vector3 rot, RotType type);
    CommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget, bool autoDestroy,
              Callback destroyCallback);
    CommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget, eng::Transform* parent, bool autoDestroy);

    std::string ID() const override { return "CommonSfx"; }
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    eng::Transform* PosTarget() const { return posTarget_.Get(); }
    void SetPosTarget(eng::Transform* t) { posTarget_ = eng::Weak<eng::Transform>(t); }
    eng::Transform* RotTarget() const { return rotTarget_.Get(); }
    void SetRotTarget(eng::Transform* t) { rotTarget_ = eng::Weak<eng::Transform>(t); }

    RotType rotType = RotType::None;
    eng::Vector3 pos{};
    eng::Vector3 euler{};
    eng::Vector3 forward{};
    float duration = 0;
    eng::Vector3 localScale{};
    bool autoDestroy = true;
    float timer = 0;
    eng::Transform* Parent() const { return parent_.Get(); }

    // Looping systems are rewound once their play time reaches `seconds` (applied at once); a negative
    // value or the largest float is ignored.
    void SetTimeContraint(float seconds);
    void ResetTimeContraint() { timeConstraint_ = std::numeric_limits<float>::max(); }
    float TimeConstraint() const { return timeConstraint_; }

protected:
    bool Placed() const { return placed_; }

private:
    eng::Weak<eng::Transform> posTarget_;
    eng::Weak<eng::Transform> rotTarget_;
    eng::Weak<eng::Transform> parent_;
    Callback destroyCallback_;
    float timeConstraint_ = std::numeric_limits<float>::max();
    bool placed_ = false;
    bool startPending_ = false;
    bool ended_ = false;
};

// The flame jet: follows its fire point, grows with the skill's updates and fades out instead of vanishing.
class FlameThrowerSFXComp : public CommonSfx {
public:
    FlameThrowerSFXComp(eng::Transform* posTarget, eng::Transform* rotTarget)
        : CommonSfx(posTarget, rotTarget, false, nullptr) {}
    std::string ID() const override { return "FlameThrowerSFXComp"; }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnDestroy() override;

    // Every active length controller under the object; nothing before the object has arrived.
    void SetLength(float length);
    // Stops emission (emitted particles live on), leaves the targets, and calls back on the first frame past
    // one second. Each call runs its own routine; they are bound to this component, so a removed jet never
    // calls back.
    void Fade(Callback callback);
    bool Fading() const { return fading_; }
    // The last length set (for inspection).
    float Length() const { return length_; }

private:
    float length_ = 0;
    bool fading_ = false;
    std::vector<orn::CoroutineMgr::TimeoutHandle> fadeTimers_;
};

// A ground warning sized by its radius: the first active particle system starts at twice the radius.
class AirStrikeWarnningSfx : public CommonSfx {
public:
    AirStrikeWarnningSfx(eng::Vector3 pos, float radius) : CommonSfx(pos), radius(radius) {}
    std::string ID() const override { return "AirStrikeWarnningSfx"; }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    float radius = 0;
};

} // namespace skarn
