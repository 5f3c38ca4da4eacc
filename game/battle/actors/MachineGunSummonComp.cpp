/*
 * Runs a summoned turret from its respawn data to its removal. One component drives the animator
 * and turns clip events into flags; the other reads those flags to fade, aim, fire and die.
 * Loading the model builds the fade, flash and barrel controls, and becoming ready adds a collider
 * whose stay callback reports grass to the next Update. Server shots are queued by skill until
 * DoRespawnSkillActor plays them. Death waits for the clip flag or a timeout, and OnDestroy takes
 * back events, routines and the collider.
 */
#include "game/battle/actors/MachineGunSummonComp.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleFresnelControl.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/actors/MachineGunSummonParts.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/data/KVConfTable.h"
#include "game/data/params/AFXParams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
ClientPhxColliderWorld* World() {
    IBattleStage* s = BattleHelper::Stage();
    return s ? s->ColliderWorld() : nullptr;
}
// Null for a missing caster or for an effect parameter of another type; callers then fall back to
// defaults.
const machine_gun_summon* GunOf(const CasterPlayer* c) {
    return c ? dynamic_cast<const machine_gun_summon*>(c->CasterSkillEffectParam.get()) : nullptr;
}
} // namespace

// ---- animator driver ----

MachineGunSummonAnimatorComp::~MachineGunSummonAnimatorComp() = default;

eng::Animator* MachineGunSummonAnimatorComp::animator() const { return animator_.Get(); }

// The listeners are made once and kept as members because UnRegister must be given the same
// objects that were registered. The flag makes a repeated start harmless.
void MachineGunSummonAnimatorComp::OnStart() {
    if (registered_) return;
    registered_ = true;
    if (!atkEndListener_) {
        atkEndListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnAtkEnd");
        deadEndListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnDeadEnd");
        openedListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnOpened");
    }
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::MACHINE_GUN_SUMMON_ATK_END, atkEndListener_);
    d.Register(orn::AnimationEvents::MACHINE_GUN_SUMMON_DEAD_END, deadEndListener_);
    d.Register(orn::AnimationEvents::MACHINE_GUN_SUMMON_DEAD_OPENED, openedListener_);
}

void MachineGunSummonAnimatorComp::OnDestroy() {
    if (!registered_) return;
    registered_ = false;
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.UnRegister(orn::AnimationEvents::MACHINE_GUN_SUMMON_ATK_END, atkEndListener_);
    d.UnRegister(orn::AnimationEvents::MACHINE_GUN_SUMMON_DEAD_END, deadEndListener_);
    d.UnRegister(orn::AnimationEvents::MACHINE_GUN_SUMMON_DEAD_OPENED, openedListener_);
}

void MachineGunSummonAnimatorComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    // Held weakly, since the model can go before this component. A failed load leaves the field as
    // it was.
    if (go != nullptr) animator_ = eng::Weak<eng::Animator>(go->GetComponentInChildren<eng::Animator>(true));
}

void MachineGunSummonAnimatorComp::Open(bool v) {
    if (eng::Animator* a = animator()) a->SetBool("open", v);
}

// Raises Atking until OnAtkEnd lowers it. The blend is set before the trigger so that the attack
// starts with the right value.
void MachineGunSummonAnimatorComp::Atk(float blend) {
    Atking = true;
    if (eng::Animator* a = animator()) {
        a->SetFloat("atk_blend", blend);
        a->SetTrigger("atk");
    }
}

// Dieing is raised even without an animator, where no clip event can lower it; the turret's own
// Dead handles that case by removing the actor without waiting.
void MachineGunSummonAnimatorComp::Dead() {
    Dieing = true;
    if (eng::Animator* a = animator()) a->SetTrigger("dead");
}

// The dispatcher is shared, so a clip event from one turret can reach the listeners of another.
// Without this check one turret's finished clip would lower its neighbour's flags.
bool MachineGunSummonAnimatorComp::IsOwn(const eng::SceneObject* go) const {
    const eng::Animator* a = animator();
    return a != nullptr && go != nullptr && a->sceneObject() == go;
}

void MachineGunSummonAnimatorComp::OnAtkEnd(eng::SceneObject* go) {
    if (IsOwn(go)) Atking = false;
}
void MachineGunSummonAnimatorComp::OnDeadEnd(eng::SceneObject* go) {
    if (IsOwn(go)) Dieing = false;
}
// A latch: Open(false) does not lower it, so the barrel and the info display stay enabled once the
// opening clip has ended.
void MachineGunSummonAnimatorComp::OnOpened(eng::SceneObject* go) {
    if (IsOwn(go)) Opened = true;
}

