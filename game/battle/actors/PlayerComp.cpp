/*
 * Runs one tank in battle: its skill and buff tables, hit points, death and respawn, hiding in
 * grass, and the sounds, blur and interface events around them. The constructor parses the tables
 * and fills the hit points, OnStart joins the event sources, and OnResLoaded binds the model and
 * leads through LoadAvatar to SetUpAvatar, which makes the fade and blink controls. Until then
 * those controls are null and their users test for that. isDead_ marks the death itself and
 * dieing_ its animation, so they end at different moments. Collision callbacks set stayingGrass,
 * which Update reads and then clears.
 */
#include "game/battle/actors/PlayerComp.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/time/Clock.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/BattleTeam.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/BattleFresnelControl.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/PlayerResizeEffect.h"
#include "game/battle/actors/AudioComp.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/actors/TankInstructorComp.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "game/data/params/AvatarPrefaParam.h"
#include "game/data/params/JsonFields.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PostFxScripts.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr std::string_view TUTORIAL_MODE = "game_mode_tutorial";

using seams::Gm;
// Without a game manager the event is dropped, which lets SetHP run from the constructor before a
// game exists.
void EmitOnBus(const orn::Event& e) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(e);
}
float MatchNow() {
    IBattleStage* s = BattleHelper::Stage();
    MatchClock* c = s ? s->Clock() : nullptr;
    return c ? c->CurrentTime : 0.0f;
}
// Seconds from the match clock when there is one. The app clock is the fallback, and its value is
// divided by 1000: 16 becomes 0.016.
float FrameDelta() {
    IBattleStage* s = BattleHelper::Stage();
    if (MatchClock* c = s ? s->Clock() : nullptr) return c->DeltaTime();
    return static_cast<float>(orn::App::Clock().DeltaTime()) / 1000.0f;
}
ClientPhxColliderWorld* ColliderWorld() {
    IBattleStage* s = BattleHelper::Stage();
    return s ? s->ColliderWorld() : nullptr;
}
PostFxMgr* PostFx() {
    orn::GameMgr* gm = Gm();
    auto* rm = gm ? gm->SceneMgr().GetRenderMgr<GlobalRenderMgr>() : nullptr;
    return rm ? rm->PostFx() : nullptr;
}
// Compared for equality in OnCollideStay, not as a bit test: a mask of 17 would not count as
// grass.
constexpr int GRASS_MASK = 16;
} // namespace

// maxHp_ has to be set before SetHP, which clamps to it. That call also sends the tank's first hit
// point event.
PlayerComp::PlayerComp(BattlePlayerData data) : playerData_(std::move(data)), handlers_(&seams::GameBus) {
    conf_ = tank::GetById(playerData_.carId);
    BuildTables();
    maxHp_ = static_cast<float>(playerData_.maxHp);
    SetHP(maxHp_, false);
}

// Covers a component that is destroyed without OnDestroy: the stay handler holds a bare pointer to
// it and must be off the collider before the memory goes. After OnDestroy both steps find nothing
// to do.
PlayerComp::~PlayerComp() {
    if (stayCollider_) stayCollider_->OnCollideStayEvent.Unsubscribe(stayHandler_);
    DestroyControls();
}

// Parses the tables once, so later code reads ready records by skill id or buff state id. A
// missing row does not stop the work: each skill still gets an entry in each of the six skill
// maps, made from empty input where a row is absent.
void PlayerComp::BuildTables() {
    if (conf_) {
        // Back to defaults first; a config cell that is not a JSON object leaves them in place.
        tankAfx_ = TankAFX{};
        const nlohmann::json j = ParseSkillParamsJson(conf_->afx_config, conf_->id);
        if (j.is_object()) FromJson(j, tankAfx_);
    }
    for (const auto& s : playerData_.skills) {
        const std::string confId = s.SkillConfId.value_or(std::string());
        auto basic = skill_basic::GetById(confId);
        aimParams_.insert_or_assign(s.SkillId, BattleAimParams::Parse(basic ? basic->aim_params : std::string()));
        auto level = GDSHelper::GetSkillLevelUp(confId, s.SkillLevel);
        const std::string effectType = level ? level->effect_type : std::string();
        // No effect type: no row to look up (an empty id would be logged as unknown).
        auto type = effectType.empty() ? nullptr : effect_types::GetById(effectType);
        const std::string trigger = type ? type->effect_trigger : std::string();
        // One reading of each cell, so a bad cell is reported once. A type no class claims reads nothing.
        const bool known = IsKnownEffectType(effectType);
        // The hold trigger reads its parameters from the same cell as the effect, so the cell is
        // parsed for it even when no class claims the effect type.
        const nlohmann::json effect = level && (known || trigger == EffectTriggerDef::HOLD)
                                          ? ParseSkillParamsJson(level->effect_params, level->id)
                                          : nlohmann::json();
        skillEffectParams_.insert_or_assign(s.SkillId, ReadEffectParam(effectType, effect));
        effectTriggerParams_.insert_or_assign(s.SkillId, ReadEffectTriggerParam(trigger, effect));
        // Cue configs are parsed only if the basic row exists and the effect type is known;
        // otherwise the readers get null JSON.
        const bool cues = basic && known;
        skillSFXParams_.insert_or_assign(
            s.SkillId, ReadSkillSFXParam(effectType, cues ? ParseSkillParamsJson(basic->sfx_config, basic->id)
                                                          : nlohmann::json()));
        skillAFXParams_.insert_or_assign(
            s.SkillId, ReadSkillAFXParam(effectType, cues ? ParseSkillParamsJson(basic->afx_config, basic->id)
                                                          : nlohmann::json()));
        skillCamSkaleParams_.insert_or_assign(
            s.SkillId, MakeCamShakeParam(basic ? basic->camera_shake_config : std::string()));
        // The buff states hang on the level row, so nothing is left to do without one. The skill's
        // own entries are already stored.
        if (!level) continue;
        for (const std::string& id : level->buff_state) {
            // Several skills may apply the same state; the first pass fills both maps and later
            // ones skip the parsing.
            if (id.empty() || (buffSFXParams_.contains(id) && buffAFXParams_.contains(id))) continue;
            // A state without a row still gets (empty) entries: it shows nothing.
            auto row = buff_states::GetById(id);
            const std::string sfxType = row ? row->sfx_type : std::string();
            const bool sfx = sfxType == BuffSFXDef::SIMPLE_ONCE || sfxType == BuffSFXDef::SIMPLE_LOOP ||
                             sfxType == BuffSFXDef::THREE_STAGES;
            // PlayerBuffSfxComp::GetBuffSFXParam looks in this map first when this tank is the
            // caster. `row` cannot be null where sfx is true, because the type was read from it.
            buffSFXParams_.insert_or_assign(
                id, ReadBuffSFXParam(sfxType, sfx ? ParseSkillParamsJson(row->sfx_params, id) : nlohmann::json()));
            auto afx = std::make_shared<BuffAFX>();
            if (row) {
                const nlohmann::json j = ParseSkillParamsJson(row->afx_params, id);
                if (j.is_object()) FromJson(j, *afx);
            }
            buffAFXParams_.insert_or_assign(id, std::move(afx));
        }
    }
}

