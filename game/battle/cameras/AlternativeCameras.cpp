/*
 * Alternative battle cameras, each of which recomputes the game camera's position every frame from
 * the entities it follows. They differ in how: straight above, behind the tank with or without
 * smoothing, on the line to a goal, at a fixed slant, or at a height fitted to two entities.
 * Ground positions are two-dimensional, with the second component going to world z. Where OnStart
 * sets angles, goal or map limits, Update relies on it having run. The squint camera also listens
 * to battle events, which change its target and offset.
 */
#include "game/battle/cameras/AlternativeCameras.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {

namespace {

// Passed as the speed limit of SmoothDamp, so the smoothing time alone governs how fast the camera
// catches up.
constexpr float kNoLimit = std::numeric_limits<float>::infinity();

} // namespace

BattleTopCameraAI::BattleTopCameraAI(EntityComp* target) : target_(target) {}

BattleSimpleBehindCameraAI::BattleSimpleBehindCameraAI(EntityComp* target) : target_(target) {}

// Points the camera straight down, 30 above the target. The height is taken here once: Update
// keeps whatever y the camera has and moves x and z, so the target's later changes of height are
// not followed.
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
    // The direction depends on the local player's camp, not on where the tank faces: camp 1 looks
    // towards +x, everyone else towards -x.
    const eng::Vector3 d = cam::LocalCamp() == 1 ? eng::Vector3(1, 0, 0) : eng::Vector3(-1, 0, 0);
    const eng::Vector2 g = cam::Ground(target_.Get());
    const eng::Vector3 o = cam::ObjectPos(target_.Get());
    gc->SetPosition({g.x - H_DISTANCE * d.x, o.y + V_DISTANCE, g.y});
    gc->LookAt(o + d * LOOK_AT_AHEAD, {0, 1, 0});
}

BattleBehindCameraAI::BattleBehindCameraAI(EntityComp* target) : target_(target) {}

// Smooths ground position and heading separately, then stands behind the smoothed point and looks
// ahead of it. The target's height is used unsmoothed.
void BattleBehindCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    EntityComp* t = target_.Get();
    if (gc == nullptr || t == nullptr) return;
    const float dt = cam::FrameSeconds();
    smoothTargetPos_ = eng::Vector2::SmoothDamp(smoothTargetPos_, cam::Ground(t), smoothTargetVelocity_,
                                                SMOOTH_POS_TIME, kNoLimit, dt);
    smoothTargetForward_ =
        eng::Vector3::SmoothDamp(smoothTargetForward_, t->Forward3D(), smoothTargetForwardVelocity_,
                                 SMOOTH_FORWARD_TIME, kNoLimit, dt);
    // Forward3D keeps the heading in x and y, and its y goes to world z below. The smoothed
    // heading is not normalised again, so the distance behind is H_DISTANCE times its current
    // length.
    const eng::Vector2 f{smoothTargetForward_.x, smoothTargetForward_.y};
    const float y = cam::ObjectPos(t).y;
    gc->SetPosition(
        {smoothTargetPos_.x - H_DISTANCE * f.x, y + V_DISTANCE, smoothTargetPos_.y - H_DISTANCE * f.y});
    gc->LookAt(eng::Vector3(smoothTargetPos_.x, y, smoothTargetPos_.y) +
                   eng::Vector3(f.x, 0, f.y) * LOOK_AT_AHEAD,
               {0, 1, 0});
}

BattleFocusGoalCameraAI::BattleFocusGoalCameraAI(EntityComp* target) : target_(target) {}

void BattleFocusGoalCameraAI::OnStart() {
    // Camp 1 faces the goal on the +x edge of the map, camp 2 the one on the -x edge; with another
    // camp goalPosRatio_ keeps its initial value.
    const std::int32_t camp = cam::LocalCamp();
    if (camp == 1) goalPosRatio_ = 1;
    if (camp == 2) goalPosRatio_ = -1;
    goalPos_ = {goalPosRatio_ * BattleHelper::GetMapRadiusH(), 0, 0};
}

void BattleFocusGoalCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    EntityComp* tc = target_.Get();
    if (gc == nullptr || tc == nullptr) return;
    const float dt = cam::FrameSeconds();
    const eng::Vector2 g = cam::Ground(tc);
    // Flattened to y 0 like goalPos_, so the direction to the goal is horizontal and the height is
    // added separately below.
    const eng::Vector3 t{g.x, 0, g.y};
    smoothTargetPos_ =
        eng::Vector3::SmoothDamp(smoothTargetPos_, t, smoothTargetVelocity_, SMOOTH_POS_TIME, kNoLimit, dt);
    smoothGoalDir_ = eng::Vector3::SmoothDamp(smoothGoalDir_, (goalPos_ - t).normalized(),
                                              smoothGoalDirVelocity_, SMOOTH_FORWARD_TIME, kNoLimit, dt);
    // Steps back from the tank, away from the goal, so that tank and goal line up. With a map
    // radius of 40 in camp 1 and the tank at x 10, z 0, the direction settles at (1, 0, 0) and the
    // camera at x 10 - H_DISTANCE.
    const eng::Vector3 c = smoothTargetPos_ - smoothGoalDir_ * H_DISTANCE;
    gc->SetPosition({c.x, cam::ObjectPos(tc).y + V_DISTANCE, c.z});
    gc->LookAt(goalPos_, {0, 1, 0});
}