// ---- turret ----

MachineGunSummonComp::MachineGunSummonComp(std::shared_ptr<const SkillSummonRespawnData> data)
    : SkillSummonComp(std::move(data)) {
    // `data` has already been moved into the base, so the member is read instead. A missing,
    // non-finite or non-positive maximum becomes 0.
    const machine_gun_summon* gun = RespawnData ? GunOf(&RespawnData->CasterPlayer) : nullptr;
    MAX_HP = gun && std::isfinite(gun->max_hp) && gun->max_hp > 0 ? gun->max_hp : 0.0f;
    SetHP(MAX_HP, false);
}

MachineGunSummonComp::~MachineGunSummonComp() = default;

MachineGunSummonLogicHangingPoint* MachineGunSummonComp::hangingPoint() const { return hangingPoint_.Get(); }

std::int32_t MachineGunSummonComp::CasterCamp() const {
    return RespawnData && RespawnData->CasterPlayer.CasterPlayerData ? RespawnData->CasterPlayer.CasterPlayerData->camp
                                                                      : 0;
}
// Without an animator component this is false, and so is Atking, so callers need no check of their
// own.
bool MachineGunSummonComp::Dieing() const { return animatorComp() && animatorComp()->Dieing; }
bool MachineGunSummonComp::Atking() const { return animatorComp() && animatorComp()->Atking; }
bool MachineGunSummonComp::IsLocalPlayerEnemy() const { return BattleHelper::GetIsLocalPlayerEnemyByCamp(CasterCamp()); }
bool MachineGunSummonComp::VisibleToLocalPlayerAlliances() const {
    eng::SceneObject* go = Go();
    return go != nullptr && BattleHelper::GetIsVisibleToLocalPlayerAlliances(*go->transform(), CasterCamp());
}

// Only the component is looked up here; its collider is fetched when the turret becomes ready.
void MachineGunSummonComp::OnStart() {
    if (Owner() != nullptr)
        clientColliderComp_ = eng::Weak<ClientPhxColliderComp>(Owner()->CompMgr().GetComp<ClientAABBPhxColliderComp>());
}

