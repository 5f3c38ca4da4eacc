#pragma once
// Scene scripts the art puts on effect templates, models and scenes; their fields come from the template
// (RegisterBattleMaterialComponents reads them in prefab trees). Main thread only.
// - ArtAlphaControl: when Alpha changes, fades every material under the object (its renderers' own copies)
//   to it, switching the render state (with "_ZTest" 8 / 2) by "not approximately 1". It starts with
//   lastTransparent 0, so an Alpha of 0 does nothing on the first update.
// - ArtGUIActorLocateTool: puts its tree on the layer "ui_gfx" at start and each frame sits over its
//   interface element in a view 20 units high (z 0.3), at the origin without one.
// - CameraAnimatorHook: the camera animation's end event emits AnimationEvents.CAMERA_ANIMATION_END.
// - ParticleAutoDisable: deactivates its object in the first frame none of its particle systems plays.
// - RotateSelf: turns by Speed (Euler degrees) about its own axes each frame, not per second.
// - SpeedRotate: rolls rotateT about the object's position with the object's movement, |d| x speed_r
//   degrees; enabling it forgets the last position, so a jump while disabled turns nothing.
// - GoalParticleRotation: at start, gives Target's particles the start rotation (90 - yaw) degrees.
#include <string>

#include "game/battle/render/ArtRef.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/RectTransform.h"

namespace eng {
class ParticleSystem;
} // namespace eng

namespace skarn {

class ArtAlphaControl : public eng::Behaviour {
public:
    float Alpha = 1;
    float lastTransparent = 0;
    std::string Field = "_alpha";
    int AlphaOffset = 0;

    void Update() override;
    void SetAlphaDisplay(float value);

private:
    void SetAlphaTag(bool transparent);
};

class ArtGUIActorLocateTool : public eng::Behaviour {
public:
    ArtGUIActorLocateTool() = default;
    ArtGUIActorLocateTool(const ArtGUIActorLocateTool& o) : eng::Behaviour(o), target(o.target) {}
    eng::Ref<eng::RectTransform> target;

    void Start() override;
    void Update() override;
    // The point over `target`; (0, 0, 0) without one.
    eng::Vector3 GetWorldPos() const;
    void VisitRefs(eng::RefVisitor& visit) override { visit(target); }
};

class CameraAnimatorHook : public eng::Behaviour {
public:
    CameraAnimatorHook();
    CameraAnimatorHook(const CameraAnimatorHook& o);
    void OnCameraAnimationEnd();
};

class ParticleAutoDisable : public eng::Behaviour {
public:
    void Update() override;
};

class RotateSelf : public eng::Behaviour {
public:
    eng::Vector3 Speed{};
    void Update() override;
};

class SpeedRotate : public eng::Behaviour {
public:
    SpeedRotate() = default;
    SpeedRotate(const SpeedRotate& o)
        : eng::Behaviour(o), speed_r(o.speed_r), lastPos(o.lastPos), rotateT(o.rotateT), lastCross(o.lastCross) {}
    float speed_r = 5;
    eng::Vector3 lastPos{};
    ArtRef rotateT;
    eng::Vector3 lastCross{};

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void Clear();
    void VisitRefs(eng::RefVisitor& visit) override { visit(rotateT.ref); }
};

class GoalParticleRotation : public eng::Behaviour {
public:
    GoalParticleRotation() = default;
    GoalParticleRotation(const GoalParticleRotation& o) : eng::Behaviour(o), Target(o.Target) {}
    // The particle system's object.
    ArtRef Target;
    eng::ParticleSystem* TargetSystem();

    void Start() override;
    void VisitRefs(eng::RefVisitor& visit) override { visit(Target.ref); }
};

} // namespace skarn