bool PlayerComp::IsLocal() const {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr && m->LocalPlayerId == playerData_.actorId;
}

// A tank whose avatar failed counts as ready through avatarSettled_, so BattleTeam::IsReady is not
// held up by a missing figure.
bool PlayerComp::IsReady() const {
    return Owner() != nullptr && Go() != nullptr && (avatarLoaded_ || avatarSettled_);
}

TankLogicHangingPoint* PlayerComp::HangingPoint() const { return hangingPoint_.Get(); }
void PlayerComp::SetHangingPoint(TankLogicHangingPoint* p) { hangingPoint_ = eng::Weak<TankLogicHangingPoint>(p); }

EntityComp* PlayerComp::entityComp() const {
    return Owner() ? Owner()->CompMgr().GetComp<EntityComp>() : nullptr;
}
phxBody* PlayerComp::body() const {
    EntityComp* e = entityComp();
    return e ? e->Body() : nullptr;
}
TankAnimatorComp* PlayerComp::animatorComp() const { return Comp<TankAnimatorComp>(); }
AudioComp* PlayerComp::AudioComp() const { return Comp<skarn::AudioComp>(); }
CarAppearance* PlayerComp::Appearance() const { return appearance_.Get(); }

float PlayerComp::Size() const {
    phxBody* b = body();
    auto c = b ? b->Collider() : nullptr;
    return c ? c->Radius() : 0.0f;
}

// Sets the collider radius and the model scale together. The scale is relative to the table
// radius: v = 1.5 with a table radius of 0.5 gives k = 3. A table radius of 0 returns before the
// division, with the collider already changed.
void PlayerComp::SetSize(float v) {
    if (phxBody* b = body()) {
        if (auto c = b->Collider()) c->SetRadius(v);
    }
    eng::SceneObject* go = Go();
    if (go == nullptr || !conf_ || conf_->radius == 0) return;
    const float k = v / conf_->radius;
    go->transform()->SetLocalScale({k, k, k});
}

// Keeps a single resize effect per tank: one that is running gets the new target and duration, and
// srcRadius is then ignored.
void PlayerComp::AddResizeEffect(float srcRadius, float dstRadius, float duration) {
    if (Owner() == nullptr) return;
    if (auto* running = Owner()->CompMgr().GetComp<PlayerResizeEffect>()) {
        running->Retarget(dstRadius, duration);
    } else {
        Owner()->CompMgr().AddComp(std::make_unique<PlayerResizeEffect>(srcRadius, dstRadius, duration));
    }
}

void PlayerComp::OnActorPropertyUpdate(std::int32_t property, float value) {
    switch (property) {
    case CarPropertyDef::MASS: Mass = value; break;
    case CarPropertyDef::FRICTION_K: Friction_k = value; break;
    case CarPropertyDef::ENGINE: Engine = value; break;
    case CarPropertyDef::SIZE:
        // Size() reads the collider radius, so it must be called before SetSize overwrites it; the
        // other way round the effect would start at its own target.
        AddResizeEffect(Size(), value, 1);
        SetSize(value);
        break;
    default: break;
    }
}

void PlayerComp::SetParent(eng::Transform* container) {
    if (eng::SceneObject* go = Go()) go->transform()->SetParent(container);
}

void PlayerComp::Emit(std::string_view generalEvent) { EmitOnBus(orn::GeneralEvent(std::string(generalEvent))); }

eng::Vector3 PlayerComp::Position() const {
    eng::SceneObject* go = Go();
    return go ? go->transform()->position() : eng::Vector3{};
}

void PlayerComp::SetGoActive(bool active) {
    if (eng::SceneObject* go = Go()) go->SetActive(active);
}

// With onObject the sound request holds the tank's object weakly; otherwise it carries only the
// position of this moment. An unknown key with an empty cue name plays nothing.
void PlayerComp::PlayCue(std::string_view key, bool onObject) {
    const orn::AFXControlParam cue = orn::GlobalConfigAFXHelper::GetGlobalAFXControlParam(key);
    if (cue.name.empty()) return;
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (player == nullptr) return;
    orn::MultiPlaySoundData req;
    if (onObject) {
        req.cachedGo = eng::Weak<eng::SceneObject>(Go());
    } else {
        req.pos = Position();
    }
    req.name = cue.name;
    req.loop = false;
    req.volume = cue.volume;
    req.delay = cue.delay;
    player->Play(req);
}

// ---- life cycle ----

void PlayerComp::OnStart() {
    // Keeps a repeated start from registering the handlers and listeners twice. OnDestroy clears
    // the flag, so a start after it registers again.
    if (started_) return;
    using H = orn::EventMgr::EventHandler;
    handlers_.Register(
        {{ChoosingSkillDirEvent::NAME, H::Bind<&PlayerComp::OnChoosingSkillDir>(this)},
         {orn::GameGeneralEvents::ACTIVE_TANK_SMOKE, H::Bind<&PlayerComp::OnActiveTankSmoke>(this)},
         {BaseDestroyEvent::NAME, H::Bind<&PlayerComp::OnBaseDestroy>(this)}});
    auto& dispatcher = orn::AnimationEventDispatcher::Instance();
    // The listeners are kept as members because OnDestroy has to hand the same pointers to
    // UnRegister.
    if (!deadTriggerGFXListener_) {
        deadTriggerGFXListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnTankDeadAnimationCenter");
        deadEndListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnTankDeadAnimationEnd");
        birthLandListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnTankBirthLand");
    }
    dispatcher.Register(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, deadTriggerGFXListener_);
    dispatcher.Register(orn::AnimationEvents::TANK_DEAD_END, deadEndListener_);
    dispatcher.Register(orn::AnimationEvents::TANK_BIRTH_LAND, birthLandListener_);
    started_ = true;
    AddDynamicCollider();
    if (auto* cc = Comp<ClientPhxColliderComp>(); cc != nullptr && cc->Collider) {
        stayCollider_ = cc->Collider;
        // A bare pointer keeps the handler within std::function's small buffer, so stays allocate nothing;
        // OnDestroy and the destructor unsubscribe it.
        stayHandler_ = stayCollider_->OnCollideStayEvent.Subscribe(
            [self = this](ClientPhxCollider& other) { self->OnCollideStay(other); });
    }
}