// Builds everything that needs the model. It can run again for a new model, which is why the
// earlier fade and flash controls are destroyed before being replaced.
void MachineGunSummonComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    SkillSummonComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    // SetReady raises this flag even when it finds no collider or world. Lowering it here lets a
    // later SetReady try again, while a collider already added is not added twice.
    hasAddCollider_ = hasAddCollider_ && collider_ != nullptr;
    if (Owner() != nullptr)
        animatorComp_ = eng::Weak<MachineGunSummonAnimatorComp>(Owner()->CompMgr().GetComp<MachineGunSummonAnimatorComp>());
    // Readiness that arrived before the model had nothing to show itself on, so its view is
    // applied again now.
    UpdateReadyView();
    hangingPoint_ = eng::Weak<MachineGunSummonLogicHangingPoint>(
        go->GetComponentInChildren<MachineGunSummonLogicHangingPoint>(true));
    MachineGunSummonLogicHangingPoint* hp = hangingPoint_.Get();
    // The hanging point, body and renderer may each be absent; the controls are then built without
    // a renderer.
    eng::Transform* body = hp ? hp->RendererBody.Get() : nullptr;
    eng::SkinnedMeshRenderer* renderer = body ? body->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>() : nullptr;

    TransparentControlConfig alpha;
    alpha.gradientLevels = BattleHelper::GrassFadeLevels();
    alpha.transparentField = "_alpha";
    eng::Weak<MachineGunSummonComp> self(this);
    // These checks hold the turret weakly and answer false once it is gone, so a control that
    // outlives it cannot reach a dead object.
    alpha.checkHide = [self] { return self.Get() && self.Get()->HP() > 0; };
    alpha.checkSemiShow = [self] { return self.Get() && self.Get()->HP() > 0; };
    // Unlike the other two checks, this one also passes at zero HP while the death clip plays;
    // otherwise the turret would vanish before the clip ended.
    alpha.checkShow = [self] { return self.Get() && (self.Get()->Dieing() || self.Get()->HP() > 0); };
    alpha.target = eng::Weak<eng::SceneObject>(go);
    if (renderer != nullptr) alpha.renderers.push_back(eng::Weak<eng::Renderer>(renderer));
    alpha.setShadow = true;
    if (alphaControl_) alphaControl_->Destroy();
    alphaControl_ = std::make_unique<BattleTransparentControl>(std::move(alpha));

    FresnelControlConfig fresnel;
    fresnel.blinkColor = eng::Color(1, 0, 0, 1);
    fresnel.fresnelColorField = "_fresnelColor";
    fresnel.fresnelValueField = "_fre";
    if (renderer != nullptr && renderer->material()) fresnel.mats.push_back(renderer->material());
    fresnel.minFresnel = 0;
    fresnel.maxFresnel = 1;
    fresnel.normalColor = eng::Color(0, 0, 0, 1);
    if (fresnelControl_) fresnelControl_->Destroy();
    fresnelControl_ = std::make_unique<BattleFresnelControl>(std::move(fresnel));

    BarrelControlConfig barrel;
    barrel.Check = false;
    barrel.RotTarget = eng::Weak<eng::Transform>(hp ? hp->MoveUp.Get() : nullptr);
    barrel.Root = eng::Weak<eng::Transform>(go->transform());
    barrel.LocalSpace = false;
    barrelControl_ = std::make_unique<BattleBarrelControl>(barrel);
    // The barrel stays still until Update sees the opening clip finished.
    barrelControl_->Enable = false;
    if (RespawnData) {
        const eng::Vector3 f = RespawnData->Data.ServerForward;
        // The second and third components are swapped between the server's frame and the engine's:
        // (0.6, 0.8, 0) becomes (0.6, 0, 0.8).
        barrelControl_->ChangeBarrel(eng::Vector3(f.x, f.z, f.y));
    }
    // A direction received before the model loaded was only stored. It is applied after the
    // respawn forward, so the newer value wins.
    if (serverBarrelDir_) barrelControl_->ChangeBarrelByServer(*serverBarrelDir_);

    alphaControl_->Config().delayHideDuration = 0;
    alphaControl_->Config().delaySemishowDuration = 0;
    alphaControl_->Show(false);
}

// Adds the collider to the world on the first ready state. The base's Ready() decides, not the
// argument.
void MachineGunSummonComp::SetReady(bool ready) {
    SkillSummonComp::SetReady(ready);
    if (!Ready() || hasAddCollider_ || Owner() == nullptr) return;
    // Raised before the checks below, so repeated calls do not search again; OnResLoaded lowers it
    // if nothing was added.
    hasAddCollider_ = true;
    ClientPhxColliderComp* cc = clientColliderComp_.Get();
    ClientPhxColliderWorld* world = World();
    if (cc == nullptr || !cc->Collider || world == nullptr) return;
    collider_ = cc->Collider;
    // The id is kept so that OnDestroy can remove this very entry without asking the owner.
    colliderId_ = Owner()->ID();
    world->AddDynamicCollider(colliderId_, collider_);
    // The callback holds the turret weakly because the collider is shared and may live longer.
    stayHandler_ = collider_->OnCollideStayEvent.Subscribe([self = eng::Weak<MachineGunSummonComp>(this)](
                                                                ClientPhxCollider& o) {
        if (auto* s = self.Get()) s->OnCollideStay(o);
    });
}

// The animator follows readiness in both directions, while the landing cue needs readiness, a
// model and respawn data. Each call that meets those conditions plays the cue again.
void MachineGunSummonComp::UpdateReadyView() {
    if (auto* a = animatorComp()) a->Open(Ready());
    if (!Ready() || Go() == nullptr || !RespawnData) return;
    const auto* afx = dynamic_cast<const MachineGunSummonAFX*>(RespawnData->CasterPlayer.CasterSkillAFXParam.get());
    if (afx != nullptr && !afx->afx_landing.name.empty())
        battle_cues::PlayAt(afx->afx_landing, Go()->transform()->position());
}

