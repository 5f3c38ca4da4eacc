/*
 * Turns the server's hit-point changes for one base into battle events, animation triggers and
 * cues. OnStart stores the starting HP, and OnMapElementChange subtracts each new value from the
 * stored one. The fall runs through separate callbacks: zero HP emits the destroy event, the
 * camera-finish event sets the explode trigger, and that animation's burst and end events do the
 * rest. OnDestroy undoes what OnStart registered.
 */
#include "game/battle/actors/BaseComp.h"

#include <cmath>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/data/GDSHelper.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
constexpr const char* BASE_ELEMENT_ID = "me_base";
constexpr const char* SHAKE_KEY = "fx_p_FireballExplosion";
constexpr float SHAKE_MAGNITUDE = 3.0f;
constexpr std::int32_t ENDING_TEXT_SIZE = 80;

// Null when the element's parameters are absent or of another type, so callers test the result
// before reading a cue.
std::shared_ptr<const BaseAFX> BaseCues() {
    return std::dynamic_pointer_cast<const BaseAFX>(GDSHelper::GetMapElementAFXParam(BASE_ELEMENT_ID));
}

std::int32_t LocalCamp() {
    BattleModel* m = BattleHelper::Model();
    return m ? m->LocalPlayerData().camp : 0;
}
} // namespace

// Subscribing waits for OnStart; the constructor only takes over the element data and keeps the
// parameters.
BaseComp::BaseComp(BattleMapElementData d, me_base_params params)
    : MapElementComp(std::move(d)), baseParams(params), handlers_(&seams::GameBus) {}
BaseComp::~BaseComp() = default;

void BaseComp::OnStart() {
    colliderComp = AddStaticCollider();
    // The listeners are made once and kept, because OnDestroy has to hand the dispatcher the same
    // objects that were registered.
    if (!baseExplodeEndListener) {
        // These strings match the two methods listed in ORN_ANIM_EVENT_METHODS in the class, so a
        // rename has to touch both places.
        baseExplodeEndListener = std::make_shared<orn::AnimationEventListener>(this, "OnBaseExplodeEnd");
        baseExplodeBurstListener = std::make_shared<orn::AnimationEventListener>(this, "OnBaseExplodeBurst");
    }
    auto& dispatcher = orn::AnimationEventDispatcher::Instance();
    dispatcher.Register(orn::AnimationEvents::BASE_EXPLODE_END, baseExplodeEndListener);
    dispatcher.Register(orn::AnimationEvents::BASE_EXPLODE_BURST, baseExplodeBurstListener);
    // A repeated OnStart must not add the camera handler a second time, or one event would set the
    // explode trigger twice.
    if (!started_)
        handlers_.Register(
            {{BattleCamMoveToBaseFinishEvent::NAME,
              orn::EventMgr::EventHandler::Bind<&BaseComp::OnBattleCamMoveToBaseFinish>(this)}});
    started_ = true;
    // The first change is measured against this value; without it the first loss would be counted
    // from 0.
    HP = data.HP;
}

void BaseComp::OnDestroy() {
    // A component that never started has nothing to unregister, but its collider and the parent's
    // clean-up still run below.
    if (started_) {
        handlers_.Unregister();
        auto& dispatcher = orn::AnimationEventDispatcher::Instance();
        dispatcher.UnRegister(orn::AnimationEvents::BASE_EXPLODE_END, baseExplodeEndListener);
        dispatcher.UnRegister(orn::AnimationEvents::BASE_EXPLODE_BURST, baseExplodeBurstListener);
        started_ = false;
    }
    RemoveStaticCollider();
    MapElementComp::OnDestroy();
}

void BaseComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    MapElementComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    auto* trail = go->GetComponentInChildren<eng::TrailRenderer>(true);
    if (trail == nullptr) return;
    trail->Clear();
    eng::SceneObject* obj = trail->sceneObject();
    obj->SetActive(false);
    // The component or the trail object may be gone by the next frame, so the callback holds weak
    // handles and checks both.
    eng::Weak<BaseComp> self(this);
    eng::Weak<eng::SceneObject> weak(obj);
    orn::CoroutineMgr::NextFrame([self, weak] {
        if (self.Get() == nullptr) return;
        if (eng::SceneObject* o = weak.Get()) o->SetActive(true);
    });
}

