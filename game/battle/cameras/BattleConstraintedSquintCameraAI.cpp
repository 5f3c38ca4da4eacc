/*
 * Follows one actor with a fixed tilt and a heading chosen by camp, and keeps the visible ground
 * inside the map's limits. Update adds the actor's ground position, the glide offset and the drag,
 * steps back by OffsetVec so that the actor sits in the centre, corrects the result in
 * ConstrainedFrom and steps the shake last. The correction stays in constraintOffset_, where
 * SetDragOffset reads it to refuse a drag that pushes further out. Events change the target, the
 * offset or the lens, or start tweens, which can clear enable_ so that Update does not overwrite
 * them.
 */
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorCompMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/BattleCameraShakeMgr.h"
#include "game/battle/cameras/CameraSupport.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

using GGE = orn::GameGeneralEvents;
using Self = BattleConstraintedSquintCameraAI;
using Handler = orn::EventMgr::EventHandler;

// tan(pi/2 - 0.785) and the two headings' sines and cosines, worked out once: a function's own statics
// would test their guards every frame.
const float kTan = std::tan(eng::Mathf::PI / 2 - Self::CAM_ROT_RADIUS_X);
const eng::Vector2 kDir1{std::sin(Self::CAM_ROT_RADIUS_Y), std::cos(Self::CAM_ROT_RADIUS_Y)};
// 3.491 is 200 degrees in radians, which gives about (-0.34, -0.94) on the ground's x and z.
const eng::Vector2 kDir2{std::sin(3.491f), std::cos(3.491f)};

bool IsZero(eng::Vector2 v) {
    return eng::Mathf::Approximately(v.x, 0.0f) && eng::Mathf::Approximately(v.y, 0.0f);
}

// The bind functions capture nothing and so become plain function pointers. That lets the table be
// a constant, with the camera object bound only in Subscribe.
struct Subscription {
    std::string_view name;
    Handler (*bind)(Self*);
};

// Subscribed in this order at start and removed at stop.
constexpr Subscription kHandlers[] = {
    {SquintCamChangeTargetEvent::NAME, [](Self* s) { return Handler::Bind<&Self::OnChangeFollowActor>(s); }},
    {SquintCamChangeOffsetEvent::NAME, [](Self* s) { return Handler::Bind<&Self::OnChangeOffset>(s); }},
    {GGE::BATTLE_NORMAL_VIEW, [](Self* s) { return Handler::Bind<&Self::OnBattleNormalView>(s); }},
    {GGE::BATTLE_KILLER_VIEW, [](Self* s) { return Handler::Bind<&Self::OnBattleKillerView>(s); }},
    {BaseDestroyEvent::NAME, [](Self* s) { return Handler::Bind<&Self::OnBaseDestroy>(s); }},
    {SquintCamChangeFovEvent::NAME, [](Self* s) { return Handler::Bind<&Self::OnChangeFov>(s); }},
    {SquintCamChangePosEvent::NAME, [](Self* s) { return Handler::Bind<&Self::OnChangePos>(s); }},
    {SquintCamTweenEvent::NAME, [](Self* s) { return Handler::Bind<&Self::OnCamTweenEvent>(s); }},
};

} // namespace

Self::BattleConstraintedSquintCameraAI(EntityComp* target) : target_(target) {}

// Repeats part of OnDestroy for a camera freed without being stopped, so that neither the glide
// nor a handler outlives the object.
Self::~BattleConstraintedSquintCameraAI() {
    change_.Stop();
    Subscribe(false);
}

// The heading must agree with kDir1 and kDir2: OffsetVec steps back along those, and the followed
// actor would leave the centre if only one of them changed.
float Self::CampCamRotationEulerY() {
    return cam::LocalCamp() == 1 ? CAM_ROT_EULER_Y : 200.0f;
}

float Self::CampCamRotationRadiusY() {
    return cam::LocalCamp() == 1 ? CAM_ROT_RADIUS_Y : 3.491f;
}

eng::Vector2 Self::PerspectiveOffsetVec() const {
    return OffsetVec(cam::HeightRegularView(), cam::LocalCamp());
}

