/*
 * Drives the client look and collider registration of thrown balls, novas, trace mines and explode
 * traps. Colliders go through SkillColliderLink, which remembers what it registered so that the
 * same collider is taken out on destruction. Object-bound setup waits for OnResLoaded, and the
 * mine and the trap then apply their ready state again, since it may have been set before there
 * was an object to show it on. Balls and novas share a landing check that ends their particles and
 * trails once.
 */
#include "game/battle/skills/SkillActorComps.h"

#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/TrailRenderHelper.h"
#include "game/battle/skills/TrapLogicHangingPoint.h"
#include "game/data/params/AFXParams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {

namespace {
ClientPhxColliderWorld* World() {
    IBattleStage* s = BattleHelper::Stage();
    return s ? s->ColliderWorld() : nullptr;
}
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
// Null both when there is no respawn data and when the caster's parameters are of another skill's
// type, so callers need one test only.
template <class A> const A* Afx(const SkillSummonComp& c) {
    return c.RespawnData ? dynamic_cast<const A*>(c.RespawnData->CasterPlayer.CasterSkillAFXParam.get()) : nullptr;
}
} // namespace

void BallLanding::Check(const orn::ActorComp& comp, float radius) {
    eng::SceneObject* go = comp.Go();
    if (hasStopParticles || !comp.Active() || go == nullptr) return;
    const float y = go->transform()->position().y;
    const float scale = std::max(std::fabs(radius), std::fabs(y));
    // The tolerance grows with the larger of the two values. For radius 0.5 and height 0.5000004
    // the gap of 0.0000004 is within 0.0000005 and counts as landed; a height of 0.51 does not.
    // When both are 0 the gap equals the tolerance and also counts.
    if (std::fabs(radius - y) > 1e-6f * scale) return;
    hasStopParticles = true;
    orn::ParticleSystemHelper::StopParticlesInChildren(go);
    TrailRenderHelper::ClearTrailRender(go);
}

void SlingBallComp::Update() {
    // The radius comes from the physics body; without a body or its collider the ball never runs
    // the landing check.
    std::shared_ptr<phxCollider> c = Body ? Body->Collider() : nullptr;
    if (c) landing_.Check(*this, c->Radius());
}

void SlingBallComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    SkillComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    StartScaleTweener(eng::Vector3(0.5f, 0.5f, 0.5f), eng::Vector3(1, 1, 1), 0.6f);
}

void SlingBallComp::CheckAndDisableTweener(eng::TweenScale* t) {
    if (t != nullptr && t->enabled()) t->SetEnabled(false);
}

void SlingBallComp::StartScaleTweener(eng::Vector3 from, eng::Vector3 to, float duration) {
    // A tween still running from an earlier call is halted before its range is changed.
    CheckAndDisableTweener(scaleTweener_.Get());
    eng::SceneObject* go = Go();
    if (scaleTweener_.Get() == nullptr) {
        if (go == nullptr) return;
        // An existing tween on the object is reused, so a pooled object that comes back doesn't
        // gather a second one.
        eng::TweenScale* found = go->GetComponent<eng::TweenScale>();
        scaleTweener_ = eng::Weak<eng::TweenScale>(found ? found : go->AddComponent<eng::TweenScale>());
    }
    eng::TweenScale* t = scaleTweener_.Get();
    t->from = from;
    t->to = to;
    t->duration = duration;
    t->ResetToBeginning();
    // The callback captures only a weak tween and calls a static function, so it touches neither
    // this component nor a tween destroyed in the meantime.
    t->SetOnFinished([w = eng::Weak<eng::TweenScale>(t)] { CheckAndDisableTweener(w.Get()); });
    t->SetEnabled(true);
    t->PlayForward();
}

// ---- trace mine ----

void TraceMineComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    SkillSummonComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    animator_ = eng::Weak<eng::Animator>(go->GetComponentInChildren<eng::Animator>(true));
    // An earlier ready change found no animator to set, so the current state is applied now that
    // the object is here.
    UpdateReadyView();
}

// Losing readiness only clears "moving"; the running sound is stopped by name in OnDestroy.
void TraceMineComp::UpdateReadyView() {
    if (eng::Animator* a = animator_.Get()) a->SetBool("moving", Ready());
    const auto* afx = Afx<TraceMineAFX>(*this);
    if (Ready() && afx != nullptr && !afx->afx_running.name.empty() && Go() != nullptr)
        battle_cues::PlayOn(afx->afx_running, Go(), true);
}

void TraceMineComp::OnDestroy() {
    // Done before the base teardown, because the cue is found through RespawnData and stopped on
    // the component's object.
    if (const auto* afx = Afx<TraceMineAFX>(*this); afx != nullptr && !afx->afx_running.name.empty())
        battle_cues::StopOn(afx->afx_running.name, Go());
    link_.Remove(*this);
    SkillSummonComp::OnDestroy();
}

// ---- explode trap ----

ExplodeTrapComp::ExplodeTrapComp(std::shared_ptr<const SkillSummonRespawnData> data)
    : SkillSummonComp(std::move(data)) {}
// Defined here because the header only forward-declares BattleTransparentControl, and unique_ptr
// needs the complete type to delete it.
ExplodeTrapComp::~ExplodeTrapComp() = default;

void ExplodeTrapComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    SkillSummonComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    animator_ = eng::Weak<eng::Animator>(go->GetComponentInChildren<eng::Animator>(true));
    auto* hp = go->GetComponentInChildren<TrapLogicHangingPoint>(true);
    // The hanging point, its transform and the renderer may each be missing; the control is then
    // built with an empty renderer list.
    eng::Transform* rt = hp ? hp->trapRendererT.Get() : nullptr;
    auto* renderer = rt ? rt->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>() : nullptr;
    TransparentControlConfig cfg;
    cfg.gradientLevels = 30;
    cfg.transparentField = "_alpha";
    cfg.target = eng::Weak<eng::SceneObject>(go);
    if (renderer != nullptr) cfg.renderers.push_back(eng::Weak<eng::Renderer>(renderer));
    cfg.setShadow = true;
    // The object can arrive more than once, so the control of the previous one is ended before it
    // is replaced.
    if (alphaControl_) alphaControl_->Destroy();
    alphaControl_ = std::make_unique<BattleTransparentControl>(std::move(cfg));
    UpdateReadyView();
}

void ExplodeTrapComp::UpdateReadyView() {
    if (eng::Animator* a = animator_.Get()) a->SetBool("open", Ready());
    if (alphaControl_) {
        if (!Ready()) {
            alphaControl_->Show(true);
        } else {
            // Missing caster data falls to the hidden branch, as for an enemy trap: the trap is
            // half visible only when the caster is known and not an enemy of the local player.
            const auto& caster = RespawnData ? RespawnData->CasterPlayer.CasterPlayerData : nullptr;
            if (caster && !BattleHelper::GetIsLocalPlayerEnemyByCamp(caster->camp)) {
                alphaControl_->SemiTransparentShow();
            } else {
                alphaControl_->Hide();
            }
        }
    }
    const auto* afx = Afx<ExplodeTrapAFX>(*this);
    if (Ready() && Go() != nullptr && afx != nullptr && !afx->afx_landing.name.empty())
        battle_cues::PlayAt(afx->afx_landing, Go()->transform()->position());
}

// Overrides the camp rule for everyone; the next UpdateReadyView or a dismissal sets the
// visibility anew.
void ExplodeTrapComp::OnSkillSummonWarnning() {
    if (alphaControl_) alphaControl_->Show(true);
    if (eng::Animator* a = animator_.Get()) a->SetBool("open", true);
}

void ExplodeTrapComp::OnSkillSummonDismiss() {
    // The trigger is sent only while the object is active in the scene; hiding and the delayed
    // removal go ahead either way.
    if (eng::Animator* a = animator_.Get(); a != nullptr && a->sceneObject()->activeInHierarchy())
        a->SetTrigger("close");
    if (alphaControl_) alphaControl_->Hide();
    if (Owner() == nullptr) return;
    // Looked up by id when due: a trap destroyed meanwhile is not removed twice.
    const std::string id = Owner()->ID();
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [id] {
        if (orn::GameMgr* gm = Gm(); gm != nullptr && gm->SceneMgr().GetActor(std::string_view(id)) != nullptr)
            gm->SceneMgr().RemoveActor(std::string_view(id));
    }), REMOVE_DELAY_MS);
}

void ExplodeTrapComp::OnDestroy() {
    SkillSummonComp::OnDestroy();
    if (alphaControl_) alphaControl_->Destroy();
    // Left null, so a ready change or warning that still comes in skips the control.
    alphaControl_.reset();
}

void SkillColliderLink::Add(orn::ActorComp& comp) {
    orn::Actor* owner = comp.Owner();
    ClientPhxColliderWorld* world = World();
    auto* cc = owner ? owner->CompMgr().GetComp<ClientPhxColliderComp>() : nullptr;
    if (world == nullptr || cc == nullptr || !cc->Collider) return;
    // Set only after all checks have passed, so a non-null collider_ means "registered", which
    // Remove relies on. The id is copied too, so removal doesn't need the owner.
    collider_ = cc->Collider;
    id_ = owner->ID();
    world->AddDynamicCollider(id_, collider_);
}

void SkillColliderLink::Remove(orn::ActorComp& comp) {
    (void)comp;
    if (!collider_) return;
    ClientPhxColliderWorld* world = World();
    // The world applies removals before additions: a newer actor that took over the id keeps its collider,
    // and this one's addition, when it still waits, is taken back.
    if (world != nullptr) world->RemoveDynamicCollider(id_, collider_.get());
    // Dropped even without a world, which makes a second Remove do nothing.
    collider_.reset();
}

void NovaComp::OnStart() {
    // The base registers the collider, and link_.Collider() is null until it has, so subscribing
    // first would find nothing.
    ServerSynSkillComp::OnStart();
    if (ClientPhxCollider* c = link_.Collider()) {
        // The handler does nothing; its non-zero id is what Listening() reports and what OnDestroy
        // needs to unsubscribe.
        enterHandler_ = c->OnCollideEnterEvent.Subscribe([](ClientPhxCollider&) {});
    }
}

void NovaComp::OnDestroy() {
    // Must precede the base call, which removes the link and clears its collider; after that there
    // would be nothing left to unsubscribe from.
    if (ClientPhxCollider* c = link_.Collider(); c != nullptr && enterHandler_ != 0) {
        c->OnCollideEnterEvent.Unsubscribe(enterHandler_);
    }
    enterHandler_ = 0;
    ServerSynSkillComp::OnDestroy();
}

} // namespace skarn
