/*
 * Turns attack, movement, hurt, death and birth requests into parameters of two animators: the
 * tank's own, found under tank_root once the model is loaded, and that of the figure mounted on
 * it. An attack passes through BeginAtk, sets its trigger and may speed the clip up to fit the
 * firing interval. The clip's end event then comes back through the shared dispatcher to EndAtk,
 * which restores the speed and runs a stored callback. Either animator may be missing at any time,
 * so each use looks it up again and checks it.
 */
#include "game/battle/actors/TankAnimatorComp.h"

#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr std::string_view MOVING = "moving";
constexpr std::string_view BIRTH_PRE = "birth_pre";
constexpr std::string_view BIRTH = "birth";
constexpr std::string_view LOOP_ATK = "loop_atk";
constexpr std::string_view SLING_ATK = "sling_atk";
constexpr std::string_view FLAG_MISSILE_ATK = "flag_missile_atk";
constexpr std::string_view SNIPER_AIR_ATK = "sniper_air_atk";
constexpr std::string_view AIR_STRIKE_ATK = "air_strike";
constexpr std::string_view ATK_BLEND = "atk_blend";
constexpr std::string_view DOWN_SHAKE = "down_shake";
constexpr std::string_view SLING_AIM = "sling_aim";
constexpr std::string_view SNIPER_ATK = "sniper_atk";
constexpr std::string_view MACHINE_GUN_ATK = "machine_gun_atk";
constexpr std::string_view DUAL_ATK = "dual_atk";
constexpr std::string_view DEAD = "dead";
constexpr std::string_view HURT = "hurt";
constexpr std::string_view AVATAR_HOLDING_BALL = "holding";
constexpr std::string_view AVATAR_SLING_BALL = "sling_ball";

// Each threshold is the clip's length plus a margin, the shortest firing interval at which the
// clip can still play at normal speed.
constexpr float MG_THRESHOLD = TankAnimatorComp::MACHINE_GUN_ATK_ANIM_TIME + TankAnimatorComp::OFFSET_TIME;
constexpr float SNIPER_THRESHOLD = TankAnimatorComp::SNIPER_ATK_ANIM_TIME + TankAnimatorComp::OFFSET_TIME;
constexpr float SLING_THRESHOLD = TankAnimatorComp::SLING_ATK_ANIM_TIME + TankAnimatorComp::OFFSET_TIME;

} // namespace

TankAnimatorComp::TankAnimatorComp() : handlers_(&seams::GameBus) {}
TankAnimatorComp::~TankAnimatorComp() = default;

// Lets optional parameters be set only on controllers that define them. A null animator counts as
// having none, so callers need no separate null test.
bool TankAnimatorComp::HasParameter(const eng::Animator* a, std::string_view name) {
    if (a == nullptr) return false;
    const std::int32_t h = eng::Animator::StringToHash(name);
    for (const auto& p : a->parameters)
        if (p.nameHash == h) return true;
    return false;
}

// Speeds a clip up when shots come faster than it can play, and never slows it down. With a
// threshold of 0.5 s, an interval of 0.25 s gives speed 2, while 0.8 s gives 1. Zero or negative
// intervals also give 1, which avoids dividing by zero.
float TankAnimatorComp::FitSpeed(float interval, float threshold) {
    return interval > 0 && interval < threshold ? threshold / interval : 1.0f;
}

eng::Animator* TankAnimatorComp::TankAnimator() const { return tankAnimator_.Get(); }

PlayerComp* TankAnimatorComp::playerComp() const {
    return Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
}

eng::Animator* TankAnimatorComp::CharacterAnimator() const {
    PlayerComp* p = playerComp();
    TankLogicHangingPoint* hp = p ? p->HangingPoint() : nullptr;
    eng::Transform* mount = hp ? hp->CharacterParent.Get() : nullptr;
    if (mount == nullptr) return nullptr;
    // Asked several times a frame: searched again only when a component or a parent changed anywhere.
    const std::uint64_t comps = eng::SceneObject::ComponentsVersion();
    const std::uint64_t parents = eng::Transform::ParentVersion();
    // The cached result is valid only for the same mount and both version counters. It is held
    // weakly, so an animator destroyed in the meantime reads as null.
    if (mount != charMount_ || comps != charComps_ || parents != charParents_) {
        charAnimator_ = mount->sceneObject()->GetComponentInChildren<eng::Animator>(true);
        charMount_ = mount;
        charComps_ = comps;
        charParents_ = parents;
    }
    return charAnimator_.Get();
}

