/*
 * Runs a turret's client side: its bullets, barrel angle, collider, grass flag and removal. Bullet
 * data is collected in a queue and becomes actors only when DoRespawnSkillActor is called. The
 * first change to ready registers the owner's box collider and subscribes to its contacts, which
 * feed the grass flag. Dead schedules the actor's removal, and OnDestroy cancels that and undoes
 * the registration.
 */
#include "game/battle/skills/MachineGunSummonComp.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/ClientPhxCollider.h"
#include "game/battle/actors/ClientPhxColliderComp.h"
#include "game/battle/actors/ClientPhxColliderWorld.h"
#include "game/battle/actors/ClientPhxCollisionMask.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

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
} // namespace

void MachineGunSummonComp::ChangeBarrelByServer(float x, float y) {
    serverBarrelDir_ = eng::Vector2{x, y};
    // With x as the first argument the angle is measured from the +y axis toward +x: (0, 1) gives
    // 0, (1, 0) gives 90 and (0, -1) gives 180. The factor is 180 / pi.
    barrelDegY_ = std::atan2(x, y) * 57.29578f;
}

void MachineGunSummonComp::ReceiveRespawnSkillActorData(std::shared_ptr<const SkillActorRespawnData> data) {
    if (data && data->IsUsable()) queued_.push_back(std::move(data));
}

void MachineGunSummonComp::DoRespawnSkillActor() {
    // The queue is emptied before the loop, so data received while bullets are being created waits
    // for the next call and can't disturb this walk.
    auto list = std::exchange(queued_, {});
    orn::GameMgr* gm = Gm();
    for (const auto& d : list) {
        // A record refused here is dropped for good, as it has already left the queue.
        if (!ActorFactory::RemoveStaleActor(d->Data.ActorId)) continue;
        if (auto bullet = ActorFactory::CreateSkillActor(d); bullet && gm != nullptr) {
            gm->SceneMgr().AddActor(std::move(bullet));
        }
    }
}

void MachineGunSummonComp::Dead() {
    if (dead_ || Owner() == nullptr) return;
    dead_ = true;
    // The id is copied because the callback runs later and looks the actor up by name instead of
    // holding a pointer to it.
    const std::string id = Owner()->ID();
    removal_ = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [id] {
        if (orn::GameMgr* gm = Gm()) gm->SceneMgr().RemoveActor(std::string_view(id));
    }));
}

void MachineGunSummonComp::SetReady(bool ready) {
    SkillSummonComp::SetReady(ready);
    if (!ready || registered_ || Owner() == nullptr) return;
    // Set before the lookups, so there is one attempt only: a collider or world missing at this
    // moment is not tried again. Going back to not ready leaves the registration in place.
    registered_ = true;
    auto* cc = Owner()->CompMgr().GetComp<ClientAABBPhxColliderComp>();
    ClientPhxColliderWorld* world = World();
    if (cc == nullptr || !cc->Collider || world == nullptr) return;
    collider_ = cc->Collider;
    colliderId_ = Owner()->ID();
    world->AddDynamicCollider(colliderId_, collider_);
    // The collider is shared and can outlive this component, so the handler holds the component
    // weakly.
    stayHandler_ = collider_->OnCollideStayEvent.Subscribe(
        [w = eng::Weak<MachineGunSummonComp>(this)](ClientPhxCollider& o) {
            if (auto* self = w.Get()) self->OnCollideStay(o);
        });
}

void MachineGunSummonComp::OnCollideStay(ClientPhxCollider& other) {
    eng::SceneObject* go = Go();
    // The shape test is also what makes the static_cast to the box type below valid.
    if (go == nullptr || other.Mask != ClientPhxCollisionMask::GRASS ||
        other.ColliderShape() != ClientPhxCollider::Shape::AABB) {
        return;
    }
    const eng::Vector3 p = go->transform()->position() + eng::Vector3(0, 0.1f, 0);
    // A contact is not enough: the point just above the turret's origin must lie inside the grass
    // box. The flag latches, so a later contact that fails the test leaves it true.
    if (static_cast<ClientAABBPhxCollider&>(other).Bounds.Contains(p)) inGrass_ = true;
}

void MachineGunSummonComp::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(removal_);
    queued_.clear();
    // collider_ is set only by a completed registration, so a turret that never became ready has
    // nothing to undo. The handler is unsubscribed even when the stage or its world is already
    // gone.
    if (collider_) {
        collider_->OnCollideStayEvent.Unsubscribe(stayHandler_);
        if (ClientPhxColliderWorld* world = World()) world->RemoveDynamicCollider(colliderId_);
        collider_.reset();
    }
    stayHandler_ = 0;
}

} // namespace skarn