const BattleModel* Self::FrameModel() {
    // The game manager owns its models: one that is gone is looked up again.
    if (model_.Get() == nullptr) model_ = BattleHelper::Model();
    return model_.Get();
}

// A camera at height h, tilted down by 0.785 radians, sees the ground point h * tan(pi/2 - 0.785)
// ahead, which is nearly h itself. With height 10 and offset.y 5, d is about 15, and the second
// heading gives about (-5.1, -14.1). Callers subtract this from the point to be centred. The
// glide's y is part of the sum, so the actor stays centred while the height changes.
eng::Vector2 Self::OffsetVec(float height, std::int32_t camp) const {
    const eng::Vector2 dir = camp == 1 ? kDir1 : kDir2;
    const float d = (height + change_.offset.y) * kTan;
    return {d * dir.x, d * dir.y};
}

void Self::Subscribe(bool on) {
    if (!on) {
        handlers_.Unregister();
        return;
    }
    // A start that was not followed by a stop keeps its subscription instead of adding a second
    // one.
    if (handlers_) return;
    std::array<orn::HandlerSet::Entry, std::size(kHandlers)> entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {kHandlers[i].name, kHandlers[i].bind(this)};
    handlers_.Register(entries);
}

void Self::OnStart() {
    CenterAudioListenerCameraAI::OnStart();
    // A tween or a base's destruction may have left both flags off in an earlier run.
    enable_ = true;
    constraintable_ = true;
    if (IBattleStage* st = BattleHelper::Stage())
        if (BattleMap* map = st->Map()) map->ChangeLightDirByCamp(cam::LocalCamp(), false);
    orn::GameCamera* gc = Camera();
    // The assignment below builds the new manager before it frees the old one, so the old one is
    // stopped first and gives back its asset and scene object.
    if (camShakeMgr_) camShakeMgr_->Destroy();
    camShakeMgr_ = std::make_unique<BattleCameraShakeMgr>(
        gc != nullptr && gc->IsCameraAlive() ? gc->EngineCamera()->transform() : nullptr);
    if (gc != nullptr) {
        gc->SetEulerAngles({CAM_ROT_EULER_X, CampCamRotationEulerY(), 0});
        // Only the height is set here; x and z come from the Update at the end.
        eng::Vector3 p = gc->Position();
        p.y = cam::HeightRegularView();
        gc->SetPosition(p);
        gc->SetOrthographic(false);
        gc->SetFov(NORMAL_FOV);
    }
    Subscribe(true);
    // Places the camera at once instead of a frame later. It must follow the angles and the field
    // of view set above, since the constraint works from both.
    Update();
}

// Drops what OnStart builds anew, so the camera can be started again. The target and the drag
// offset are not reset here.
void Self::OnDestroy() {
    CenterAudioListenerCameraAI::OnDestroy();
    change_.Stop();
    Subscribe(false);
    if (camShakeMgr_) camShakeMgr_->Destroy();
    camShakeMgr_.reset();
}

void Self::Update() {
    CenterAudioListenerCameraAI::Update();
    // The base class has already run its step by now, so that goes on while a tween moves the
    // camera; placing and shaking do not.
    if (!enable_) return;
    orn::GameCamera* gc = Camera();
    if (gc == nullptr || !gc->IsCameraAlive()) return;
    const eng::Vector2 g = cam::Ground(target_.Get());
    const float height = cam::HeightRegularView();
    const BattleModel* model = FrameModel();
    const eng::Vector2 p = OffsetVec(height, cam::LocalCamp(model));
    // Ground y is world z. For an actor at (10, 20) with no offsets, height 15 and the 200 degree
    // heading, p is about (-5.1, -14.1) and the camera goes to about (15.1, 15, 34.1).
    const eng::Vector3 placed{g.x + change_.offset.x + dragOffset_.x - p.x, height + change_.offset.y,
                              g.y + change_.offset.z + dragOffset_.y - p.y};
    // Placed and constrained in one move of the camera.
    gc->SetPosition(constraintable_ ? ConstrainedFrom(*gc, placed, model) : placed);
    // Comes after SetPosition, which would otherwise overwrite the shake. The limits are therefore
    // worked out from the unshaken position.
    if (camShakeMgr_) camShakeMgr_->Update();
}

