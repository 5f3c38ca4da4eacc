#pragma once
// Art components of the battle models: the blink description of a material float (MatFieldAnimator); the
// other art scripts are in ArtScripts.h. Their fields are set in the model assets.
// - Main thread only. RegisterBattleMaterialComponents (idempotent) registers them all for prefab trees:
//   "MatFieldAnimator" {"Enable": bool, "Field": name, "Curve": [[time, value], ...]}, "ArtAlphaControl"
//   {"Alpha", "Field", "AlphaOffset"}, "ArtGUIActorLocateTool" {}, "CameraAnimatorHook" {},
//   "ParticleAutoDisable" {}, "RotateSelf" {"Speed": [x, y, z]}, "SpeedRotate" {"speed_r", "rotateT": path}
//   and "GoalParticleRotation" {"Target": path}. Numbers that are not finite floats are clamped or give 0.
#include <string>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Renderer;
}

namespace skarn {

// Names a material float and carries its curve; with `Enable` set it also plays the curve on its own
// renderer's material from each enabling (or Execute), keeping the last value once the curve has run out.
class MatFieldAnimator : public eng::Behaviour {
public:
    MatFieldAnimator() = default;
    // A clone finds its own renderer.
    MatFieldAnimator(const MatFieldAnimator& o)
        : eng::Behaviour(o), Enable(o.Enable), Field(o.Field), Curve(o.Curve), MaxTime(o.MaxTime) {}
    bool Enable = false;
    std::string Field;
    eng::AnimationCurve Curve;
    float timer = 0;
    float MaxTime = 0;
    bool playing = false;
    // The renderer on this object (looked up once, again when gone).
    eng::Renderer* CachedRenderer();

    void OnCreate() override;
    void OnEnable() override;
    void Update() override;
    void Execute();

private:
    eng::Weak<eng::Renderer> renderer_;
};

void RegisterBattleMaterialComponents();

} // namespace skarn
