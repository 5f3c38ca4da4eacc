#pragma once
// The goal replay camera: follows the focused actor from the side the goal was scored on, narrows the view
// while the replay is near its focus, and glides towards the middle of the map, shaking less as it arrives,
// once the goal view is asked for. Its shake curves are the built-in "animation/replay_cam_shake_curve".
// - Main thread only. Owned by the camera manager and installed by reference; nothing installs it in a match.
#include <string>
#include <string_view>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/CameraAI.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
}

namespace skarn {

class EntityComp;

struct ReplayCamCurve {
    static constexpr const char* PATH = "animation/replay_cam_shake_curve";
    eng::AnimationCurve shakeXCurve, shakeYCurve, shakeZCurve;
    float shakeTime = 2.0f;

    // {"shakeXCurve": [[t, v, in, out]...], "shakeYCurve", "shakeZCurve", "shakeTime"}; false for a text that
    // is not such an object (a missing curve stays empty, which evaluates to 0).
    bool Parse(std::string_view json);
    // The built-in resource; flat curves when it is missing or unreadable.
    static ReplayCamCurve LoadBuiltin();
};

class BattleReplayCameraAI : public orn::CameraAI {
public:
    static constexpr float FOCUS_VIEW_H_DISTANCE = 10.0f;
    static constexpr float FOCUS_VIEW_V_DISTANCE = 6.0f;
    static constexpr float GOAL_VIEW_V_DISTANCE = 15.0f;
    static constexpr float RO_EULER_X = 25.0f;
    static constexpr float RO_EULER_Y = 90.0f;
    static constexpr float FOCUS_OFFSET_CHANGE_SPEED = 0.008f;
    static constexpr float MAX_FOV_RATIO = 1.0f;
    static constexpr float MIN_FOV_RATIO = 0.3f;
    static constexpr float GOAL_VIEW_FINAL_ABS_X = 0.0f;
    enum class View { FocusView = 0, GoalView = 1 };
    enum class Dir { Left = 0, Right = 1 };

    BattleReplayCameraAI();
    ~BattleReplayCameraAI() override;

    std::string ID() const override { return "BallCompCameraAI"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override {}

    void OnReplayFocusKickerEvent(const orn::Event& e);
    void OnReplayCamGoalViewEvent(const orn::Event& e);
    void OnReplayCamChangeNearFocusEvent(const orn::Event& e);

    EntityComp* Target() const { return target_.Get(); }
    View CurView() const { return curView_; }
    Dir CurDir() const { return curDir_; }
    float FovRatio() const { return fovRatio_; }
    float OriginalFov() const { return originalFOV_; }
    bool IsChangingFocus() const { return isChangingFoucus_; }
    const ReplayCamCurve& CurveData() const { return curveData_; }

private:
    void Subscribe(bool on);
    void FovStep();
    void FocusView();
    void GoalView();

    eng::Weak<EntityComp> target_;
    bool isChangingFoucus_ = false;
    float camTweenCount_ = 0;
    eng::Vector3 goalViewStartPos_{};
    View curView_ = View::FocusView;
    float goalViewTweenTime_ = 0;
    bool nearFocus_ = false;
    float fovRatio_ = 1;
    float originalFOV_ = 0;
    bool canChangeFOV_ = true;
    ReplayCamCurve curveData_;
    Dir curDir_ = Dir::Left;
    orn::HandlerSet handlers_;
};

} // namespace skarn