using Squint = BattleSquintCameraAI;

BattleSquintCameraAI::BattleSquintCameraAI(EntityComp* target) : target_(target) {}

BattleSquintCameraAI::~BattleSquintCameraAI() {
    // Repeats OnDestroy's work, so that neither a running offset change nor a bound handler
    // outlives this object.
    change_.Stop();
    Subscribe(false);
}

void Squint::Subscribe(bool on) {
    if (!on) {
        handlers_.Unregister();
        return;
    }
    using Handler = orn::EventMgr::EventHandler;
    using GGE = orn::GameGeneralEvents;
    handlers_.Register({
        {SquintCamChangeTargetEvent::NAME, Handler::Bind<&Squint::OnChangeFollowActor>(this)},
        {SquintCamChangeOffsetEvent::NAME, Handler::Bind<&Squint::OnChangeOffset>(this)},
        {GGE::BATTLE_NORMAL_VIEW, Handler::Bind<&Squint::OnBattleNormalView>(this)},
        {GGE::BATTLE_KILLER_VIEW, Handler::Bind<&Squint::OnBattleKillerView>(this)},
    });
}

// Sets angles, height and lens once; x and z are left to the first Update. The events are
// subscribed even when there is no camera yet.
void Squint::OnStart() {
    if (orn::GameCamera* gc = Camera()) {
        gc->SetEulerAngles({CamRotationEulerX, CamRotationEulerY, 0});
        eng::Vector3 p = gc->Position();
        p.y = cam::HeightRegularView();
        gc->SetPosition(p);
        gc->SetOrthographic(false);
        gc->SetFov(Fov);
    }
    Subscribe(true);
}

void Squint::OnDestroy() {
    change_.Stop();
    Subscribe(false);
}

// How far the camera must stand back along the ground for its tilted centre ray to meet the ground
// at the target, split into x and z by the yaw. At height 10, tilt PI/4 and yaw 0 the distance is
// 10 and the result (0, 10). The height includes the current offset, so the target stays centred
// while the camera rises or sinks.
eng::Vector2 Squint::PerspectiveOffsetVec() const {
    const float d =
        (cam::HeightRegularView() + change_.offset.y) * std::tan(eng::Mathf::PI / 2 - CamRotationRadiusX);
    return {d * std::sin(CamRotationRadiusY), d * std::cos(CamRotationRadiusY)};
}

void Squint::Update() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    const eng::Vector2 g = cam::Ground(target_.Get());
    const eng::Vector2 p = PerspectiveOffsetVec();
    const eng::Vector3 o = change_.offset;
    // Offset x and z shift the view over the ground, while offset y changes the height and,
    // through p, the distance back. The height is absolute and ignores the target's own y.
    gc->SetPosition({g.x + o.x - p.x, cam::HeightRegularView() + o.y, g.y + o.z - p.y});
}

// The view follows through change_.offset, which Update reads each frame. A camera that is no
// longer alive is passed on as null.
void Squint::ChangeOffset(eng::Vector3 to, bool smooth) {
    orn::GameCamera* gc = Camera();
    change_.Change(gc != nullptr && gc->IsCameraAlive() ? gc->EngineCamera() : nullptr, to, smooth);
}

void Squint::OnChangeFollowActor(const orn::Event& e) {
    // If no entity is found for the actor id, the camera stays with its present target.
    if (const auto* ev = dynamic_cast<const SquintCamChangeTargetEvent*>(&e))
        if (EntityComp* entity = cam::FollowTarget(ev->actorId)) target_ = entity;
}

void Squint::OnChangeOffset(const orn::Event& e) {
    if (const auto* ev = dynamic_cast<const SquintCamChangeOffsetEvent*>(&e))
        ChangeOffset(ev->offset, ev->smooth);
}

void Squint::OnBattleNormalView(const orn::Event&) {
    ChangeOffset({0, 0, 0}, true);
}

void Squint::OnBattleKillerView(const orn::Event&) {
    // Given as a difference because Update adds the regular height: with a regular height of 20
    // and a killer height of 12 the offset is -8 and the camera ends at 12. Any earlier x and z
    // offset is replaced by 0.
    ChangeOffset({0, cam::HeightKillerView() - cam::HeightRegularView(), 0}, true);
}

using Scale = BattleSquintScaleCameraAI;

Scale::BattleSquintScaleCameraAI(EntityComp* centerTarget, EntityComp* scaleTarget)
    : centerTarget_(centerTarget), scaleTarget_(scaleTarget) {}

