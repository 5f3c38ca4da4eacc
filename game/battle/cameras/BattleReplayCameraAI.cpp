/*
 * Places and turns the camera once at start, then moves it each frame from state that three bus
 * events leave behind. OnStart picks the side, records the lens angle and subscribes last; FovStep
 * scales that recorded angle and OnDestroy puts it back. Update always steps the lens before
 * FocusView or GoalView runs. The handlers only store values, so an event takes effect on the next
 * Update.
 */
#include "game/battle/cameras/BattleReplayCameraAI.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "framework/core/assets/BuiltinText.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorCompMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/CameraSupport.h"
#include "game/battle/flow/BattleMatchModel.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/math/Mathf.h"

namespace skarn {

namespace {

using Self = BattleReplayCameraAI;
using Handler = orn::EventMgr::EventHandler;
using Json = nlohmann::json;

// `out` is written only after every key has passed, so a refused curve leaves it untouched. An
// empty array is accepted and gives a curve without keys. The 1e6 bound also keeps the narrowing
// to float in range.
bool ReadCurve(const Json& j, eng::AnimationCurve& out) {
    if (!j.is_array()) return false;
    std::vector<eng::Keyframe> keys;
    for (const Json& k : j) {
        if (!k.is_array() || k.size() != 4) return false;
        float v[4];
        for (std::size_t i = 0; i < 4; ++i) {
            if (!k[i].is_number()) return false;
            const double d = k[i].get<double>();
            if (!std::isfinite(d) || std::fabs(d) > 1e6) return false;
            v[i] = static_cast<float>(d);
        }
        keys.emplace_back(v[0], v[1], v[2], v[3]);
    }
    out.SetKeys(std::move(keys));
    return true;
}

} // namespace

bool ReplayCamCurve::Parse(std::string_view json) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // next check covers both cases.
    const Json j = Json::parse(json, nullptr, false);
    if (!j.is_object()) return false;
    // Filled aside and moved in at the end: a failure halfway leaves the current curves as they
    // were.
    ReplayCamCurve c;
    for (auto [name, slot] :
         {std::pair{"shakeXCurve", &c.shakeXCurve}, std::pair{"shakeYCurve", &c.shakeYCurve},
          std::pair{"shakeZCurve", &c.shakeZCurve}}) {
        const auto it = j.find(name);
        if (it != j.end() && !ReadCurve(*it, *slot)) return false;
    }
    if (const auto it = j.find("shakeTime"); it != j.end()) {
        if (!it->is_number() || !std::isfinite(it->get<double>())) return false;
        c.shakeTime = it->get<float>();
    }
    *this = std::move(c);
    return true;
}

ReplayCamCurve ReplayCamCurve::LoadBuiltin() {
    ReplayCamCurve c;
    if (orn::TextAsset* t = orn::BuiltinText::Load(PATH)) {
        (void)c.Parse(t->text);
        // The parsed curves own their keys, so the text can go before `c` is returned.
        orn::BuiltinText::Unload(PATH);
    }
    return c;
}

Self::BattleReplayCameraAI() : curveData_(ReplayCamCurve::LoadBuiltin()), handlers_(&cam::Bus) {}

// The handlers hold a bare `this`, so they must be gone before the object is, even when OnDestroy
// never ran.
Self::~BattleReplayCameraAI() {
    Subscribe(false);
}

void Self::Subscribe(bool on) {
    if (!on) {
        handlers_.Unregister();
        return;
    }
    handlers_.Register({
        {ReplayFocusActorEvent::NAME, Handler::Bind<&Self::OnReplayFocusKickerEvent>(this)},
        {ReplayCamGoalViewEvent::NAME, Handler::Bind<&Self::OnReplayCamGoalViewEvent>(this)},
        {ReplayCamChangeNearFocusEvent::NAME, Handler::Bind<&Self::OnReplayCamChangeNearFocusEvent>(this)},
    });
}

void Self::OnStart() {
    const BattleMatchModel* m = seams::FirstModel<BattleMatchModel>();
    // Only a model with GoalCamp 1 gives Left; no model, or another camp, gives Right.
    curDir_ = m == nullptr || m->GoalCamp != 1 ? Dir::Right : Dir::Left;
    if (orn::GameCamera* gc = Camera()) {
        gc->SetEulerAngles({RO_EULER_X, curDir_ == Dir::Right ? RO_EULER_Y : -RO_EULER_Y, 0});
        eng::Vector3 p = gc->Position();
        p.y = FOCUS_VIEW_V_DISTANCE;
        p.z = 0;
        gc->SetPosition(p);
        originalFOV_ = gc->Fov();
    }
    curView_ = View::FocusView;
    fovRatio_ = 1;
    nearFocus_ = false;
    canChangeFOV_ = true;
    Subscribe(true);
}