// Applies no constraint. While enable_ is on, the next Update places the camera anew.
void Self::Move(eng::Vector3 p) {
    if (orn::GameCamera* gc = Camera()) gc->SetPosition(p);
}

// Corrects the camera where it stands now, for a caller that has moved it outside Update.
void Self::Constraint() {
    if (!constraintable_) return;
    orn::GameCamera* gc = Camera();
    if (gc == nullptr || !gc->IsCameraAlive()) return;
    gc->SetPosition(ConstrainedFrom(*gc, gc->Position(), BattleHelper::Model()));
}

// Returns pos shifted on x and z so that the view fits the map, with the height unchanged. The
// caller must have checked that the camera is alive, because the engine camera is used untested.
// Besides the result it writes the extent fields and constraintOffset_, so each call, even for a
// trial position, changes what SetDragOffset will allow next.
eng::Vector3 Self::ConstrainedFrom(const orn::GameCamera& gc, eng::Vector3 pos, const BattleModel* model) {
    const eng::Camera* c = gc.EngineCamera();
    const eng::Quaternion rot = c->transform()->rotation();
    // The corner rays change only with the lens or the rotation, which stay put while the camera follows.
    const LensKey key{c->fieldOfView, c->aspect(), c->farClipPlane, c->orthographicSize, rot.x,
                      rot.y,          rot.z,       rot.w,           c->orthographic};
    if (!(key == lensKey_)) {
        std::array<eng::Vector3, 4> corners;
        c->CalculateFrustumCorners(eng::Rect(0, 0, 1, 1), c->farClipPlane, eng::MonoOrStereoscopicEye::Mono,
                                   corners.data());
        // A corner meets the ground at pos - ray * pos.y with the ray scaled to unit height (a level ray
        // stays at pos), so the edge midpoints are pos - mid * pos.y and their extent is fixed per lens.
        std::array<eng::Vector3, 4> unit;
        // A ray of (0.6, -0.8, 0) becomes (-0.75, 1, 0); from a height of 10 it meets the ground
        // at pos.x + 7.5.
        for (std::size_t i = 0; i < 4; ++i) {
            const eng::Vector3 d = (rot * corners[i]).normalized();
            unit[i] = eng::Mathf::Approximately(d.y, 0.0f) ? eng::Vector3() : d / d.y;
        }
        // Starts inverted, so the first midpoint sets all four values.
        midExtent_ = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
        for (std::size_t i = 0; i < 4; ++i) {
            // The remainder pairs the last corner with the first to close the outline. Using edge
            // midpoints gives a smaller extent than the corners would, so the corners of the view
            // may reach past the limits.
            const eng::Vector3 m = (unit[i] + unit[(i + 1) % 4]) / 2.0f;
            midExtent_[0] = std::min(midExtent_[0], m.x);
            midExtent_[1] = std::max(midExtent_[1], m.x);
            midExtent_[2] = std::min(midExtent_[2], m.z);
            midExtent_[3] = std::max(midExtent_[3], m.z);
        }
        lensKey_ = key;
    }
    // x = pos.x - mid.x * pos.y: the smallest x comes from the largest mid.x above the ground, the smallest
    // below it.
    const float h = pos.y;
    // With h = 10 and mid.x from -0.5 to 0.75, xmin_ is pos.x - 7.5 and xmax_ is pos.x + 5. Below
    // the ground h is negative, which swaps the two ends.
    const bool above = h >= 0;
    xmin_ = pos.x - h * midExtent_[above ? 1 : 0];
    xmax_ = pos.x - h * midExtent_[above ? 0 : 1];
    zmin_ = pos.z - h * midExtent_[above ? 3 : 2];
    zmax_ = pos.z - h * midExtent_[above ? 2 : 3];
    eng::Vector2 cOff{};
    const BattleMapData* map = model != nullptr ? model->MapData.get() : nullptr;
    // Without map data the limits shrink to the fixed margins around the origin.
    const float rh =
        (map != nullptr ? BattleHelper::GetMapRadiusH(map->width, map->height) : 0.0f) + X_OFFSET;
    const float rv =
        (map != nullptr ? BattleHelper::GetMapRadiusV(map->width, map->height) : 0.0f) + Z_OFFSET;
    // With rh = 20 and a view from -23 to 15, the left side is 3 too far out, so cOff.x becomes 3
    // and the view moves to -20 to 18. The extent fields keep the values from before the shift.
    if (xmin_ < -rh) cOff.x += -rh - xmin_;
    if (xmax_ > rh) cOff.x -= xmax_ - rh;
    if (zmin_ < -rv) cOff.y += -rv - zmin_;
    if (zmax_ > rv) cOff.y -= zmax_ - rv;
    constraintOffset_ = cOff;
    return pos + eng::Vector3(cOff.x, 0, cOff.y);
}