// Destroy() comes before the pointer is dropped. A second call finds null pointers, so OnDestroy
// and the destructor can both use this.
void PlayerComp::DestroyControls() {
    if (transparentControl_) transparentControl_->Destroy();
    if (fresnelControl_) fresnelControl_->Destroy();
    if (barrelControl_) barrelControl_->Destroy();
    transparentControl_.reset();
    fresnelControl_.reset();
    barrelControl_.reset();
}

// The steps above the started_ test also run for a component that never started: the tables are
// filled by the constructor, and timers or an avatar reference can come from OnResLoaded without
// OnStart.
void PlayerComp::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(blurTimer_);
    orn::CoroutineMgr::ClearTimeout(inputTimer_);
    orn::CoroutineMgr::ClearTimeout(avatarTimer_);
    orn::CoroutineMgr::ClearTimeout(killerViewTimer_);
    if (avatarRef_ != nullptr) {
        // The member is cleared before Release, so the reference taken in OnLoadAvatarFinish is
        // given back once at most.
        auto* a = std::exchange(avatarRef_, nullptr);
        a->Release();
    }
    DestroyControls();
    if (stayCollider_) {
        stayCollider_->OnCollideStayEvent.Unsubscribe(stayHandler_);
        stayCollider_.reset();
    }
    RemoveDynamicCollider();
    skillEffectParams_.clear();
    effectTriggerParams_.clear();
    aimParams_.clear();
    skillSFXParams_.clear();
    skillAFXParams_.clear();
    skillCamSkaleParams_.clear();
    buffSFXParams_.clear();
    buffAFXParams_.clear();
    if (!started_) return;
    started_ = false;
    handlers_.Unregister();
    auto& dispatcher = orn::AnimationEventDispatcher::Instance();
    dispatcher.UnRegister(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, deadTriggerGFXListener_);
    dispatcher.UnRegister(orn::AnimationEvents::TANK_DEAD_END, deadEndListener_);
    dispatcher.UnRegister(orn::AnimationEvents::TANK_BIRTH_LAND, birthLandListener_);
}

void PlayerComp::Update() {
    // These two run ahead of the early return, so they go on while the tank is inactive or has no
    // figure. The respawn countdown is needed exactly while the tank is dead.
    UpdateRespawnCountdown();
    UpdateSkillFreeze();
    if (!Active() || Go() == nullptr || !avatarLoaded_) return;
    UpdateDrivingSound();
    UpdateVisibility();
    // Cleared after UpdateVisibility has used it. The next collision callback must set it again,
    // so leaving the grass needs no event of its own.
    stayingGrass = false;
    if (barrelControl_) barrelControl_->Update();
    UpdateTrack();
}

// Acts on changes only: movingFlag holds the last state, so the loop is requested once when the
// tank starts to move and stopped once when it halts. The flag flips even without a cue or a sound
// player.
void PlayerComp::UpdateDrivingSound() {
    EntityComp* e = entityComp();
    if (e == nullptr) return;
    const bool moving = e->Moving();
    const AFXControlParam& cue = tankAfx_.afx_driving;
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (moving && !movingFlag) {
        movingFlag = true;
        if (!cue.name.empty() && player != nullptr) {
            orn::MultiPlaySoundData req;
            req.cachedGo = eng::Weak<eng::SceneObject>(Go());
            req.name = cue.name;
            req.loop = true;
            req.volume = cue.volume;
            req.delay = cue.delay;
            player->Play(req);
        }
    } else if (!moving && movingFlag) {
        movingFlag = false;
        if (!cue.name.empty() && player != nullptr) {
            orn::MultiStopSoundData req;
            // The stop request carries the same object and cue name as the play request.
            req.cachedGo = eng::Weak<eng::SceneObject>(Go());
            req.name = cue.name;
            player->Stop(req);
        }
    }
}

void PlayerComp::UpdateTrack() {
    eng::Transform* t = trans_.Get();
    if (t == nullptr) return;
    const eng::Vector3 pos = t->position();
    const eng::Vector3 d = pos - lastCarEnginePos;
    // Stored on each call, before the renderer is looked up, so a track that appears later does
    // not jump by the whole distance driven so far.
    lastCarEnginePos = pos;
    phxBody* b = body();
    const phxVect3 f = b ? b->Forward3D() : phxVect3();
    // The step is projected on the heading, so reversing runs the track backwards and sideways
    // slip adds nothing. The body's forward lies in its x-y plane, hence d.z pairs with f.y. With
    // forward (0, 1), a step of 0.5 along z and a frame of 0.02 s add 0.5 * 10 * 0.02 = 0.1.
    uvAnimOffset += (d.x * f.x + d.z * f.y) * 10.0f * FrameDelta();
    TankLogicHangingPoint* hp = hangingPoint_.Get();
    eng::Transform* track = hp ? hp->Track.Get() : nullptr;
    auto* r = track ? track->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>() : nullptr;
    if (r == nullptr) return;
    if (auto m = r->material()) {
        // Both textures get the same offset, or the relief would slide against the colour.
        m->SetTextureOffset("_normal", {0, uvAnimOffset});
        m->SetTextureOffset("_diff", {0, uvAnimOffset});
    }
}

// ---- visibility ----

void PlayerComp::OnCollideStay(ClientPhxCollider& other) {
    // The shape test is also what makes the static_cast below valid.
    if (other.Mask != GRASS_MASK || other.ColliderShape() != ClientPhxCollider::Shape::AABB) return;
    const auto& box = static_cast<const ClientAABBPhxCollider&>(other);
    // Touching a grass box is not enough: the tank's position, raised by 0.1, has to lie inside
    // it, so a tank that only brushes the edge stays visible.
    const eng::Vector3 p = Position() + eng::Vector3(0, 0.1f, 0);
    if (box.Bounds.Contains(p)) stayingGrass = true;
}

bool PlayerComp::catchingBall() const {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr && m->MapData && m->MapData->ballData && m->MapData->ballData->CatcherId == playerData_.actorId;
}

// Whoever carries the ball is never hidden, and a BuffComp can refuse the hiding. Without a
// BuffComp the grass alone decides.
bool PlayerComp::InGrass() const {
    if (!stayingGrass || catchingBall()) return false;
    auto* buffs = Comp<BuffComp>();
    return buffs == nullptr || buffs->GetHiddenInGrass();
}