// Touching a grass box is not enough: the turret's own position has to lie inside it. Only true is
// ever written here, so several boxes in one frame cannot cancel each other.
void MachineGunSummonComp::OnCollideStay(ClientPhxCollider& other) {
    eng::SceneObject* go = Go();
    if (go == nullptr || other.Mask != ClientPhxCollisionMask::GRASS ||
        other.ColliderShape() != ClientPhxCollider::Shape::AABB) {
        return;
    }
    // The point is lifted by 0.1 so that a turret level with the floor of the box is tested inside
    // it and not on its edge.
    const eng::Vector3 p = go->transform()->position() + eng::Vector3(0, 0.1f, 0);
    if (static_cast<ClientAABBPhxCollider&>(other).Bounds.Contains(p)) stayingGrass_ = true;
}

// Chooses the turret's visibility for this frame from the grass reports since the last one, after
// letting the info display and the barrel react to the opening clip.
void MachineGunSummonComp::Update() {
    if (!Active() || Go() == nullptr) return;
    MachineGunSummonAnimatorComp* anim = animatorComp();
    const bool opened = anim != nullptr && anim->Opened;
    // The info event goes out once, when the opening clip has ended, whether or not a collider was
    // added.
    if (opened && !hasAddInfoUI_) {
        hasAddInfoUI_ = true;
        if (Owner() != nullptr) battle_cues::Emit(AddSkillSummonInfoEvent(Owner()->ID()));
    }
    if (barrelControl_) {
        if (!barrelControl_->Enable && opened) barrelControl_->Enable = true;
        barrelControl_->Update();
    }
    // Without a collider no grass can be reported, so the fade keeps the state it was given on
    // loading.
    if (!hasAddCollider_ || !alphaControl_) return;
    auto& cfg = alphaControl_->Config();
    // In the open the turret is shown to both sides, and old delays are cleared so that none
    // carries over from an earlier stay in grass.
    if (!stayingGrass_) {
        if (anim) anim->Open(true);
        cfg.delayHideDuration = 0;
        cfg.delaySemishowDuration = 0;
        alphaControl_->Show(false);
    } else if (IsLocalPlayerEnemy()) {
        // An enemy turret in grass shows only while it is hit, attacks, dies or is seen by the
        // local side.
        if (Damaging || Atking() || Dieing() || VisibleToLocalPlayerAlliances()) {
            if (anim) anim->Open(true);
            // The delay serves the Hide of a later frame, not this Show: after a hit or an attack
            // the turret lingers before it fades, while one that was merely seen fades without
            // delay.
            cfg.delayHideDuration = Damaging || Atking() ? BattleHelper::GrassHiddenStart() : 0.0f;
            alphaControl_->Show(true);
        } else {
            alphaControl_->Hide();
        }
    } else {
        // On the local side a quiet turret in grass is half transparent instead of hidden, so its
        // players can still find it.
        if (!Damaging && !Atking() && !Dieing()) {
            alphaControl_->SemiTransparentShow();
        } else if (Damaging || Atking()) {
            // As with the enemy's hiding, this delays the later return to half transparency once
            // the hit or attack is over.
            cfg.delaySemishowDuration = BattleHelper::GrassHiddenStart();
            alphaControl_->Show(true);
        } else {
            cfg.delaySemishowDuration = 0;
            alphaControl_->Show(true);
        }
    }
    // The mark lasts for one update. Unless a stay callback sets it again, the next frame treats
    // the turret as standing in the open.
    stayingGrass_ = false;
}

void MachineGunSummonComp::ChangeBarrelByServer(float x, float y) {
    // Stored even when a control exists, so that a control built by a later load starts from the
    // latest direction.
    serverBarrelDir_ = eng::Vector2{x, y};
    if (barrelControl_) barrelControl_->ChangeBarrelByServer(x, y);
}

// Queues usable shots by skill id in order of arrival. Nothing is played until DoRespawnSkillActor
// runs.
void MachineGunSummonComp::ReceiveRespawnSkillActorData(std::shared_ptr<const SkillActorRespawnData> data) {
    if (!data || !data->IsUsable()) return;
    const std::int32_t skill = data->Data.SkillId;
    auto it = respawnSkillActorDataDic_.find(skill);
    if (it == respawnSkillActorDataDic_.end()) {
        respawnSkillActorDataDic_.insert_or_assign(skill, std::vector<std::shared_ptr<const SkillActorRespawnData>>{});
        it = respawnSkillActorDataDic_.find(skill);
    }
    it->second.push_back(std::move(data));
}