// Returns 1 for each axis it took and 0 for each it refused; the camera manager keeps its own
// offset by this answer. Zero is accepted whatever the constraint says, so a reset cannot be
// refused.
eng::Vector2 Self::SetDragOffset(eng::Vector2 next) {
    if (IsZero(next)) {
        dragOffset_ = {};
        return {1, 1};
    }
    const eng::Vector2 delta = next - dragOffset_;
    // The last placement needed no correction, so the view was inside the limits and both axes are
    // free.
    if (IsZero(constraintOffset_) || IsZero(delta)) {
        dragOffset_ = next;
        return {1, 1};
    }
    // A negative product means the drag works against the correction, that is, further out of the
    // map. With a correction of 3 on x, a delta of -2 gives -6 and is refused, while a delta of 2
    // is taken. Testing each axis alone lets the view slide along a border.
    const float px = delta.x * constraintOffset_.x;
    const float pz = delta.y * constraintOffset_.y;
    if (px < 0 && pz < 0) return {0, 0};
    if (px < 0) {
        dragOffset_.y = next.y;
        return {0, 1};
    }
    if (pz < 0) {
        dragOffset_.x = next.x;
        return {1, 0};
    }
    dragOffset_ = next;
    return {1, 1};
}

// An actor id that yields no entity keeps the present target.
void Self::OnChangeFollowActor(const orn::Event& e) {
    if (const auto* ev = dynamic_cast<const SquintCamChangeTargetEvent*>(&e))
        if (EntityComp* entity = cam::FollowTarget(ev->actorId)) target_ = entity;
}

void Self::OnChangeOffset(const orn::Event& e) {
    if (const auto* ev = dynamic_cast<const SquintCamChangeOffsetEvent*>(&e))
        ChangeOffset(ev->offset, ev->smooth);
}

void Self::OnBattleNormalView(const orn::Event&) {
    ChangeOffset({0, 0, 0}, true);
}

// The offset counts from the regular height, so the difference brings Update to the killer height:
// with 18 and 12 it is -6, and 18 - 6 = 12.
void Self::OnBattleKillerView(const orn::Event&) {
    ChangeOffset({0, cam::HeightKillerView() - cam::HeightRegularView(), 0}, true);
}

void Self::ChangeOffset(eng::Vector3 to, bool smooth) {
    orn::GameCamera* gc = Camera();
    change_.Change(gc != nullptr && gc->IsCameraAlive() ? gc->EngineCamera() : nullptr, to, smooth);
}

void Self::OnBaseDestroy(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BaseDestroyEvent*>(&e);
    orn::GameCamera* gc = Camera();
    if (ev == nullptr || gc == nullptr) return;
    orn::SceneMgr* scene = cam::Scene();
    orn::Actor* base = scene != nullptr ? scene->GetActor(std::string_view(ev->ActorId)) : nullptr;
    eng::SceneObject* go = base != nullptr ? base->Go() : nullptr;
    // Copied because the tween's end runs after the event object may be gone.
    const std::string id = ev->ActorId;
    if (go == nullptr || !gc->IsCameraAlive()) {
        // Nothing to travel to: the base sequence must not wait for a move that never ends.
        cam::Emit(BattleCamMoveToBaseFinishEvent(id));
        return;
    }
    // Stops Update from pulling the camera back to the actor during the travel. This method does
    // not turn it on again; OnStart does.
    enable_ = false;
    const eng::Vector3 b = go->transform()->position();
    const eng::Vector2 p = PerspectiveOffsetVec();
    const eng::Vector3 s = gc->Position();
    // A trial move: the camera is put over the base, Constraint corrects it, the result is read as
    // the goal and the camera goes back to its start, all within this call. The tween thus ends at
    // a point already inside the limits, if the constraint is on. The height stays as it was.
    gc->SetPosition({b.x + change_.offset.x - p.x, s.y, b.z + change_.offset.z - p.y});
    Constraint();
    const eng::Vector3 goal = gc->Position();
    gc->SetPosition(s);
    cam::TweenPosition(gc, goal, 1.0f, 0, [id] { cam::Emit(BattleCamMoveToBaseFinishEvent(id)); });
}