bool PlayerComp::IsLocalPlayerEnemy() const { return BattleHelper::GetIsLocalPlayerEnemyByCamp(playerData_.camp); }

bool PlayerComp::VisibleToLocalPlayerAlliances() const {
    eng::SceneObject* go = Go();
    // Without an object there is no position to test, so only the tank's own side counts as seeing
    // it.
    if (go == nullptr) return !IsLocalPlayerEnemy();
    return BattleHelper::GetIsVisibleToLocalPlayerAlliances(*go->transform(), playerData_.camp);
}

bool PlayerComp::Atking() const {
    TankAnimatorComp* a = animatorComp();
    return a != nullptr && a->Atking();
}

// Opaque until SetUpAvatar has made the control. PlayerBuffSfxComp::Update reads this value for
// the buff effects.
float PlayerComp::Transparent() const { return transparentControl_ ? transparentControl_->Transparent() : 1.0f; }

// Shows the tank now; the flag decides how long a later hide or half-hide is held back, either
// GrassHiddenStart() or not at all.
void PlayerComp::Show(bool delayHideOrSemishow) {
    if (!transparentControl_) return;
    const float d = delayHideOrSemishow ? BattleHelper::GrassHiddenStart() : 0.0f;
    auto& cfg = transparentControl_->Config();
    cfg.delayHideDuration = d;
    cfg.delaySemishowDuration = d;
    transparentControl_->Show(true);
}

// Picks one of three looks. Outside grass the tank is shown. Inside, an enemy is hidden unless it
// attacks, was just hit, is dying or is seen by the local side, while a tank of the local side
// turns half transparent instead of vanishing. constantVisibility_ switches the whole choice off.
void PlayerComp::UpdateVisibility() {
    BattleTransparentControl* tc = transparentControl_.get();
    if (tc == nullptr || constantVisibility_) return;
    auto& cfg = tc->Config();
    const float start = BattleHelper::GrassHiddenStart();
    if (!InGrass()) {
        cfg.delayHideDuration = 0;
        cfg.delaySemishowDuration = 0;
        tc->Show(true);
        return;
    }
    const bool firing = damaging_ || Atking();
    if (IsLocalPlayerEnemy()) {
        if (firing) {
            // The delay is stored while the tank is still firing so that it is in force when a
            // later frame calls Hide(); the tank then lingers instead of vanishing with its last
            // shot.
            cfg.delayHideDuration = start;
            tc->Show(true);
        } else if (dieing_ || VisibleToLocalPlayerAlliances()) {
            // Clears a delay left from firing, so the next Hide() takes effect without it.
            cfg.delayHideDuration = 0;
            tc->Show(true);
        } else {
            tc->Hide();
        }
        return;
    }
    if (firing) {
        cfg.delaySemishowDuration = start;
        tc->Show(true);
    } else if (dieing_) {
        cfg.delaySemishowDuration = 0;
        tc->Show(true);
    } else {
        tc->SemiTransparentShow();
    }
}

void PlayerComp::NotifyUpdateTankInstructorActive() { Emit(orn::GameGeneralEvents::UPDATE_TANK_INSTRUCTOR_ACTIVE); }

namespace {
void ForEachObject(eng::Transform& t, const std::function<void(eng::SceneObject&)>& fn) {
    fn(*t.sceneObject());
    for (int i = 0; i < t.childCount(); ++i) ForEachObject(*t.GetChild(i), fn);
}
} // namespace

// Binds the loaded model to the component. The order matters: hangingPoint_ is found under
// tank_root before the entity and the barrel control take their transforms from it, and the avatar
// comes last because it is mounted on that same hanging point.
void PlayerComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    ActorFactory::NameBattleLayers();
    const int layer = eng::LayerMask::NameToLayer("tank");
    eng::Transform* root = go->transform();
    ForEachObject(*root, [layer](eng::SceneObject& o) {
        // A negative index means that no layer has this name; the objects then keep the layer they
        // came with.
        if (layer >= 0) o.SetLayer(layer);
        if (auto* r = o.GetComponent<eng::SkinnedMeshRenderer>()) {
            r->shadowCastingMode = eng::ShadowCastingMode::On;
            r->receiveShadows = false;
        }
    });
    trans_ = eng::Weak<eng::Transform>(root);
    eng::Transform* tankRoot = root->Find("tank_root");
    tankRoot_ = eng::Weak<eng::Transform>(tankRoot);
    if (tankRoot != nullptr) {
        tankRoot->SetLocalScale({0.72f, 0.72f, 0.72f});
        hangingPoint_ = eng::Weak<TankLogicHangingPoint>(tankRoot->sceneObject()->GetComponent<TankLogicHangingPoint>());
    }
    // Starts the track animation from the model's real place; otherwise the first UpdateTrack
    // would take the distance from the old value as one huge step.
    lastCarEnginePos = root->position();
    auto* appearance = go->GetComponent<CarAppearance>();
    appearance_ = eng::Weak<CarAppearance>(appearance);
    if (appearance != nullptr && !playerData_.paint.Paint.empty()) {
        if (auto paint = tank_paint::GetById(playerData_.paint.Paint)) {
            appearance->SetPaint(paint->color_1, paint->color_2, paint->color_3);
        }
    }
    TankLogicHangingPoint* hp = hangingPoint_.Get();
    if (EntityComp* ec = entityComp(); ec != nullptr && hp != nullptr) {
        ec->ControlRotationTrans = eng::Weak<eng::Transform>(hp->MoveDown.Get());
    }
    BarrelControlConfig bcfg;
    bcfg.Check = IsLocal();
    bcfg.RotTarget = eng::Weak<eng::Transform>(hp ? hp->MoveUp.Get() : nullptr);
    bcfg.Root = eng::Weak<eng::Transform>(root);
    bcfg.LocalSpace = false;
    barrelControl_ = std::make_unique<BattleBarrelControl>(bcfg);
    // The spawn heading has its y and z swapped to fit the scene's axes, as in TurnBarrelToEntity.
    barrelControl_->ChangeBarrel(orn::Vector3Extension::SwapYZ(playerData_.spawnForward));
    orn::CoroutineMgr::ClearTimeout(avatarTimer_);
    // An earlier pending load is cancelled just above, so a second model load leaves a single
    // avatar request waiting.
    avatarTimer_ = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] { LoadAvatar(); }));
    if (!avatarTimer_) LoadAvatar(); // no timer host: at once
}

