#pragma once
// The start-animation camera (each camp's side of the map from the map's configured pose, wide field of
// view, short shadows, dark screen corners) and the fixed camera (one pose, optionally tweened).
// - Main thread only. Owned by the camera manager and installed by reference.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/events/HandlerSet.h"
#include "game/battle/render/CenterAudioListenerCameraAI.h"
#include "platform/engine/math/Vector.h"

namespace orn {
class Event;
}

namespace skarn {

// Poses of the start animation: position (_p) and Euler angles in degrees (_o) per camp.
struct StartCamConfig {
    std::optional<eng::Vector3> c1_p, c2_p, c1_o, c2_o;

    static StartCamConfig DefaultValue();
    // Absent for a text that is not a JSON object; a key that is missing or not a vector stays absent.
    static std::optional<StartCamConfig> Parse(std::string_view text);
    // The tutorial map needs camp 1's pose only; any other map needs both.
    static bool IsValid(const std::optional<StartCamConfig>& config, bool tutorialMap);
};

class BattleTwoSideFixedAngleStartAnimCameraAI : public CenterAudioListenerCameraAI {
public:
    static constexpr float ShadowDistance = 30.0f;

    explicit BattleTwoSideFixedAngleStartAnimCameraAI(StartCamConfig config);
    ~BattleTwoSideFixedAngleStartAnimCameraAI() override;

    std::string ID() const override { return "BattleTwoSideFixedAngleStartAnimCameraAI"; }
    void OnStart() override;
    void OnDestroy() override;
    void OnStartAnimSwitchCamp(const orn::Event& e);
    const StartCamConfig& Config() const { return config_; }

private:
    void Subscribe(bool on);
    StartCamConfig config_;
    orn::HandlerSet handlers_;
};

// One pose for the fixed camera; the tween flags say which parts glide there over `duration`.
struct FixedCamPose {
    eng::Vector3 pos{};
    eng::Vector3 rot{};
    float fov = 0;
    bool tweenPos = false;
    bool tweenRot = false;
    bool tweenFov = false;
    float duration = 0;
    int method = 3;
};

class BattleFixedPosAndRotCameraAI : public CenterAudioListenerCameraAI {
public:
    explicit BattleFixedPosAndRotCameraAI(const FixedCamPose& pose) : pose_(pose) {}
    std::string ID() const override { return "BattleFixedPosAndRotCameraAI"; }
    void OnStart() override;
    const FixedCamPose& Pose() const { return pose_; }

private:
    FixedCamPose pose_;
};

} // namespace skarn
