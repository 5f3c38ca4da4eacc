#pragma once
// The selectable views besides the main camera: straight down on the followed actor, and a chase view
// from the own side.
// - Main thread only. Owned by the camera manager and installed by reference.
#include <string>

#include "framework/core/scene/CameraAI.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class EntityComp;

class BattleTopCameraAI : public orn::CameraAI {
public:
    static constexpr float SMOOTH_TIME = 0.2f;
    explicit BattleTopCameraAI(EntityComp* target);
    std::string ID() const override { return "BattleTopCameraAI"; }
    void OnStart() override;
    void Update() override;

private:
    eng::Weak<EntityComp> target_;
};

class BattleSimpleBehindCameraAI : public orn::CameraAI {
public:
    static constexpr float H_DISTANCE = 20.0f;
    static constexpr float V_DISTANCE = 6.0f;
    static constexpr float LOOK_AT_AHEAD = 8.0f;
    explicit BattleSimpleBehindCameraAI(EntityComp* target);
    std::string ID() const override { return "BattleSimpleBehindCameraAI"; }
    void Update() override;

private:
    eng::Weak<EntityComp> target_;
};

// Nothing in the battle builds the two below; they complete the camera set.
class BattleBehindCameraAI : public orn::CameraAI {
public:
    static constexpr float H_DISTANCE = 15.0f;
    static constexpr float V_DISTANCE = 10.0f;
    static constexpr float LOOK_AT_AHEAD = 5.0f;
    static constexpr float SMOOTH_POS_TIME = 0.0f;
    static constexpr float SMOOTH_FORWARD_TIME = 0.0f;
    explicit BattleBehindCameraAI(EntityComp* target);
    std::string ID() const override { return "BattleBehindCameraAI"; }
    void Update() override;

private:
    eng::Weak<EntityComp> target_;
    eng::Vector2 smoothTargetVelocity_{}, smoothTargetPos_{};
    eng::Vector3 smoothTargetForwardVelocity_{}, smoothTargetForward_{};
};

// Keeps the enemy side in view behind the followed actor.
class BattleFocusGoalCameraAI : public orn::CameraAI {
public:
    static constexpr float H_DISTANCE = 20.0f;
    static constexpr float V_DISTANCE = 13.0f;
    static constexpr float SMOOTH_POS_TIME = 0.01f;
    static constexpr float SMOOTH_FORWARD_TIME = 0.1f;
    explicit BattleFocusGoalCameraAI(EntityComp* target);
    std::string ID() const override { return "BattleFocusGoalCameraAI"; }
    void OnStart() override;
    void Update() override;

private:
    eng::Weak<EntityComp> target_;
    float goalPosRatio_ = 0;
    eng::Vector3 goalPos_{};
    eng::Vector3 smoothTargetVelocity_{}, smoothTargetPos_{}, smoothGoalDirVelocity_{}, smoothGoalDir_{};
};

} // namespace skarn