// Means that the attempt is over without a new figure being mounted, not that one is present; a
// successful load sets avatarLoaded_ instead.
void PlayerComp::AvatarSettled() {
    avatarSettled_ = true;
}

// Follows a chain from the match user to the avatar row to the prefab JSON to its in_battle name.
// A break at any link leaves that name empty, so one test below handles them all.
void PlayerComp::LoadAvatar() {
    BattleModel* m = BattleHelper::Model();
    const BattleModel::MatchUserInfo* info = m ? m->GetMatchUserInfo(playerData_.camp, playerData_.campIndex) : nullptr;
    auto row = info ? avatar::GetById(info->Avatar) : nullptr;
    AvatarPrefaParam prefab;
    if (row) {
        const nlohmann::json j = ParseJsonOrDiscard(row->prefab);
        if (j.is_object()) FromJson(j, prefab);
    }
    if (prefab.in_battle.value_or(std::string()).empty()) {
        orn::Logger::LogError("no avatar for tank:{0}", ActorKey());
        AvatarSettled();
        return;
    }
    // The weak handle covers a component destroyed during the load: the result is then ignored.
    orn::IAssetSource::Current().GetAssetAsync(
        *prefab.in_battle,
        [w = eng::Weak<PlayerComp>(this)](const std::string& name, orn::IAssetHandle* h, int err) {
            if (PlayerComp* self = w.Get()) self->OnLoadAvatarFinish(name, h, err);
        });
}

// Needs the asset and a mount on the hanging point. A second result after a successful load also
// takes the early return, but it logs nothing and leaves the mounted figure alone.
void PlayerComp::OnLoadAvatarFinish(const std::string& name, orn::IAssetHandle* ar, int err) {
    auto* tpl = ar != nullptr ? dynamic_cast<eng::SceneObject*>(ar->Asset()) : nullptr;
    TankLogicHangingPoint* hp = hangingPoint_.Get();
    eng::Transform* mount = hp ? hp->CharacterParent.Get() : nullptr;
    if (err != 0 || tpl == nullptr || mount == nullptr || avatarLoaded_) {
        if (!avatarLoaded_ && !avatarSettled_) orn::Logger::LogError("load avatar:{0} failed.", name);
        AvatarSettled();
        return;
    }
    avatarLoaded_ = true;
    avatarRef_ = ar;
    // Keeps the asset referenced until OnDestroy. This point is reached only while avatarLoaded_
    // was false, so no earlier reference is overwritten.
    avatarRef_->AddRef();
    eng::SceneObject* copy = eng::Instantiate(tpl);
    copy->transform()->SetParent(mount, false);
    copy->transform()->SetAsFirstSibling();
    SetUpAvatar(*copy);
}

// Runs after the figure is mounted because the fade control collects the skinned renderers under
// CharacterParent; built earlier, it would miss the figure and fade only the body and track.
void PlayerComp::SetUpAvatar(eng::SceneObject& avatarGo) {
    ForEachObject(*avatarGo.transform(), [](eng::SceneObject& o) {
        for (auto* r : o.GetComponents<eng::Renderer>()) {
            r->receiveShadows = false;
            r->shadowCastingMode = eng::ShadowCastingMode::On;
        }
    });
    TankLogicHangingPoint* hp = hangingPoint_.Get();
    auto skinned = [](eng::Transform* t) {
        return t ? t->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>() : nullptr;
    };
    TransparentControlConfig tcfg;
    tcfg.gradientLevels = BattleHelper::GrassFadeLevels();
    tcfg.transparentField = "_alpha";
    tcfg.transparentQueueOffset = -2;
    tcfg.checkHide = [this] { return hp_ > 0; };
    tcfg.checkSemiShow = [this] { return hp_ > 0; };
    // Showing is allowed at zero hit points while dieing_ is set, so the wreck stays visible
    // during its animation. Hiding and half-hiding need a living tank.
    tcfg.checkShow = [this] { return dieing_ || hp_ > 0; };
    tcfg.ShowCb = [this] { NotifyUpdateTankInstructorActive(); };
    tcfg.SemiShowCb = tcfg.ShowCb;
    tcfg.HideCb = tcfg.ShowCb;
    tcfg.target = eng::Weak<eng::SceneObject>(Go());
    auto* bodyR = skinned(hp ? hp->TankBody.Get() : nullptr);
    auto* trackR = skinned(hp ? hp->Track.Get() : nullptr);
    if (bodyR) tcfg.renderers.emplace_back(bodyR);
    if (trackR) tcfg.renderers.emplace_back(trackR);
    if (eng::Transform* mount = hp ? hp->CharacterParent.Get() : nullptr) {
        for (auto* r : mount->sceneObject()->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
            tcfg.renderers.emplace_back(r);
        }
    }
    tcfg.semiTransparentValue = 0.5f;
    tcfg.setShadow = true;
    transparentControl_ = std::make_unique<BattleTransparentControl>(std::move(tcfg));

    FresnelControlConfig fcfg;
    fcfg.blinkColor = eng::Color(1, 0, 0, 1);
    fcfg.fresnelColorField = "_fresnelColor";
    fcfg.fresnelValueField = "_fre";
    // Only the body and track materials go in, so the mounted figure takes no part in the blink.
    if (bodyR) fcfg.mats.push_back(bodyR->material());
    if (trackR) fcfg.mats.push_back(trackR->material());
    fcfg.minFresnel = 0;
    fcfg.maxFresnel = 1;
    fcfg.normalColor = eng::Color(0, 0, 0, 1);
    fresnelControl_ = std::make_unique<BattleFresnelControl>(std::move(fcfg));
}

// Registered under the owner's id, which RemoveDynamicCollider uses to take it out again. Both
// deaths remove the collider and both respawns add it back.
void PlayerComp::AddDynamicCollider() {
    ClientPhxColliderWorld* world = ColliderWorld();
    auto* cc = Owner() ? Owner()->CompMgr().GetComp<ClientPhxColliderComp>() : nullptr;
    if (world != nullptr && cc != nullptr && cc->Collider) world->AddDynamicCollider(Owner()->ID(), cc->Collider);
}

void PlayerComp::RemoveDynamicCollider() {
    ClientPhxColliderWorld* world = ColliderWorld();
    if (world != nullptr && Owner() != nullptr) world->RemoveDynamicCollider(Owner()->ID());
}

// ---- hit points ----

