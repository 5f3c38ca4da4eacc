/*
 * Places the game camera each frame from the followed actor's position, in four styles: from
 * above, behind along a fixed axis, behind along the actor's smoothed heading, and behind on the
 * line to a goal point. The actor is held weakly and looked up again on every update. The first
 * two fall back to the world origin when it is gone, while the two smoothed ones leave the camera
 * where it was. Ground points are two-dimensional, with world z in their y.
 */
#include "game/battle/render/cameras/AlternativeCameras.h"

#include <limits>

#include "framework/core/app/App.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/time/Clock.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/render/cameras/CameraSupport.h"

namespace skarn {

namespace {

constexpr float kNoLimit = std::numeric_limits<float>::infinity();

// Gives 0 without an app or a clock, so smoothing sees no elapsed time.
float FrameSeconds() {
    orn::App* app = orn::App::Instance();
    return app != nullptr && app->GetClock() != nullptr ? static_cast<float>(app->GetClock()->DeltaTimeSec())
                                                        : 0.0f;
}

} // namespace

BattleTopCameraAI::BattleTopCameraAI(EntityComp* target) : target_(target) {}

BattleSimpleBehindCameraAI::BattleSimpleBehindCameraAI(EntityComp* target) : target_(target) {}

// Pitches the camera straight down and fixes its height once: an actor object at height 2 puts it
// at 32. Update then follows on the ground plane only and keeps that height, even if the actor
// rises.
void BattleTopCameraAI::OnStart() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    gc->SetEulerAngles({90, 0, 0});
    const eng::Vector2 g = cam::Ground(target_.Get());
    gc->SetPosition({g.x, cam::ObjectPos(target_.Get()).y + 30, g.y});
}

void BattleTopCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    const eng::Vector2 g = cam::Ground(target_.Get());
    gc->SetPosition({g.x, gc->Position().y, g.y});
}

void BattleSimpleBehindCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    // Camp 1 looks along +x, any other camp along -x. For an actor at (10, 0, 5), camp 1 gets the
    // camera at (-10, 6, 5) looking at (18, 0, 5); the other side gets (30, 6, 5) looking at (2,
    // 0, 5).
    const eng::Vector3 d = cam::LocalCamp() == 1 ? eng::Vector3(1, 0, 0) : eng::Vector3(-1, 0, 0);
    const eng::Vector2 g = cam::Ground(target_.Get());
    const eng::Vector3 o = cam::ObjectPos(target_.Get());
    gc->SetPosition({g.x - H_DISTANCE * d.x, o.y + V_DISTANCE, g.y});
    gc->LookAt(o + d * LOOK_AT_AHEAD, {0, 1, 0});
}

BattleBehindCameraAI::BattleBehindCameraAI(EntityComp* target) : target_(target) {}

void BattleBehindCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    EntityComp* t = target_.Get();
    if (gc == nullptr || t == nullptr) return;
    const float dt = FrameSeconds();
    smoothTargetPos_ = eng::Vector2::SmoothDamp(smoothTargetPos_, cam::Ground(t), smoothTargetVelocity_,
                                                SMOOTH_POS_TIME, kNoLimit, dt);
    smoothTargetForward_ =
        eng::Vector3::SmoothDamp(smoothTargetForward_, t->Forward3D(), smoothTargetForwardVelocity_,
                                 SMOOTH_FORWARD_TIME, kNoLimit, dt);
    // The heading's x and y serve as world x and z. With smoothed position (10, 5), heading (1, 0)
    // and height 0, the camera sits at (-5, 10, 5) and looks at (15, 0, 5).
    const eng::Vector2 f{smoothTargetForward_.x, smoothTargetForward_.y};
    const float y = cam::ObjectPos(t).y;
    gc->SetPosition(
        {smoothTargetPos_.x - H_DISTANCE * f.x, y + V_DISTANCE, smoothTargetPos_.y - H_DISTANCE * f.y});
    gc->LookAt(eng::Vector3(smoothTargetPos_.x, y, smoothTargetPos_.y) +
                   eng::Vector3(f.x, 0, f.y) * LOOK_AT_AHEAD,
               {0, 1, 0});
}

BattleFocusGoalCameraAI::BattleFocusGoalCameraAI(EntityComp* target) : target_(target) {}

// With a map radius of 50 the goal is (50, 0, 0) for camp 1 and (-50, 0, 0) for camp 2; another
// camp value keeps the ratio as it was, initially 0, which is the map centre.
void BattleFocusGoalCameraAI::OnStart() {
    const std::int32_t camp = cam::LocalCamp();
    if (camp == 1) goalPosRatio_ = 1;
    if (camp == 2) goalPosRatio_ = -1;
    goalPos_ = {goalPosRatio_ * BattleHelper::GetMapRadiusH(), 0, 0};
}

void BattleFocusGoalCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    EntityComp* tc = target_.Get();
    if (gc == nullptr || tc == nullptr) return;
    const float dt = FrameSeconds();
    const eng::Vector2 g = cam::Ground(tc);
    const eng::Vector3 t{g.x, 0, g.y};
    smoothTargetPos_ =
        eng::Vector3::SmoothDamp(smoothTargetPos_, t, smoothTargetVelocity_, SMOOTH_POS_TIME, kNoLimit, dt);
    // The direction is taken from the actor's current point, not the smoothed one, and both ends
    // have height 0, so the camera's pull-back stays horizontal.
    smoothGoalDir_ = eng::Vector3::SmoothDamp(smoothGoalDir_, (goalPos_ - t).normalized(),
                                              smoothGoalDirVelocity_, SMOOTH_FORWARD_TIME, kNoLimit, dt);
    const eng::Vector3 c = smoothTargetPos_ - smoothGoalDir_ * H_DISTANCE;
    gc->SetPosition({c.x, cam::ObjectPos(tc).y + V_DISTANCE, c.z});
    gc->LookAt(goalPos_, {0, 1, 0});
}

} // namespace skarn