void Self::OnChangeFov(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SquintCamChangeFovEvent*>(&e);
    if (ev != nullptr && std::isfinite(ev->Fov))
        if (orn::GameCamera* gc = Camera()) gc->SetFov(ev->Fov);
}

// The position is taken as the camera's own, not as a ground point to be centred.
void Self::OnChangePos(const orn::Event& e) {
    if (const auto* ev = dynamic_cast<const SquintCamChangePosEvent*>(&e)) Move(ev->Pos);
}

// The position and lens parts are independent: either, both or neither may run, each with its own
// duration and its own flags for the end.
void Self::OnCamTweenEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SquintCamTweenEvent*>(&e);
    orn::GameCamera* gc = Camera();
    if (ev == nullptr || gc == nullptr) return;
    const SquintCamTweenPosWrap& pw = ev->PosWrap;
    if (pw.Enable) {
        if (pw.DisableCamAI) enable_ = false;
        eng::Vector2 q = pw.Pos;
        // With TweenCenter, Pos is the ground point to be centred; otherwise it is the camera's
        // own x and z. At height 15 with the 200 degree heading, a centre of (10, 20) becomes
        // about (15.1, 34.1).
        if (pw.TweenCenter) q = q - PerspectiveOffsetVec();
        const bool reEnable = pw.ReEnableCamAI;
        cam::TweenPosition(gc, {q.x, gc->Position().y, q.y}, pw.Duration, pw.TweenMethod,
                           orn::SafeAction::Wrap<>(this, [this, reEnable] {
                               if (reEnable) enable_ = true;
                           }));
    }
    const SquintCamTweenFovWrap& fw = ev->FovWrap;
    if (fw.Enable) {
        if (fw.DisableCamAI) enable_ = false;
        // The lock switches the map limits off, so the view may widen past them. Without
        // ReUnlockConstraint they stay off after this tween.
        if (fw.LockConstraint) constraintable_ = false;
        // Copied by value, since the callback runs when the event may no longer exist.
        const bool reEnable = fw.ReEnableCamAI, unlock = fw.ReUnlockConstraint;
        cam::TweenFov(gc, fw.Fov, fw.Duration, fw.TweenMethod,
                      orn::SafeAction::Wrap<>(this, [this, reEnable, unlock] {
                          if (reEnable) enable_ = true;
                          if (unlock) constraintable_ = true;
                      }));
    }
}

namespace {

// The wait lets the current frame finish with the camera object still active. The object is held
// weakly because it may be destroyed before the routine resumes.
eng::Routine HideAtEndOfFrame(eng::Weak<eng::SceneObject> go) {
    co_await eng::EndOfFrame();
    if (eng::SceneObject* o = go.Get()) o->SetActive(false);
}

} // namespace

// An object that is already inactive needs no routine.
void Self::OnShowMiniMap(const orn::Event&) {
    orn::GameCamera* gc = Camera();
    eng::SceneObject* go = cam::CameraObject(gc);
    if (go != nullptr && go->activeInHierarchy())
        gc->EngineCamera()->StartRoutine(HideAtEndOfFrame(eng::Weak<eng::SceneObject>(go)));
}

// Shows the object at once, without the wait that hiding uses.
void Self::OnHideMiniMap(const orn::Event&) {
    if (eng::SceneObject* go = cam::CameraObject(Camera())) go->SetActive(true);
}

} // namespace skarn