void MachineGunSummonComp::PlayRespawnSkillActorAnim(const SkillActorRespawnData& s) {
    float blend = 1;
    const machine_gun_summon* gun = RespawnData ? GunOf(&RespawnData->CasterPlayer) : nullptr;
    // The blend picks the barrel: a gun firing by turn uses 0 for index 0 and 0.5 for any other
    // index. The default of 1 is for guns not firing by turn and for missing parameters.
    if (gun != nullptr && gun->fire_by_turn) blend = s.Data.CastOffsetIndex != 0 ? 0.5f : 0.0f;
    if (auto* a = animatorComp()) {
        a->Atk(blend);
        a->Open(true);
    }
    if (alphaControl_) alphaControl_->Show(true);
}

// Plays the queued shots: for each skill one animation and its muzzle flashes, then a bullet for
// each queued entry.
void MachineGunSummonComp::DoRespawnSkillActor() {
    // The queue is taken out first, so a shot that arrives while these are played waits for the
    // next call and cannot disturb the loop.
    auto dic = std::exchange(respawnSkillActorDataDic_, {});
    orn::GameMgr* gm = Gm();
    const CasterPlayer* caster = RespawnData ? &RespawnData->CasterPlayer : nullptr;
    const std::string colour = BattleHelper::GetColorByCamp(CasterCamp());
    const auto* sfx = caster ? dynamic_cast<const MachineGunSummonSFX*>(caster->CasterSkillSFXParam.get()) : nullptr;
    const auto* afx = caster ? dynamic_cast<const MachineGunSummonAFX*>(caster->CasterSkillAFXParam.get()) : nullptr;
    const machine_gun_summon* gun = GunOf(caster);
    const std::string muzzle = sfx && !sfx->sfx_muzzle.empty() ? BattleHelper::FormatResName(sfx->sfx_muzzle, colour)
                                                               : std::string();
    const orn::AFXControlParam cue = afx ? afx->afx_muzzle : orn::AFXControlParam{};
    // The server's index in 64 bits, as the tank's own cast takes it: the other barrel of any index is
    // 1 - index without wrapping, and only 0 and 1 name a barrel.
    auto flash = [&](std::int64_t index) {
        MachineGunSummonLogicHangingPoint* hp = hangingPoint();
        // Other indices are dropped here, before the narrowing cast below.
        if (index != 0 && index != 1) return;
        eng::Transform* fp = hp ? hp->GetFireTransform(static_cast<std::int32_t>(index)) : nullptr;
        if (fp == nullptr) return;
        // The effect needs the scene manager and a resource name, but the cue below depends on
        // neither.
        if (gm != nullptr && !muzzle.empty())
            if (auto fx = ActorFactory::CreateCommonSfx(fp, fp, muzzle, true, nullptr))
                gm->SceneMgr().AddActor(std::move(fx));
        if (!cue.name.empty()) battle_cues::PlayOn(cue, fp->sceneObject(), false);
    };
    for (auto& [skill, list] : dic) {
        (void)skill;
        if (list.empty()) continue;
        // The first entry stands for the whole volley. Three entries of one skill give one
        // animation, at most two flashes and up to three bullets.
        const SkillActorRespawnData& s = *list.front();
        PlayRespawnSkillActorAnim(s);
        const std::int64_t index = s.Data.CastOffsetIndex;
        flash(index);
        // A gun that does not fire by turn flashes both barrels: index 0 adds 1 and index 1 adds
        // 0. An index of 7 would give -6, which the range check rejects.
        if (gun == nullptr || !gun->fire_by_turn) flash(1 - index);
        for (const auto& d : list) {
            // A bullet is created only if its actor id could be freed; a refusal skips that bullet
            // and the rest go on.
            if (!ActorFactory::RemoveStaleActor(d->Data.ActorId)) continue;
            if (auto bullet = ActorFactory::CreateSkillActor(d); bullet && gm != nullptr)
                gm->SceneMgr().AddActor(std::move(bullet));
        }
    }
}

// Takes the server's new HP, with a non-finite value counted as 0. A drop such as 80 to 65 marks
// the turret as being damaged, while a rise clears the mark.
void MachineGunSummonComp::OnSkillSummonChange(float hp, std::int32_t attackerId) {
    SkillSummonComp::OnSkillSummonChange(hp, attackerId);
    if (!std::isfinite(hp)) hp = 0;
    // The comparison needs the old HP and so must come before SetHP.
    Damaging = hp < HP();
    SetHP(hp, Damaging);
    if (Damaging && fresnelControl_) {
        // The end of the blink lowers Damaging, so the flash also sets how long a hit keeps the
        // turret revealed in grass.
        fresnelControl_->Blink(BLINK_TIME, [self = eng::Weak<MachineGunSummonComp>(this)] {
            if (auto* s = self.Get()) s->Damaging = false;
        });
    }
}