void TankAnimatorComp::OnStart() {
    // A repeated start would register the listeners twice. They are created once and reused, so a
    // start after a destroy registers the same objects that OnDestroy took out.
    if (started_) return;
    started_ = true;
    if (!tankAtkEndListener_) {
        tankAtkEndListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnTankAtkEnd");
        avatarAtkEndListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnAvatarAtkEnd");
    }
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::TANK_ATK_END, tankAtkEndListener_);
    d.Register(orn::AnimationEvents::AVATAR_ATK_END, avatarAtkEndListener_);
    handlers_.Register({{StartAnimSwitchCampEvent::NAME,
                         orn::EventMgr::EventHandler::Bind<&TankAnimatorComp::OnStartAnimSwitchCamp>(this)}});
}

void TankAnimatorComp::OnDestroy() {
    atkEndCallback_ = nullptr;
    if (!started_) return;
    started_ = false;
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.UnRegister(orn::AnimationEvents::TANK_ATK_END, tankAtkEndListener_);
    handlers_.Unregister();
    d.UnRegister(orn::AnimationEvents::AVATAR_ATK_END, avatarAtkEndListener_);
}

void TankAnimatorComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    eng::Transform* root = go->transform()->Find("tank_root");
    // A model without tank_root leaves the reference empty, and tank animations are then skipped.
    tankAnimator_ = eng::Weak<eng::Animator>(root ? root->sceneObject()->GetComponent<eng::Animator>() : nullptr);
}

void TankAnimatorComp::Update() {
    if (!Active() || Go() == nullptr) return;
    // The entity component may not exist at the first updates, so it is looked up until found and
    // then kept.
    if (entity_.Get() == nullptr && Owner() != nullptr) {
        entity_ = eng::Weak<EntityComp>(Owner()->CompMgr().GetComp<EntityComp>());
    }
    EntityComp* e = entity_.Get();
    if (e == nullptr) return;
    const bool moving = e->Moving();
    if (eng::Animator* car = TankAnimator(); car != nullptr && car->sceneObject()->activeInHierarchy()) {
        car->SetBool(MOVING, moving);
    }
    if (eng::Animator* fig = CharacterAnimator(); fig != nullptr && fig->sceneObject()->activeInHierarchy()) {
        fig->SetBool(MOVING, moving);
    }
}

// Shared start of the attacks: raises the attacking flag and asks the player component to show the
// tank. The flag is lowered again by EndAtk, StopLoopAtk or StopSlingAim.
void TankAnimatorComp::BeginAtk() {
    atking_ = true;
    if (PlayerComp* p = playerComp()) p->Show(true);
}

void TankAnimatorComp::StartLoopAtk() {
    BeginAtk();
    if (eng::Animator* car = TankAnimator()) car->SetBool(LOOP_ATK, true);
}

void TankAnimatorComp::StopLoopAtk() {
    if (eng::Animator* car = TankAnimator()) car->SetBool(LOOP_ATK, false);
    atking_ = false;
}

void TankAnimatorComp::SlingAtk(float blend, bool avataSling, bool ball, float interval) {
    BeginAtk();
    // An avatar sling is thrown by the mounted figure and leaves the tank's animator alone. A ball
    // throw also ends the holding pose and follows the interval, while an ordinary throw keeps the
    // figure's current speed.
    if (avataSling) {
        eng::Animator* fig = CharacterAnimator();
        if (fig == nullptr) return;
        if (!ball) {
            fig->SetTrigger(SLING_ATK);
            return;
        }
        fig->SetTrigger(AVATAR_SLING_BALL);
        fig->SetBool(AVATAR_HOLDING_BALL, false);
        fig->speed = FitSpeed(interval, SLING_THRESHOLD);
        return;
    }
    eng::Animator* car = TankAnimator();
    if (car == nullptr) return;
    // The blend is set before the trigger so that the attack state starts out with the right
    // direction.
    if (HasParameter(car, ATK_BLEND)) car->SetFloat(ATK_BLEND, blend);
    car->SetTrigger(SLING_ATK);
    if (HasParameter(car, DOWN_SHAKE)) car->SetTrigger(DOWN_SHAKE);
    car->speed = FitSpeed(interval, SLING_THRESHOLD);
}

void TankAnimatorComp::SetHolding(bool v) {
    if (eng::Animator* fig = CharacterAnimator()) fig->SetBool(AVATAR_HOLDING_BALL, v);
}

void TankAnimatorComp::FlagMissileAtk() {
    BeginAtk();
    if (eng::Animator* car = TankAnimator()) car->SetTrigger(FLAG_MISSILE_ATK);
}

void TankAnimatorComp::AirStrikeAtk(std::function<void()> callback) {
    BeginAtk();
    // Kept until the clip's end event reaches EndAtk, which runs it.
    atkEndCallback_ = std::move(callback);
    if (eng::Animator* car = TankAnimator()) car->SetTrigger(AIR_STRIKE_ATK);
}

void TankAnimatorComp::StartSlingAim() {
    BeginAtk();
    if (eng::Animator* fig = CharacterAnimator()) fig->SetBool(SLING_AIM, true);
}

