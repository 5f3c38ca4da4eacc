/*
 * Turns collisions and server events on a block into blinks and a timed destruction. OnStart
 * listens to the collider, OnResLoaded builds the material controls from the model, and Blink
 * plays each animator's curve through its control. Destruction undoes the collider setup before it
 * waits, and OnDestroy repeats that cleanup for blocks that go another way. The collision callback
 * and the routine hold weak references, since either may run after the component is gone.
 */
#include "game/battle/actors/DestructibleBarrierComp.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "game/data/GDSHelper.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
constexpr double DESTROY_SHOW_SECONDS = 3.0;
}

DestructibleBarrierComp::DestructibleBarrierComp(BattleMapElementData d) : MapElementComp(std::move(d)) {}
DestructibleBarrierComp::~DestructibleBarrierComp() = default;

void DestructibleBarrierComp::OnStart() {
    ClientPhxColliderComp* cc = AddStaticCollider();
    colliderComp = cc;
    // Without a collider there is no contact to listen for, but blinks from OnMapElementHit still
    // work.
    if (cc == nullptr || !cc->Collider) return;
    eng::Weak<DestructibleBarrierComp> self(this);
    enterSub_ = cc->Collider->OnCollideEnterEvent.Subscribe([self](ClientPhxCollider& other) {
        if (DestructibleBarrierComp* c = self.Get()) c->OnCollideEnter(other);
    });
    subscribed_ = cc->Collider;
}

// Called by both Destruction and OnDestroy. The weak pointer is reset after the first call, so the
// second does nothing, and a collider that is already gone is skipped.
void DestructibleBarrierComp::Unsubscribe() {
    if (auto c = subscribed_.lock()) c->OnCollideEnterEvent.Unsubscribe(enterSub_);
    subscribed_.reset();
    enterSub_ = 0;
}

void DestructibleBarrierComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    MapElementComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    auto* hp = go->GetComponentInChildren<DestructibleBarrierHangingPoint>(true);
    hangintPoint = hp;
    // A repeated load starts over: the controls of the earlier model are destroyed before the
    // lists are refilled, even if the new model has no hanging point.
    matFieldAnimators.clear();
    for (auto& c : matFieldControls) c->Destroy();
    matFieldControls.clear();
    if (hp == nullptr) return;
    if (eng::Transform* body = hp->NormalBody()) {
        for (MatFieldAnimator* a : body->sceneObject()->GetComponentsInChildren<MatFieldAnimator>(true))
            matFieldAnimators.emplace_back(a);
    }
    SetEftActive(false);
    // Each animator gets a control, even one without a renderer, because Blink pairs the two lists
    // by index.
    for (const auto& w : matFieldAnimators) {
        MatFieldAnimator* a = w.Get();
        MatFieldControlConfig conf;
        conf.field = a->Field;
        if (eng::Renderer* r = a->CachedRenderer()) conf.renderers.push_back(r);
        conf.bestBatching = true;
        matFieldControls.push_back(std::make_unique<BattleMaterialFieldControl>(std::move(conf)));
    }
}

// Effect and body are opposites: true shows the break effect and hides the normal body, false does
// the reverse.
void DestructibleBarrierComp::SetEftActive(bool v) {
    DestructibleBarrierHangingPoint* hp = hangintPoint.Get();
    if (hp == nullptr) return;
    if (eng::Transform* eft = hp->BreakEft()) {
        eft->sceneObject()->SetActive(v);
    } else {
        orn::Logger::LogMsg("no break eft");
    }
    if (eng::Transform* body = hp->NormalBody()) {
        body->sceneObject()->SetActive(!v);
    } else {
        orn::Logger::LogMsg("no normal body");
    }
}

void DestructibleBarrierComp::Blink() {
    for (std::size_t i = 0; i < matFieldControls.size() && i < matFieldAnimators.size(); ++i) {
        // An animator may have gone since the load; its control is then passed over and the other
        // pairs keep their places.
        if (MatFieldAnimator* a = matFieldAnimators[i].Get()) matFieldControls[i]->Blink(a->Curve);
    }
}

void DestructibleBarrierComp::OnCollideEnter(ClientPhxCollider& other) {
    // The mask must be equal, not merely contain the bit, so a collider with further mask bits
    // causes no blink.
    if (Go() != nullptr && hangintPoint.Get() != nullptr && other.Mask == ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN)
        Blink();
}

void DestructibleBarrierComp::OnMapElementHit() {
    if (hangintPoint.Get() != nullptr) Blink();
}

void DestructibleBarrierComp::OnMapElementChange(const MapElementChange& change) {
    // The type is compared as an optional, so an actor without a type does not match and is left
    // alone.
    if (change.HP > 0 || Owner() == nullptr || Owner()->Type() != std::optional<std::string>("map_element_destructible"))
        return;
    orn::CoroutineMgr::RunCo(Destruction(eng::Weak<DestructibleBarrierComp>(this)));
}

// Static, with the weak reference passed by value, so that the suspended routine does not depend
// on a raw this pointer.
eng::Routine DestructibleBarrierComp::Destruction(eng::Weak<DestructibleBarrierComp> self) {
    DestructibleBarrierComp* c = self.Get();
    if (c == nullptr) co_return;
    ++c->destructions_;
    const auto cues = GDSHelper::GetMapElementAFXParam(c->data.TileInfo ? c->data.TileInfo->TileConfId : "");
    if (const auto* d = dynamic_cast<const DestructibleBarrierAFX*>(cues.get())) {
        if (eng::SceneObject* go = c->Go()) battle_cues::PlayAt(d->afx_destroyed, go->transform()->position());
    }
    // Done before the wait, so the block stops taking part in collisions while its break effect
    // still plays.
    c->Unsubscribe();
    c->RemoveStaticCollider();
    c->SetEftActive(true);
    co_await eng::WaitSeconds(DESTROY_SHOW_SECONDS);
    // The pointer from before the wait may be dangling, so it is fetched again.
    c = self.Get();
    if (c == nullptr) co_return;
    c->SetEftActive(false);
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr) {
        // The id is copied so that the call does not rely on text owned by the actor being
        // removed, and c is not used after it.
        if (c->Owner() != nullptr) gm->SceneMgr().RemoveActor(std::string(c->Owner()->ID()));
    }
}

void DestructibleBarrierComp::OnDestroy() {
    for (auto& ctl : matFieldControls) ctl->Destroy();
    matFieldControls.clear();
    Unsubscribe();
    RemoveStaticCollider();
    MapElementComp::OnDestroy();
}

} // namespace skarn