// Starts the death once; repeated calls do nothing. The turret stays in the scene until its clip
// ends, but its info display goes at once.
void MachineGunSummonComp::Dead() {
    if (dead_ || Owner() == nullptr) return;
    dead_ = true;
    if (alphaControl_) {
        alphaControl_->Config().delayHideDuration = 0;
        alphaControl_->Config().delaySemishowDuration = 0;
        alphaControl_->Show(false);
    }
    SetHP(0, false);
    MachineGunSummonAnimatorComp* anim = animatorComp();
    if (anim != nullptr) anim->Dead();
    // The turret may remain for the length of the clip, so the display is not left for OnDestroy
    // to remove.
    CheckAndRemoveInfoUI();
    // Without an animator no clip can end the death: the actor leaves at the end of this frame, outside
    // the handler that called.
    if (anim == nullptr || anim->animator() == nullptr) {
        removal_ = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] { RemoveSelf(); }));
        return;
    }
    deadRoutine_ = orn::CoroutineMgr::RunCo(DoDead(eng::Weak<MachineGunSummonComp>(this)));
}

// The coroutine can outlive the turret, so it holds a weak reference and looks it up again after
// each wait.
eng::Routine MachineGunSummonComp::DoDead(eng::Weak<MachineGunSummonComp> self) {
    float waited = 0;
    for (;;) {
        co_await eng::NextFrame();
        MachineGunSummonComp* c = self.Get();
        if (c == nullptr) co_return;
        waited += eng::Time::deltaTime();
        // The end event may never arrive, for example when the clip is interrupted; the limit
        // keeps a dead turret from staying in the scene forever.
        const bool timedOut = waited >= DEAD_CLIP_TIMEOUT;
        if (c->Dieing() && !timedOut) continue;
        if (c->Dieing() && c->Owner() != nullptr)
            orn::Logger::LogWarning("turret death clip timed out:{0}", c->Owner()->ID());
        // Cleared before removal because that can lead to OnDestroy, which would otherwise stop
        // the very routine that is running.
        c->deadRoutine_ = {};
        c->RemoveSelf();
        co_return;
    }
}

void MachineGunSummonComp::RemoveSelf() {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr || Owner() == nullptr) return;
    // The id is copied because removing the actor may destroy the owner while the view is still in
    // use.
    const std::string id = Owner()->ID();
    gm->SceneMgr().RemoveActor(std::string_view(id));
}

// Reached from both Dead and OnDestroy, and the flag keeps it to one event. It does not ask
// whether the display was ever added, so listeners must accept an unknown id.
void MachineGunSummonComp::CheckAndRemoveInfoUI() {
    if (hasRemoveInfoUI_ || Owner() == nullptr) return;
    hasRemoveInfoUI_ = true;
    battle_cues::Emit(RemoveSkillSummonInfoEvent(Owner()->ID()));
}

void MachineGunSummonComp::OnDestroy() {
    // Sent before the base teardown, while the owner can still be asked for its id.
    CheckAndRemoveInfoUI();
    SkillSummonComp::OnDestroy();
    // A pending death routine and a pending end-of-frame removal are both cancelled, since the
    // actor is already going.
    if (deadRoutine_) orn::CoroutineMgr::StopCo(std::exchange(deadRoutine_, {}));
    orn::CoroutineMgr::ClearTimeout(removal_);
    if (alphaControl_) alphaControl_->Destroy();
    alphaControl_.reset();
    if (fresnelControl_) fresnelControl_->Destroy();
    fresnelControl_.reset();
    if (barrelControl_) barrelControl_->Destroy();
    barrelControl_.reset();
    respawnSkillActorDataDic_.clear();
    if (collider_) {
        // The shared collider is still held here, so it can be unsubscribed even if its component
        // has gone. The world may already be gone, in which case there is no entry to remove.
        collider_->OnCollideStayEvent.Unsubscribe(stayHandler_);
        if (ClientPhxColliderWorld* world = World()) world->RemoveDynamicCollider(colliderId_);
        collider_.reset();
    }
    stayHandler_ = 0;
}

} // namespace skarn
