#pragma once
// The selectable views besides the main camera: straight down on the followed actor, and a chase view
// from the own side.
// - Main thread only. Owned by the camera manager and installed by reference.
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/CameraAI.h"
#include "game/battle/cameras/CameraSupport.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
}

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

// Nothing in the battle builds the five below; they complete the camera set.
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

// The main camera's earlier form: a fixed 45 degree heading, the offset glide and the two views, no
// constraint, drag, shake or listener.
class BattleSquintCameraAI : public orn::CameraAI {
public:
    static constexpr float CamRotationEulerX = 45.0f;
    static constexpr float CamRotationRadiusX = 0.785f;
    static constexpr float CamRotationEulerY = 45.0f;
    static constexpr float CamRotationRadiusY = 0.785f;
    static constexpr float Fov = 15.0f;
    static constexpr float CHANGE_OFFSET_DURATION = 0.5f;
    explicit BattleSquintCameraAI(EntityComp* target);
    ~BattleSquintCameraAI() override;
    std::string ID() const override { return "BattleSquintCameraAI"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

    eng::Vector2 PerspectiveOffsetVec() const;
    void ChangeOffset(eng::Vector3 targetOffset, bool smooth);
    eng::Vector3 Offset() const { return change_.offset; }
    EntityComp* Target() const { return target_.Get(); }
    void OnChangeFollowActor(const orn::Event& e);
    void OnChangeOffset(const orn::Event& e);
    void OnBattleNormalView(const orn::Event& e);
    void OnBattleKillerView(const orn::Event& e);

private:
    void Subscribe(bool on);
    eng::Weak<EntityComp> target_;
    cam::OffsetChange change_;
    orn::HandlerSet handlers_{&cam::Bus};
};

// Keeps two actors in view: the centre one followed, the camera raised (18 to 25) until the other fits.
class BattleSquintScaleCameraAI : public orn::CameraAI {
public:
    static constexpr float OFFSET_FOR_MAP_RADIUS = 3.0f;
    static constexpr float MAX_CAM_HEIGHT = 25.0f;
    static constexpr float DEFAULT_CAM_HEIGHT = 18.0f;
    static constexpr float CamRotationDegX = 50.0f;
    static constexpr float CamRotationRadX = 50.0f * 3.14159265358979f / 180.0f;
    // Shared by every instance, as the view's height.
    static inline float CamHeight = DEFAULT_CAM_HEIGHT;

    explicit BattleSquintScaleCameraAI(EntityComp* centerTarget, EntityComp* scaleTarget = nullptr);
    std::string ID() const override { return "BattleSquintScaleCameraAI"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

private:
    eng::Weak<EntityComp> centerTarget_, scaleTarget_;
    float aspect_ = 1, vFOV_ = 0, hFOV_ = 0, mapRadiusH_ = 0, mapRadiusV_ = 0;
    float ratio_disCenterTtoScaleT_to_OffsetH_ = 1;
    float ratio_disCenterTtoScaleT_to_OffsetV_ = 1;
    float ratio_camHeight_to_disCenterToCam_ = 1;
};

// A chase view at a distance and angles around the owner actor; the scroll wheel changes the distance.
class BattleNewBehindCameraAI : public orn::CameraAI {
public:
    explicit BattleNewBehindCameraAI(EntityComp* target) : target_(target) {}
    std::string ID() const override { return "BattleNewBehindCameraAI"; }
    void Update() override;

    float Distance = 15;
    float RotateX = 45;
    float RotateY = 0;
    float SmoothTime = 0.01f;
    float ScrollWheelSpeed = 1000;
    eng::Vector3 TargetOffset{}, Velocity{}, Offset{};

private:
    eng::Weak<EntityComp> target_;
};

} // namespace skarn