void PlayerComp::SetHP(float v, bool tweenDisplay) {
    // The inner max keeps the upper bound at 0 or more, as std::clamp needs a range that is not
    // reversed. With maxHp_ at 100, 130 becomes 100 and -5 becomes 0.
    hp_ = std::clamp(v, 0.0f, std::max(maxHp_, 0.0f));
    const float ratio = HpRatio();
    if (IsLocal()) {
        // The red corner covers ratios above 0 up to 0.2: 20 of 100 shows it, 21 hides it, and so
        // does 0, where the death screen takes over.
        Emit(ratio <= 0.2f && ratio > 0 ? orn::GameGeneralEvents::SHOW_RED_CORNER : orn::GameGeneralEvents::HIDE_RED_CORNER);
    }
    // The event carries whole points, 49.6 as 50, while hp_ keeps the fraction.
    EmitOnBus(ActorHPChangeEvent(playerData_.actorId, ratio, orn::SaturateCast<std::int32_t>(std::nearbyint(hp_)),
                                 tweenDisplay));
}

float PlayerComp::HpRatio() const {
    // A tank without maximum hit points reports an empty bar instead of dividing by zero.
    return maxHp_ > 0 ? std::clamp(hp_ / maxHp_, 0.0f, 1.0f) : 0.0f;
}

// hp is the new total after healing, not the amount gained.
void PlayerComp::OnHeal(float hp) {
    SetHP(hp, false);
    if (IsLocal()) PlayCue("afx_battle_skill_quick_fix", false);
}

// totalHp is what is left after the hit, not the damage. A hit that leaves nothing goes on to
// Dead(attackerId); another one starts the blink and marks the tank as damaged.
void PlayerComp::OnDamage(float totalHp, std::int32_t attackerId) {
    // A wreck only shows its bar: the death is counted and reported once, until the respawn.
    if (isDead_) {
        SetHP(totalHp, false);
        return;
    }
    // Must be taken before SetHP replaces hp_: 80 with a new total of 55 shows "25". A total that
    // is not lower shows no number.
    const float loss = hp_ - totalHp;
    if (loss > 0) {
        EmitOnBus(ActorInfoEvent(playerData_.actorId, std::to_string(static_cast<long long>(std::nearbyint(loss))),
                                 eng::Color(0, 0, 0, 0), ActorInfoEvent::Category::Damage));
        if (BattleHelper::GetGameMode() == TUTORIAL_MODE && playerData_.campIndex == 1) {
            Emit(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
        }
    }
    SetHP(totalHp, true);
    if (hp_ <= 0) {
        DeadCount += 1;
        Dead(attackerId);
    } else {
        // UpdateVisibility treats this flag like firing, so a tank hit in grass becomes visible
        // until the blink's callback clears it.
        damaging_ = true;
        if (fresnelControl_) {
            fresnelControl_->Blink(0.3f, orn::SafeAction::Wrap<>(this, [this] { damaging_ = false; }));
        } else {
            // No figure yet, so no blink: the flag still covers its 0.3 s.
            orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] { damaging_ = false; }), 300);
        }
    }
    // Also reached after a fatal hit, so the object is active while the death animation plays.
    SetGoActive(true);
    if (auto* anim = Comp<TankAnimatorComp>()) anim->Hurt();
}

// ---- deaths ----

void PlayerComp::Dead(std::int32_t killer) {
    if (BattleHelper::GetGameMode() != TUTORIAL_MODE) {
        EmitOnBus(BattleTxtKillInfoEvent(killer, playerData_.actorId));
    }
    // UpdateRespawnCountdown measures the time left from this moment on the match clock.
    deadTime = MatchNow();
    // Has to come before Show() below: the hit points are already 0, and the control's checkShow
    // then passes only through dieing_.
    dieing_ = true;
    if (transparentControl_) {
        transparentControl_->Config().delayHideDuration = 0;
        transparentControl_->Config().delaySemishowDuration = 0;
        transparentControl_->Show(true);
    }
    RemoveDynamicCollider();
    killerId = killer;
    isDead_ = true;
    if (auto* anim = Comp<TankAnimatorComp>()) anim->Dead();
    UpdateInstructorRoot();
    if (IsLocal()) HandleLocalDead(true, true);
    BattleModel* m = BattleHelper::Model();
    const bool ally = m != nullptr && m->LocalPlayerCamp() == playerData_.camp;
    PlayCue(ally ? "afx_battle_tank_destroyed_alliance" : "afx_battle_tank_destroyed_enemy", false);
}

// The quiet death used by SetInfo: no kill message, animation, cue, blur or shake, and the object
// is switched off at once. It leaves deadTime alone because the caller has already set it from the
// snapshot.
void PlayerComp::Dead() {
    RemoveDynamicCollider();
    isDead_ = true;
    SetHP(0, false);
    SetGoActive(false);
    if (IsLocal()) HandleLocalDead(false, false);
    UpdateInstructorRoot();
}

void PlayerComp::UpdateInstructorRoot() {
    if (auto* ti = Comp<TankInstructorComp>()) ti->UpdateRootActive();
}

void PlayerComp::OnTankDeadAnimationCenter(eng::SceneObject* animated) {
    eng::Transform* root = tankRoot_.Get();
    // Reacts only if the animated object is this tank's own tank_root; the same test guards the
    // other two animation callbacks.
    if (animated == nullptr || root == nullptr || animated->transform() != root) return;
    AddCommonSfx("fx_P_CommonTankDeath.prefab", Position());
}

void PlayerComp::AddCommonSfx(const std::string& res, eng::Vector3 pos) {
    auto fx = ActorFactory::CreateCommonSfx(pos, res);
    orn::GameMgr* gm = Gm();
    if (fx && gm != nullptr) gm->SceneMgr().AddActor(std::move(fx));
}

void PlayerComp::DoChangeCamFollowingKiller() {
    auto conf = KVConfTable::Conf();
    const float d = conf ? conf->battle_conf.car_destory_animation_duration : 0.0f;
    orn::CoroutineMgr::ClearTimeout(killerViewTimer_);
    // killerId is read when the timer fires, not when it is set. The delay turns seconds into
    // milliseconds, 1.5 into 1500, and is 0 without a config.
    killerViewTimer_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] {
                                                          EmitOnBus(SquintCamChangeTargetEvent(killerId));
                                                          Emit(orn::GameGeneralEvents::BATTLE_KILLER_VIEW);
                                                      }),
                                                      orn::SaturateCast<int>(std::round(d * 1000.0f)));
}

// Ids are gathered as bits in LastAction, except 2, which replaces what was there and keeps its
// parameters: 1 then 4 gives 5, a following 2 gives 2, and another 1 gives 3.
void PlayerComp::RecordAction(const BattleContext::InputActionParam& action) {
    if (action.Id == 2) {
        LastRollerActionParam = action;
        LastAction = 2;
    } else {
        LastAction |= action.Id;
    }
}