void TankAnimatorComp::StopSlingAim() {
    if (eng::Animator* fig = CharacterAnimator()) fig->SetBool(SLING_AIM, false);
    atking_ = false;
}

void TankAnimatorComp::SniperAtk(float blend) {
    BeginAtk();
    eng::Animator* car = TankAnimator();
    if (car == nullptr) return;
    if (HasParameter(car, ATK_BLEND)) car->SetFloat(ATK_BLEND, blend);
    car->SetTrigger(SNIPER_ATK);
    if (HasParameter(car, DOWN_SHAKE)) car->SetTrigger(DOWN_SHAKE);
}

void TankAnimatorComp::SniperAtk(float blend, float interval) {
    BeginAtk();
    // Sets the speed, then leaves the trigger to the overload without an interval. BeginAtk runs a
    // second time there, which only repeats the same flag and Show call.
    if (eng::Animator* car = TankAnimator()) car->speed = FitSpeed(interval, SNIPER_THRESHOLD);
    SniperAtk(blend);
}

void TankAnimatorComp::SniperAirAtk(float interval) {
    BeginAtk();
    eng::Animator* car = TankAnimator();
    if (car == nullptr) return;
    car->SetTrigger(SNIPER_AIR_ATK);
    car->speed = FitSpeed(interval, SNIPER_THRESHOLD);
}

void TankAnimatorComp::MachineGunAtk(float interval, float dualAtk) {
    BeginAtk();
    eng::Animator* car = TankAnimator();
    if (car == nullptr) return;
    car->speed = FitSpeed(interval, MG_THRESHOLD);
    car->SetTrigger(MACHINE_GUN_ATK);
    // Values outside 0 to 1, such as the -1 passed for a single gun, leave the parameter as it is.
    if (dualAtk >= 0 && dualAtk <= 1 && HasParameter(car, DUAL_ATK)) car->SetFloat(DUAL_ATK, dualAtk);
}

void TankAnimatorComp::Hurt() {
    eng::Animator* car = TankAnimator();
    if (HasParameter(car, HURT)) car->SetTrigger(HURT);
}

void TankAnimatorComp::Dead() {
    if (eng::Animator* car = TankAnimator()) car->SetTrigger(DEAD);
    if (eng::Animator* fig = CharacterAnimator()) fig->SetTrigger(DEAD);
}

void TankAnimatorComp::EndAtk(eng::Animator* a) {
    // Without this reset, the speed fitted to a fast weapon would carry over into the clips that
    // follow.
    if (a != nullptr) a->speed = 1.0f;
    // The slot is emptied before the call, so the callback runs once, and a new one stored during
    // the call is not lost.
    if (auto cb = std::exchange(atkEndCallback_, nullptr)) cb();
    atking_ = false;
}

void TankAnimatorComp::OnTankAtkEnd(eng::SceneObject* go) {
    PlayerComp* p = playerComp();
    eng::Transform* root = p ? p->tankRoot() : nullptr;
    // The dispatcher is shared, so end events of other tanks arrive here too; only the one raised
    // on this tank's own root counts.
    if (go == nullptr || root == nullptr || go->transform() != root) return;
    EndAtk(TankAnimator());
}

void TankAnimatorComp::OnAvatarAtkEnd(eng::SceneObject* go) {
    eng::Animator* fig = CharacterAnimator();
    // The same filter for the figure, matched by the object that carries its animator.
    if (go == nullptr || fig == nullptr || fig->sceneObject() != go) return;
    EndAtk(fig);
}

void TankAnimatorComp::OnStartAnimSwitchCamp(const orn::Event& e) {
    const auto* sw = dynamic_cast<const StartAnimSwitchCampEvent*>(&e);
    PlayerComp* p = playerComp();
    if (sw == nullptr || p == nullptr || sw->Camp != p->Camp()) return;
    eng::Animator* car = TankAnimator();
    if (car != nullptr) car->SetBool(BIRTH_PRE, true);
    BattleModel* m = BattleHelper::Model();
    const std::int32_t count = m ? m->GetCampIndexCount(p->Camp()) : 0;
    // Staggers the births within a camp, highest index first: with 3 tanks, index 2 waits 0.1 s,
    // index 1 waits 0.3 s and index 0 waits 0.5 s.
    const float delay = static_cast<float>(count - 1 - p->CampIndex()) * 0.2f + 0.1f;
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] {
                                      // Looked up afresh because the model may have gone while the
                                      // timer ran. The waiting pose set above is released in the
                                      // same step that triggers the birth.
                                      if (eng::Animator* a = TankAnimator()) {
                                          a->SetBool(BIRTH_PRE, false);
                                          a->SetTrigger(BIRTH);
                                      }
                                  }),
                                  orn::SaturateCast<int>(std::round(delay * 1000.0f)));
}

} // namespace skarn