void Self::OnDestroy() {
    if (orn::GameCamera* gc = Camera()) gc->SetFov(originalFOV_);
    Subscribe(false);
}

void Self::Update() {
    FovStep();
    if (curView_ == View::FocusView) {
        FocusView();
    } else {
        GoalView();
    }
}

// The ratio moves by 0.008 per call, whatever the frame time: from 1 down to 0.3 takes 88 calls,
// where a 40 degree lens would stand at 12. While canChangeFOV_ is off the ratio still moves, but
// the lens is not written.
void Self::FovStep() {
    orn::GameCamera* gc = Camera();
    if (nearFocus_) {
        fovRatio_ = std::max(MIN_FOV_RATIO, fovRatio_ - FOCUS_OFFSET_CHANGE_SPEED);
        if (canChangeFOV_ && gc != nullptr) gc->SetFov(fovRatio_ * originalFOV_);
    } else {
        fovRatio_ = std::min(MAX_FOV_RATIO, fovRatio_ + FOCUS_OFFSET_CHANGE_SPEED);
    }
    if (canChangeFOV_ && gc != nullptr && !eng::Mathf::Approximately(fovRatio_, MAX_FOV_RATIO))
        gc->SetFov(fovRatio_ * originalFOV_);
}

void Self::FocusView() {
    orn::GameCamera* gc = Camera();
    EntityComp* t = target_.Get();
    if (gc == nullptr || t == nullptr || isChangingFoucus_) return;
    const eng::Vector2 g = cam::Ground(t);
    eng::Vector3 p = gc->Position();
    p.x = curDir_ == Dir::Right ? g.x - FOCUS_VIEW_H_DISTANCE : g.x + FOCUS_VIEW_H_DISTANCE;
    // The ground vector's y is the world z.
    p.z = g.y;
    gc->SetPosition(p);
    gc->LookAt({g.x, 2, g.y}, {0, 1, 0});
}

void Self::GoalView() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    const float dt = cam::FrameSeconds();
    camTweenCount_ += dt;
    // No time to tween over: at the end at once.
    const float b = goalViewTweenTime_ > 0 && std::isfinite(goalViewTweenTime_)
                        ? std::sqrt(eng::Mathf::Clamp01(camTweenCount_ / goalViewTweenTime_))
                        : 1.0f;
    const eng::Vector3 start = goalViewStartPos_;
    // Only x travels; height and z stay those of the start.
    const eng::Vector3 end{GOAL_VIEW_FINAL_ABS_X, start.y, start.z};
    eng::Vector3 jitter{};
    if (dt > 0) { // a frame without time has no noise to sample
        const float n = camTweenCount_ / dt;
        jitter = eng::Vector3(curveData_.shakeXCurve.Evaluate(camTweenCount_), eng::Mathf::PerlinNoise(n, 0),
                              eng::Mathf::PerlinNoise(0, n)) *
                 (1 - b);
    }
    // Built from the stored start, not from the camera's present position, so the jitter of one
    // frame never adds to the next.
    gc->SetPosition(start + (end - start) * b + jitter);
}

void Self::OnReplayFocusKickerEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ReplayFocusActorEvent*>(&e);
    orn::SceneMgr* scene = cam::Scene();
    if (ev == nullptr || scene == nullptr) return;
    orn::Actor* a = scene->GetActor(std::string_view(ev->actorId));
    if (a == nullptr) return;
    target_ = a->CompMgr().GetComp<EntityComp>();
    isChangingFoucus_ = true;
    // GoalView counts on the same timer, so a focus event during the glide sends it back to its
    // start.
    camTweenCount_ = 0;
}

void Self::OnReplayCamGoalViewEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ReplayCamGoalViewEvent*>(&e);
    orn::GameCamera* gc = Camera();
    if (ev == nullptr) return;
    // Freezes the lens at its present angle; only OnStart lets it change again.
    canChangeFOV_ = false;
    curView_ = View::GoalView;
    camTweenCount_ = 0;
    // Taken once, here, since the glide moves the camera itself; a second event starts over from
    // wherever the camera has got to.
    goalViewStartPos_ = gc != nullptr ? gc->Position() : eng::Vector3();
    goalViewTweenTime_ = ev->tweenTime;
}

void Self::OnReplayCamChangeNearFocusEvent(const orn::Event& e) {
    if (const auto* ev = dynamic_cast<const ReplayCamChangeNearFocusEvent*>(&e)) nearFocus_ = ev->nearFocus;
}

} // namespace skarn