void Scale::OnStart() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    gc->SetFov(50);
    gc->SetEulerAngles({CamRotationDegX, 0, 0});
    const float aspect = gc->Aspect();
    // An aspect that is zero, negative or not finite would spoil every ratio derived from it, so 1
    // is used instead.
    aspect_ = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0f;
    vFOV_ = 50 * eng::Mathf::Deg2Rad;
    // The horizontal angle is the vertical one times the aspect: 50 degrees at aspect 1.6 gives
    // 80.
    hFOV_ = vFOV_ * aspect_;
    mapRadiusH_ = BattleHelper::GetMapRadiusH() + OFFSET_FOR_MAP_RADIUS;
    mapRadiusV_ = BattleHelper::GetMapRadiusV() + OFFSET_FOR_MAP_RADIUS;
    ratio_camHeight_to_disCenterToCam_ = 1 / std::cos(CamRotationRadX);
}

void Scale::OnDestroy() {
    // A position tween left on the camera object would go on moving it after this camera has
    // ended.
    if (eng::SceneObject* go = cam::CameraObject(Camera()))
        if (auto* t = go->GetComponent<eng::TweenPosition>()) eng::Destroy(t);
}

// Picks a height at which both entities fit, then centres on centerTarget_ as far as the map's
// edges allow. ratioH and ratioV turn a height into the half width and half depth of ground kept
// in view, so dividing a gap by them gives the height that gap needs.
void Scale::Update() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    const float r = CamRotationRadX, k = ratio_camHeight_to_disCenterToCam_;
    const float tv = std::tan(vFOV_ / 2), th = std::tan(hFOV_ / 2);
    const float offsetRatioH = (tv * std::cos(r) + tv * std::sin(r) * std::tan(r + vFOV_ / 2) + 1) / 2;
    const float offsetRatioV = (2 * tv * std::cos(r) + tv * std::sin(r) * std::tan(r + vFOV_ / 2) +
                                tv * std::sin(r) * std::tan(r - vFOV_ / 2)) *
                               std::cos(hFOV_ / 2);
    const float ratioH = k * th * offsetRatioH / 2;
    const float ratioV = k * tv * offsetRatioV / 2;
    const eng::Vector2 c = cam::Ground(centerTarget_.Get());
    const eng::Vector2 s = cam::Ground(scaleTarget_.Get());
    const float dx = std::fabs(c.x - s.x), dz = std::fabs(c.y - s.y);
    const float need = std::max(std::fabs(dz * ratio_disCenterTtoScaleT_to_OffsetV_ / ratioV),
                                std::fabs(ratio_disCenterTtoScaleT_to_OffsetH_ * (dx + dz * th) / ratioH));
    // The larger need wins, plus 1 as a margin. Entities close together leave the height at
    // DEFAULT_CAM_HEIGHT; the maximum is applied last, so beyond it the camera no longer rises
    // with the gap.
    CamHeight = std::min(std::max(need + 1, DEFAULT_CAM_HEIGHT), MAX_CAM_HEIGHT);
    const float y = cam::ObjectPos(centerTarget_.Get()).y + CamHeight;
    const float offsetH = y * ratioH, offsetV = y * ratioV;
    eng::Vector3 p = gc->Position();
    // Keeps the visible half width inside the map. With mapRadiusH_ 50 and offsetH 20 the centre
    // is held between -30 and 30, so an entity at x 45 gives 30.
    p.x = std::min(std::max(c.x, offsetH - mapRadiusH_), mapRadiusH_ - offsetH);
    // The limit applies to the ground point being looked at; the distance back for the tilt is
    // subtracted afterwards and may put the camera itself outside the map.
    p.z = std::min(std::max(c.y, offsetV - mapRadiusV_), mapRadiusV_ - offsetV) -
          y * std::tan(eng::Mathf::PI / 2 - r);
    gc->SetPosition(p);
}

void BattleNewBehindCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    EntityComp* t = target_.Get();
    if (gc == nullptr || t == nullptr) return;
    const float dt = eng::Time::deltaTime();
    const float wheel = eng::Input::GetAxis("Mouse ScrollWheel");
    // Distance accumulates from frame to frame, so a single non-finite wheel value would stay in
    // it for good.
    if (std::isfinite(wheel)) Distance -= wheel * ScrollWheelSpeed * dt;
    const float s = cam::LocalCamp() == 1 ? -1.0f : 1.0f;
    const float rx = RotateX * eng::Mathf::Deg2Rad, ry = RotateY * eng::Mathf::Deg2Rad;
    // Spherical coordinates: RotateX is the elevation, RotateY the angle around the tank, and the
    // length stays Distance. The camp flips the horizontal part but not the height. Distance 10,
    // RotateX 30 and RotateY 0 in camp 1 give about (-8.66, 5, 0).
    Offset = {s * Distance * std::cos(rx) * std::cos(ry), Distance * std::sin(rx),
              s * Distance * std::cos(rx) * std::sin(ry)};
    const eng::Vector3 f = t->Forward3D();
    TargetOffset = eng::Vector3(-3 * f.x, 0, -3 * f.y) * s;
    const eng::Vector3 o = cam::ObjectPos(t);
    // Damps from the camera's actual position, so it glides in from wherever it was before, while
    // the look-at point follows the tank without delay.
    gc->SetPosition(eng::Vector3::SmoothDamp(gc->Position(), o + Offset, Velocity, SmoothTime, kNoLimit, dt));
    gc->LookAt(o + TargetOffset, {0, 1, 0});
}

} // namespace skarn