eng::Animator* BaseComp::ModelAnimator() const {
    eng::SceneObject* go = Go();
    return go ? go->GetComponentInChildren<eng::Animator>(true) : nullptr;
}

// With no model or animator yet, the trigger is dropped and not kept for later.
void BaseComp::SetTrigger(const char* name) {
    if (eng::Animator* a = ModelAnimator()) a->SetTrigger(name);
}

void BaseComp::OnMapElementChange(const MapElementChange& change) {
    // Taken before HP is overwritten. With HP 1000 and a change to 750 the loss is 250, and a
    // MAX_HP of 1000 gives a ratio of 0.75.
    const float loss = HP - change.HP;
    HP = change.HP;
    if (loss > 0) {
        battle_cues::Emit(ActorInfoEvent(change.ActorId,
                                         std::to_string(orn::SaturateCast<long long>(std::nearbyint(loss))),
                                         eng::Color(0, 0, 0, 0), ActorInfoEvent::Category::Damage));
    }
    const float ratio = data.MAX_HP != 0 ? change.HP / data.MAX_HP : 0.0f;
    battle_cues::Emit(BaseHPChangeEvent(baseParams.camp, ratio,
                                        orn::SaturateCast<std::int32_t>(std::nearbyint(change.HP))));
    if (change.HP > 0) {
        SetTrigger(BASE_HURT);
        return;
    }
    battle_cues::Emit(BaseDestroyEvent(baseParams.camp, Owner() ? Owner()->ID() : std::string()));
    SetTrigger(BASE_SHAKE);
    // This cue keeps running through the camera move; OnBaseExplodeBurst stops it by name on the
    // same object.
    if (auto cues = BaseCues(); cues && Go() != nullptr) battle_cues::PlayOn(cues->afx_shock, Go(), true);
}

void BaseComp::OnBattleCamMoveToBaseFinish(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BattleCamMoveToBaseFinishEvent*>(&e);
    // The event names the base the camera went to, so only the component whose owner has that id
    // explodes.
    if (ev != nullptr && Owner() != nullptr && ev->ActorId == Owner()->ID()) SetTrigger(BASE_EXPLODE);
}

bool BaseComp::IsOwnAnimated(const eng::SceneObject* go) const {
    eng::Animator* a = ModelAnimator();
    // Compares with the animator's own object and not with Go(), as the animator may sit on a
    // child of the model.
    return go != nullptr && a != nullptr && a->sceneObject() == go;
}

void BaseComp::OnBaseExplodeBurst(eng::SceneObject* go) {
    if (!IsOwnAnimated(go)) return;
    // Sent before the cues are looked up, so the camera shakes even when the element has no cue
    // parameters.
    battle_cues::Emit(BattleCameraShakeEvent(go->transform()->position(), SHAKE_KEY, SHAKE_MAGNITUDE));
    auto cues = BaseCues();
    eng::SceneObject* model = Go();
    if (!cues || model == nullptr) return;
    battle_cues::StopOn(cues->afx_shock.name, model);
    battle_cues::PlayAt(cues->afx_destroyed, model->transform()->position());
}

void BaseComp::OnBaseExplodeEnd(eng::SceneObject* go) {
    if (!IsOwnAnimated(go)) return;
    // Compares camps to pick text and colour: a base of camp 2 seen by a local player of camp 2
    // gets the alliance text, by one of camp 1 the enemy text.
    const bool ally = baseParams.camp == LocalCamp();
    const char* key = ally ? "ID_BATTLE_ENDING_TXT_ALLIANCE_BASE_OVER" : "ID_BATTLE_ENDING_TXT_ENEMY_BASE_OVER";
    const eng::Color color = BattleHelper::ConvertColorString(ally ? "0xf13c3cff" : "0xfc7d0cff");
    battle_cues::Emit(BattleEndTxtBeginEvent(key, color, ENDING_TEXT_SIZE));
    orn::GlobalSoundService::PlaySound("afx_ui_times_up", orn::PlayMode::PlayAdditively);
}

} // namespace skarn