void PlayerComp::OnTankDeadAnimationEnd(eng::SceneObject* animated) {
    eng::Transform* root = tankRoot_.Get();
    if (animated == nullptr || root == nullptr || animated->transform() != root) return;
    // Only the animation is over: isDead_ stays set until a respawn.
    dieing_ = false;
    SetGoActive(false);
}

void PlayerComp::OnTankBirthLand(eng::SceneObject* animated) {
    eng::Transform* root = tankRoot_.Get();
    if (animated == nullptr || root == nullptr || animated->transform() != root) return;
    AddCommonSfx("fx_p_CommonTankLandingSmoke.prefab", animated->transform()->position());
    PlayCue("afx_battle_tank_drop", true);
}

// Switches the local player's screen to the death view. With blur, dragging and the countdown
// begin in the callback after the blur has ended; without it they begin at once. In both cases
// respawnTxtBlink is what starts UpdateRespawnCountdown.
void PlayerComp::HandleLocalDead(bool blur, bool shake) {
    if (shake) EmitOnBus(BattleCameraShakeEvent(Position(), "shake_tank_death", 3));
    Emit(orn::GameGeneralEvents::HIDE_INPUT_MOVE_AND_SKILL);
    EmitOnBus(orn::GeneralEvent(std::string(orn::GameGeneralEvents::SHOW_DARK_CORNER), true));
    Emit(orn::GameGeneralEvents::HIDE_RED_CORNER);
    Emit(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
    if (blur) {
        EmitOnBus(BattleInfoEvent(false, true));
        IBattleStage* stage = BattleHelper::Stage();
        DoSetBlur(stage ? stage->DeadBlurCurve() : nullptr, [this] {
            IBattleStage* s = BattleHelper::Stage();
            // The match may have stopped during the blur; the countdown then never begins.
            if (s == nullptr || !s->IsPlaying()) return;
            EmitOnBus(DragTxtEvent(true));
            EmitOnBus(CamDragableEvent(true));
            EmitOnBus(BattleInfoEvent(true, true));
            // -1 can match no real count, since the countdown sends values from 0 up, so the first
            // number is sent even if it equals the last one of the previous death.
            lastRespawnLeft = -1;
            respawnTxtBlink = true;
        });
    } else {
        EmitOnBus(DragTxtEvent(true));
        EmitOnBus(CamDragableEvent(true));
        lastRespawnLeft = -1;
        respawnTxtBlink = true;
    }
}

void PlayerComp::TurnOnBlurByCurve(const eng::AnimationCurve* curve, std::function<void()> fn) {
    DoSetBlur(curve, std::move(fn));
}

// Drives the blur strength along the curve and calls fn afterwards. A blur that is still running
// is cancelled first, so a single frame timer is active per tank. The end is the latest key time,
// found by a scan that does not rely on key order.
void PlayerComp::DoSetBlur(const eng::AnimationCurve* curve, std::function<void()> fn) {
    orn::CoroutineMgr::ClearTimeout(blurTimer_);
    float end = 0;
    if (curve != nullptr) {
        for (const auto& k : curve->keys()) end = std::max(end, k.time);
    }
    // Without a curve or a timer host there is nothing to animate, but fn still runs, so the
    // caller's next step is not lost.
    if (curve == nullptr || orn::CoroutineMgr::Instance() == nullptr) {
        if (fn) fn();
        return;
    }
    // One step per frame while the timer is within the curve.
    auto timer = std::make_shared<float>(0.0f);
    // Shared pointers let copies of the step work on the same state, and let the lambda change it
    // without being mutable.
    auto on = std::make_shared<bool>(false);
    auto step = [this, curve, end, timer, on, fn = std::move(fn)] {
        PostFxMgr* fx = PostFx();
        if (*timer <= end) {
            const int n = static_cast<int>(std::nearbyint(curve->Evaluate(*timer)));
            // The blur is switched on at the first frame whose rounded value is above 0: 0.4
            // rounds to 0 and waits, 0.6 rounds to 1 and starts it. After that each frame writes
            // n, even when it falls back to 0.
            if (n > 0 && !*on) {
                *on = true;
                if (fx != nullptr) fx->TurnOnBlur();
            }
            PostFxInstance* inst = *on && fx != nullptr ? fx->GetInstance() : nullptr;
            if (eng::BlurOptimized* blur = inst != nullptr ? inst->Blur.Get() : nullptr) blur->iterations = n;
            *timer += FrameDelta();
            return;
        }
        // The timer is cleared before fn runs; in the other order a new blur started by fn would
        // have its own timer cleared here.
        orn::CoroutineMgr::ClearTimeout(blurTimer_);
        if (fx != nullptr) fx->TurnOffBlur();
        if (fn) fn();
    };
    blurTimer_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, std::move(step)));
}

// ---- countdown and respawns ----

void PlayerComp::UpdateRespawnCountdown() {
    IBattleStage* stage = BattleHelper::Stage();
    if (stage == nullptr || !stage->IsPlaying() || !respawnTxtBlink) return;
    BattleModel* m = BattleHelper::Model();
    if (m == nullptr || !m->MapData) return;
    const auto& cds = m->MapData->gameModeParams.tank_respawn_cd;
    if (cds.empty()) return;
    // The first death uses the first cooldown, and deaths beyond the list stay on the last one.
    // With cooldowns {3, 5, 8}, a DeadCount of 1 gives 3 and a DeadCount of 5 gives index 2, so 8.
    const auto idx = std::clamp<std::int64_t>(static_cast<std::int64_t>(DeadCount) - 1, 0,
                                              static_cast<std::int64_t>(cds.size()) - 1);
    const float left = cds[static_cast<std::size_t>(idx)] - (MatchNow() - deadTime);
    if (left < 0) return;
    const float whole = std::floor(left);
    // Sends a number only within the quarter second after a whole second has passed: at 4.9 left,
    // 5 - 4.9 = 0.1, so "4" goes out; at 4.6 nothing does. lastRespawnLeft keeps the following
    // frames from repeating it.
    if (std::ceil(left) - left <= 0.25f && orn::SaturateCast<std::int32_t>(whole) != lastRespawnLeft) {
        lastRespawnLeft = orn::SaturateCast<std::int32_t>(whole);
        EmitOnBus(BattleRespawnTxtBlinkEvent(std::to_string(lastRespawnLeft)));
    }
}

