#include "game/battle/actors/PlayerComp.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/time/Clock.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/ClientPhxColliderComp.h"
#include "game/battle/actors/ClientPhxColliderWorld.h"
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
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/HeroSkillInstructorComp.h"
#include "game/battle/skills/TankInstructorComp.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr std::string_view TUTORIAL_MODE = "game_mode_tutorial";

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
void EmitOnBus(const orn::Event& e) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(e);
}
float MatchNow() {
    IBattleStage* s = BattleHelper::Stage();
    MatchClock* c = s ? s->Clock() : nullptr;
    return c ? c->CurrentTime : 0.0f;
}
float FrameDelta() {
    IBattleStage* s = BattleHelper::Stage();
    if (MatchClock* c = s ? s->Clock() : nullptr) return c->DeltaTime();
    return static_cast<float>(orn::App::Clock().DeltaTime()) / 1000.0f;
}
ClientPhxColliderWorld* ColliderWorld() {
    IBattleStage* s = BattleHelper::Stage();
    return s ? s->ColliderWorld() : nullptr;
}
} // namespace

PlayerComp::PlayerComp(BattlePlayerData data) : playerData_(std::move(data)) {
    BuildTables();
    maxHp_ = static_cast<float>(playerData_.maxHp);
    SetHP(maxHp_, false);
}

PlayerComp::~PlayerComp() = default;

void PlayerComp::BuildTables() {
    for (const auto& s : playerData_.skills) {
        auto level = GDSHelper::GetSkillLevelUp(s.SkillConfId.value_or(std::string()), s.SkillLevel);
        const std::string effectType = level ? level->effect_type : std::string();
        auto type = effect_types::GetById(effectType);
        effectTriggerParams_.insert_or_assign(
            s.SkillId, MakeEffectTriggerParam(type ? type->effect_trigger : std::string(),
                                              level ? level->effect_params : std::string()));
    }
}

bool PlayerComp::IsLocal() const {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr && m->LocalPlayerId == playerData_.actorId;
}

bool PlayerComp::IsReady() const { return Owner() != nullptr && Go() != nullptr && avatarLoaded_; }

TankLogicHangingPoint* PlayerComp::HangingPoint() const { return hangingPoint_.Get(); }
void PlayerComp::SetHangingPoint(TankLogicHangingPoint* p) { hangingPoint_ = eng::Weak<TankLogicHangingPoint>(p); }

EntityComp* PlayerComp::entityComp() const {
    return Owner() ? Owner()->CompMgr().GetComp<EntityComp>() : nullptr;
}

void PlayerComp::Emit(std::string_view generalEvent) { EmitOnBus(orn::GeneralEvent(std::string(generalEvent))); }

eng::Vector3 PlayerComp::Position() const {
    eng::SceneObject* go = Go();
    return go ? go->transform()->position() : eng::Vector3{};
}

void PlayerComp::SetGoActive(bool active) {
    if (eng::SceneObject* go = Go()) go->SetActive(active);
}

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
    if (started_) return;
    if (orn::GameMgr* gm = Gm()) {
        gm->EventMgr().RegisterHandler(orn::GameGeneralEvents::ACTIVE_TANK_SMOKE,
                                       orn::EventMgr::EventHandler::Bind<&PlayerComp::OnActiveTankSmoke>(this));
        gm->EventMgr().RegisterHandler(BaseDestroyEvent::NAME,
                                       orn::EventMgr::EventHandler::Bind<&PlayerComp::OnBaseDestroy>(this));
    }
    auto& dispatcher = orn::AnimationEventDispatcher::Instance();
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
}

void PlayerComp::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(blurTimer_);
    orn::CoroutineMgr::ClearTimeout(inputTimer_);
    RemoveDynamicCollider();
    if (!started_) return;
    started_ = false;
    if (orn::GameMgr* gm = Gm()) {
        gm->EventMgr().UnRegisterHandler(BaseDestroyEvent::NAME,
                                         orn::EventMgr::EventHandler::Bind<&PlayerComp::OnBaseDestroy>(this));
        gm->EventMgr().UnRegisterHandler(orn::GameGeneralEvents::ACTIVE_TANK_SMOKE,
                                         orn::EventMgr::EventHandler::Bind<&PlayerComp::OnActiveTankSmoke>(this));
    }
    auto& dispatcher = orn::AnimationEventDispatcher::Instance();
    dispatcher.UnRegister(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, deadTriggerGFXListener_);
    dispatcher.UnRegister(orn::AnimationEvents::TANK_DEAD_END, deadEndListener_);
    dispatcher.UnRegister(orn::AnimationEvents::TANK_BIRTH_LAND, birthLandListener_);
}

void PlayerComp::Update() { UpdateRespawnCountdown(); }

namespace {
void ForEachObject(eng::Transform& t, const std::function<void(eng::SceneObject&)>& fn) {
    fn(*t.sceneObject());
    for (int i = 0; i < t.childCount(); ++i) ForEachObject(*t.GetChild(i), fn);
}
} // namespace

void PlayerComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    ActorFactory::NameBattleLayers();
    const int layer = eng::LayerMask::NameToLayer("tank");
    eng::Transform* root = go->transform();
    ForEachObject(*root, [layer](eng::SceneObject& o) {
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
    lastCarEnginePos = root->position();
    auto* appearance = go->GetComponent<CarAppearance>();
    if (appearance != nullptr && !playerData_.paint.Paint.empty()) {
        if (auto paint = tank_paint::GetById(playerData_.paint.Paint)) {
            appearance->SetPaint(paint->color_1, paint->color_2, paint->color_3);
        }
    }
    TankLogicHangingPoint* hp = hangingPoint_.Get();
    if (EntityComp* ec = entityComp(); ec != nullptr && hp != nullptr) {
        ec->ControlRotationTrans = eng::Weak<eng::Transform>(hp->MoveDown.Get());
    }
}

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
    const float top = std::max(maxHp_, 0.0f);
    hp_ = std::clamp(v, 0.0f, top);
    const float ratio = top > 0 ? std::clamp(hp_ / top, 0.0f, 1.0f) : 0.0f;
    if (IsLocal()) {
        Emit(ratio <= 0.2f && ratio > 0 ? orn::GameGeneralEvents::SHOW_RED_CORNER : orn::GameGeneralEvents::HIDE_RED_CORNER);
    }
    EmitOnBus(ActorHPChangeEvent(playerData_.actorId, ratio, static_cast<std::int32_t>(std::nearbyint(hp_)),
                                 tweenDisplay));
}

void PlayerComp::OnHeal(float hp) {
    SetHP(hp, false);
    if (IsLocal()) PlayCue("afx_battle_skill_quick_fix", false);
}

void PlayerComp::OnDamage(float totalHp, std::int32_t attackerId) {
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
        // The rim-light blink comes with the fresnel control; the flag covers its 0.3 s.
        damaging_ = true;
        orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] { damaging_ = false; }), 300);
    }
    SetGoActive(true);
    if (auto* anim = Comp<TankAnimatorComp>()) anim->Hurt();
}

// ---- deaths ----

void PlayerComp::Dead(std::int32_t killer) {
    if (BattleHelper::GetGameMode() != TUTORIAL_MODE) {
        EmitOnBus(BattleTxtKillInfoEvent(killer, playerData_.actorId));
    }
    deadTime = MatchNow();
    dieing_ = true;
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
    (void)animated; // the death effect comes with the effect actors
}

void PlayerComp::OnTankDeadAnimationEnd(eng::SceneObject* animated) {
    eng::Transform* root = tankRoot_.Get();
    if (animated == nullptr || root == nullptr || animated->transform() != root) return;
    dieing_ = false;
    SetGoActive(false);
}

void PlayerComp::OnTankBirthLand(eng::SceneObject* animated) {
    eng::Transform* root = tankRoot_.Get();
    if (animated == nullptr || root == nullptr || animated->transform() != root) return;
    PlayCue("afx_battle_tank_drop", true);
}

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
            if (s == nullptr || !s->IsPlaying()) return;
            EmitOnBus(DragTxtEvent(true));
            EmitOnBus(CamDragableEvent(true));
            EmitOnBus(BattleInfoEvent(true, true));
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

void PlayerComp::DoSetBlur(const eng::AnimationCurve* curve, std::function<void()> fn) {
    orn::CoroutineMgr::ClearTimeout(blurTimer_);
    float end = 0;
    if (curve != nullptr) {
        for (const auto& k : curve->keys()) end = std::max(end, k.time);
    }
    if (curve == nullptr || orn::CoroutineMgr::Instance() == nullptr) {
        if (fn) fn();
        return;
    }
    // One step per frame while the timer is within the curve; the post-effect switch joins with the
    // render manager's post effects.
    auto timer = std::make_shared<float>(0.0f);
    auto step = [this, curve, end, timer, fn = std::move(fn)] {
        if (*timer <= end) {
            const int n = static_cast<int>(std::nearbyint(curve->Evaluate(*timer)));
            if (n > 0) blurOn_ = true;
            if (blurOn_) blurIterations_ = n;
            *timer += FrameDelta();
            return;
        }
        blurOn_ = false;
        orn::CoroutineMgr::ClearTimeout(blurTimer_);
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
    const auto idx = std::clamp<std::int64_t>(static_cast<std::int64_t>(DeadCount) - 1, 0,
                                              static_cast<std::int64_t>(cds.size()) - 1);
    const float left = cds[static_cast<std::size_t>(idx)] - (MatchNow() - deadTime);
    if (left < 0) return;
    const float whole = std::floor(left);
    if (std::ceil(left) - left <= 0.25f && static_cast<std::int32_t>(whole) != lastRespawnLeft) {
        lastRespawnLeft = static_cast<std::int32_t>(whole);
        EmitOnBus(BattleRespawnTxtBlinkEvent(std::to_string(lastRespawnLeft)));
    }
}

void PlayerComp::HandleLocalRespawn(bool delayInput) {
    if (delayInput) {
        const float d = KVConfTable::Conf()->battle_conf.car_respwan_animation_duration;
        const int ms = static_cast<int>(std::ceil(static_cast<double>(d) * 1000.0));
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

void PlayerComp::Respawn(const ActorRespawn& respawnData) {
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
    UpdateInstructorRoot();
    PlayCue("afx_battle_tank_revival", true);
}

void PlayerComp::Respawn(bool setHpFull, bool playAudio) {
    isDead_ = false;
    if (setHpFull) SetHP(maxHp_, false);
    if (IsLocal()) HandleLocalRespawn(false);
    AddDynamicCollider();
    SetGoActive(true);
    UpdateInstructorRoot();
    if (playAudio) PlayCue("afx_battle_tank_revival", true);
}

void PlayerComp::SetInfo(const BattleActorStatus& info) {
    DeadCount = info.DeadCount;
    SetHP(info.HP, false);
    if (!isDead_ && !info.Alive) {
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
    if (!GetIsLocalPlayerEnemyByCamp(camp)) return true;
    BattleModel* m = Model();
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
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
    return std::all_of(players.begin(), players.end(), [](const PlayerComp* p) { return p && p->IsReady(); });
}

} // namespace skarn
