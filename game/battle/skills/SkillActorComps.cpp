#include "game/battle/skills/SkillActorComps.h"

#include "framework/core/scene/Actor.h"
#include "game/battle/actors/ClientPhxCollider.h"
#include "game/battle/actors/ClientPhxColliderComp.h"
#include "game/battle/actors/ClientPhxColliderWorld.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"

namespace skarn {

namespace {
ClientPhxColliderWorld* World() {
    IBattleStage* s = BattleHelper::Stage();
    return s ? s->ColliderWorld() : nullptr;
}
} // namespace

void SkillColliderLink::Add(orn::ActorComp& comp) {
    orn::Actor* owner = comp.Owner();
    ClientPhxColliderWorld* world = World();
    auto* cc = owner ? owner->CompMgr().GetComp<ClientPhxColliderComp>() : nullptr;
    if (world == nullptr || cc == nullptr || !cc->Collider) return;
    collider_ = cc->Collider;
    id_ = owner->ID();
    world->AddDynamicCollider(id_, collider_);
}

void SkillColliderLink::Remove(orn::ActorComp& comp) {
    (void)comp;
    if (!collider_) return;
    ClientPhxColliderWorld* world = World();
    // The world applies removals before additions: a newer actor that took over the id keeps its collider.
    if (world != nullptr) world->RemoveDynamicCollider(id_);
    collider_.reset();
}

void NovaComp::OnStart() {
    ServerSynSkillComp::OnStart();
    if (ClientPhxCollider* c = link_.Collider()) {
        enterHandler_ = c->OnCollideEnterEvent.Subscribe([](ClientPhxCollider&) {});
    }
}

void NovaComp::OnDestroy() {
    if (ClientPhxCollider* c = link_.Collider(); c != nullptr && enterHandler_ != 0) {
        c->OnCollideEnterEvent.Unsubscribe(enterHandler_);
    }
    enterHandler_ = 0;
    ServerSynSkillComp::OnDestroy();
}

} // namespace skarn