// Undoes the screen state set by HandleLocalDead. With delayInput the controls come back only
// after the respawn animation, while the corner, dragging and countdown are reset at once.
void PlayerComp::HandleLocalRespawn(bool delayInput) {
    if (delayInput) {
        const float d = KVConfTable::Conf()->battle_conf.car_respwan_animation_duration;
        // Rounded up so that the wait is not shorter than the configured time; 1.5 s becomes 1500
        // ms.
        const int ms = orn::SaturateCast<int>(std::ceil(static_cast<double>(d) * 1000.0));
        orn::CoroutineMgr::ClearTimeout(inputTimer_);
        inputTimer_ = orn::CoroutineMgr::SetTimeout(
            orn::SafeAction::Wrap<>(this, [this] { Emit(orn::GameGeneralEvents::SHOW_INPUT_MOVE_AND_SKILL); }), ms);
    } else {
        Emit(orn::GameGeneralEvents::SHOW_INPUT_MOVE_AND_SKILL);
    }
    Emit(orn::GameGeneralEvents::HIDE_DARK_CORNER);
    EmitOnBus(DragTxtEvent(false));
    EmitOnBus(CamDragableEvent(false));
    respawnTxtBlink = false;
    EmitOnBus(BattleRespawnTxtHideEvent());
}

// The event's content is not looked at: any base destruction ends dragging and the countdown,
// whichever tank this is.
void PlayerComp::OnBaseDestroy(const orn::Event& e) {
    (void)e;
    EmitOnBus(DragTxtEvent(false));
    EmitOnBus(CamDragableEvent(false));
    respawnTxtBlink = false;
    EmitOnBus(BattleRespawnTxtHideEvent());
}

void PlayerComp::OnActiveTankSmoke(const orn::Event& e) {
    (void)e;
    TankLogicHangingPoint* hp = hangingPoint_.Get();
    if (hp == nullptr || tankRoot_.Get() == nullptr) return;
    if (eng::Transform* smoke = hp->PointSmoke.Get()) smoke->sceneObject()->SetActive(true);
}

void PlayerComp::TurnBarrelToEntity() {
    EntityComp* e = entityComp();
    if (barrelControl_ && e != nullptr) barrelControl_->ChangeBarrel(orn::Vector3Extension::SwapYZ(e->Forward3D()));
}

// Brings the tank back at the place and heading the server gives, with a delayed return of the
// controls for the local player.
void PlayerComp::Respawn(const ActorRespawn& respawnData) {
    // Cleared first, because while it is set OnDamage only updates the bar.
    isDead_ = false;
    if (IsLocal()) HandleLocalRespawn(true);
    AddDynamicCollider();
    SetGoActive(true);
    SetHP(respawnData.HP, false);
    if (EntityComp* ec = entityComp()) {
        BattleActorMoveStatus st;
        st.ActorId = playerData_.actorId;
        st.ServerPosition = respawnData.ServerPostion;
        st.ServerForward = respawnData.ServerForward;
        ec->SetStatus(st);
    }
    // Comes after SetStatus because the barrel takes its direction from the entity, which has just
    // been given the respawn heading.
    TurnBarrelToEntity();
    UpdateInstructorRoot();
    PlayCue("afx_battle_tank_revival", true);
}

// The variant without a position: SetInfo applies the snapshot's movement status afterwards. It
// passes false twice, since the hit points are already set and the revival cue should stay silent.
void PlayerComp::Respawn(bool setHpFull, bool playAudio) {
    isDead_ = false;
    if (setHpFull) SetHP(maxHp_, false);
    if (IsLocal()) HandleLocalRespawn(false);
    AddDynamicCollider();
    SetGoActive(true);
    TurnBarrelToEntity();
    UpdateInstructorRoot();
    if (playAudio) PlayCue("afx_battle_tank_revival", true);
}

// Brings the tank in line with a snapshot. Death or respawn runs only when the alive flag differs
// from isDead_, so repeated snapshots do not kill or revive it again; position and buffs are
// applied each time.
void PlayerComp::SetInfo(const BattleActorStatus& info) {
    DeadCount = info.DeadCount;
    SetHP(info.HP, false);
    if (!isDead_ && !info.Alive) {
        // Taken from the snapshot and not from the clock, so the countdown shows the time really
        // left for a tank that died earlier.
        deadTime = info.DeadTime;
        Dead();
    } else if (isDead_ && info.Alive) {
        Respawn(false, false);
    }
    if (EntityComp* ec = entityComp()) {
        BattleActorMoveStatus st;
        st.ActorId = playerData_.actorId;
        st.ServerPosition = info.MoveStatus.ServerPosition;
        st.ServerForward = info.MoveStatus.ServerForward;
        ec->SetStatus(st);
    }
    if (auto* buffs = Owner() ? Owner()->CompMgr().GetComp<BuffComp>() : nullptr) {
        buffs->SetInfo(info.Buffs, playerData_.actorId);
    }
}

// ---- late-bound helpers ----

PlayerComp* BattleHelper::LocalPlayer() {
    orn::Actor* a = LocalPlayerActor();
    return a ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
}

HeroSkillInstructorComp* BattleHelper::SkillInstructor() {
    orn::Actor* a = LocalPlayerActor();
    return a ? a->CompMgr().GetComp<HeroSkillInstructorComp>() : nullptr;
}

// Walks the match record in place (the same order as GetPlayerDatasByCamp) so a frame's checks allocate
// nothing.
bool BattleHelper::GetIsVisibleToLocalPlayerAlliances(const eng::Transform& source, std::int32_t camp) {
    // Tanks of the local side need no sight test. For an enemy, one member of the local side with
    // a clear view is enough.
    if (!GetIsLocalPlayerEnemyByCamp(camp)) return true;
    BattleModel* m = Model();
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    // Without match data no one can be found to see the enemy, so it counts as unseen.
    if (m == nullptr || !m->MapData || gm == nullptr) return false;
    const std::int32_t localCamp = m->LocalPlayerData().camp;
    for (const auto& p : m->MapData->playerDatas) {
        if (p.camp != localCamp) continue;
        orn::Actor* a = gm->SceneMgr().GetActor(static_cast<std::int64_t>(p.actorId));
        PlayerComp* pc = a ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
        eng::SceneObject* go = pc ? pc->Go() : nullptr;
        if (go != nullptr && VisToTile(source, *go->transform())) return true;
    }
    return false;
}

bool BattleTeam::IsReady() const {
    // A team without players is ready, since all_of is true for an empty range; a null player
    // makes the team not ready.
    return std::all_of(players.begin(), players.end(), [](const PlayerComp* p) { return p && p->IsReady(); });
}

} // namespace skarn
