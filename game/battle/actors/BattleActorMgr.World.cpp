// The actor manager's map elements, ball and gems: their loading and their events.
#include "game/battle/actors/BattleActorMgr.h"

#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BattleActorMgrLookups.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/GemRespawnerComp.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

using actors_detail::FindActor;
using actors_detail::Gm;
using orn::Logger;

namespace {

// Accepts a null actor, so a lookup by id can be passed straight in and one null test covers both
// a missing actor and a missing component.
template <typename C> C* CompOf(orn::Actor* a) {
    return a != nullptr ? a->CompMgr().GetComp<C>() : nullptr;
}

// Server (x, plane, height) to scene (x, height, plane).
eng::Vector3 ScenePos(std::int32_t code) {
    // An unpacked (3, 7, 1) becomes (3, 1, 7): the last server value is the height, which the
    // scene keeps in y.
    return orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslate3D(code));
}
eng::Vector3 SceneDir(std::int32_t code) {
    return orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslateForward3D(code));
}

} // namespace

void BattleActorMgr::LoadMapElement(const BattleMapElementData& data) {
    auto list = ActorFactory::CreateMapElementActors(data);
    orn::GameMgr* gm = Gm();
    if (!list || gm == nullptr) return; // no actors for this element: nothing to wait for
    // One element may yield several actors. Each is moved into the scene manager, which owns it
    // from then on; empty entries are skipped.
    for (auto& actor : *list)
        if (actor) gm->SceneMgr().AddActor(std::move(actor));
}

void BattleActorMgr::LoadBall(const BattleBallData& data) {
    if (orn::GameMgr* gm = Gm()) gm->SceneMgr().AddActor(ActorFactory::CreateBallComp(data));
}

// Looks the ball up by id on each call instead of keeping a pointer, so a removed ball gives null
// and not a stale address. Null also means a map without a ball.
orn::Actor* BattleActorMgr::Ball() const {
    const BattleModel* model = BattleHelper::Model();
    if (model == nullptr || !model->MapData || !model->MapData->ballData) return nullptr;
    return FindActor(model->MapData->ballData->ActorId);
}

// Applies a batch of changes. An entry whose actor or component is missing is logged and skipped,
// so the rest of the batch still takes effect.
void BattleActorMgr::OnMapElementChange(const orn::Event& e) {
    const auto* c = dynamic_cast<const MapElementChangeEvent*>(&e);
    if (c == nullptr) return;
    for (const MapElementChange& change : c->ChangeDatas) {
        orn::Actor* a = FindActor(change.ActorId);
        if (a == nullptr) {
            Logger::LogError("no actor for me change!");
            continue;
        }
        auto* comp = CompOf<MapElementComp>(a);
        if (comp == nullptr) {
            Logger::LogError("no me actor comp for me change!");
            continue;
        }
        // A virtual call: for a BaseComp it runs the damage text, hit-point event and fall logic.
        comp->OnMapElementChange(change);
    }
}

void BattleActorMgr::OnBarrierHit(const orn::Event& e) {
    const auto* b = dynamic_cast<const BarrierHitEvent*>(&e);
    if (b == nullptr) return;
    for (const auto& hit : b->Hits) {
        // The list may hold empty records, which carry no barrier id to look up.
        if (!hit) continue;
        const std::int32_t id = hit->barrierid();
        orn::Actor* a = FindActor(id);
        if (a == nullptr) {
            Logger::LogError("no barrier:{0}", id);
            continue;
        }
        auto* comp = CompOf<MapElementComp>(a);
        if (comp == nullptr) {
            Logger::LogError("no map element comp:{0}", id);
            continue;
        }
        comp->OnMapElementHit();
    }
}

void BattleActorMgr::OnBallRespawn(const orn::Event& e) {
    const auto* r = dynamic_cast<const BallRespawnEvent*>(&e);
    // Without a ball in play the event is dropped silently; the same holds for the throw and goal
    // handlers below.
    if (auto* ball = CompOf<BallComp>(Ball()); ball != nullptr && r != nullptr) ball->OnRespawn(*r);
}

void BattleActorMgr::OnActorThrowBall(const orn::Event& e) {
    const auto* t = dynamic_cast<const ActorThrowBallEvent*>(&e);
    if (auto* ball = CompOf<BallComp>(Ball()); ball != nullptr && t != nullptr) ball->OnThrowed(*t);
}

void BattleActorMgr::OnActorCatchBall(const orn::Event& e) {
    const BattleModel* model = BattleHelper::Model();
    // A ball found here proves that the model, its MapData and its ballData exist, since Ball()
    // returns null without them. That is why the model is dereferenced below with no test of its
    // own.
    auto* ball = CompOf<BallComp>(Ball());
    if (dynamic_cast<const ActorCatchBallEvent*>(&e) == nullptr || ball == nullptr) return;
    // The catcher is set on the model before the event is emitted.
    if (auto* p = CompOf<PlayerComp>(FindActor(model->MapData->ballData->CatcherId))) p->OnCatchBall();
    ball->OnCatched();
}

void BattleActorMgr::OnActorDropBall(const orn::Event& e) {
    const auto* d = dynamic_cast<const ActorDropBallEvent*>(&e);
    auto* ball = CompOf<BallComp>(Ball());
    if (d == nullptr || ball == nullptr) return;
    // The dropper comes from the event, whereas the catch handler reads the catcher from the
    // model. A dropper that can't be found does not keep the ball from dropping.
    if (auto* p = CompOf<PlayerComp>(FindActor(d->DroperId))) p->OnDropBall();
    ball->OnDroped(*d);
}

void BattleActorMgr::OnBallGoal(const orn::Event& e) {
    const auto* g = dynamic_cast<const BallGoalEvent*>(&e);
    if (auto* ball = CompOf<BallComp>(Ball()); ball != nullptr && g != nullptr) ball->OnGoal(g);
}

void BattleActorMgr::OnGemRespawn(const orn::Event& e) {
    const auto* r = dynamic_cast<const GemRespawnEvent*>(&e);
    orn::GameMgr* gm = Gm();
    if (r == nullptr || !r->Mes || gm == nullptr) return;
    // Called once per event, however many gems it brings: three entries give one call here and
    // three new gems below. A missing respawner does not stop the gems.
    if (auto* respawner = CompOf<GemRespawnerComp>(FindActor(r->RespawnerId))) respawner->OnRespawnGem();
    for (const auto& entry : r->Mes->respawns()) {
        BattleGemData data;
        data.Deserialize(entry);
        // A gem id still registered (a picked gem not yet gone) would make the scene refuse the new gem; one
        // that names a tank is refused.
        if (!ActorFactory::RemoveStaleActor(std::string_view(data.ActorId))) continue;
        // Reached only once the id is free in the scene. The gem is also given the id of the
        // respawner it came from.
        gm->SceneMgr().AddActor(ActorFactory::CreateGemComp(data, r->RespawnerId));
    }
}

void BattleActorMgr::OnGemMove(const orn::Event& e) {
    const auto* m = dynamic_cast<const GemMoveEvent*>(&e);
    if (m == nullptr || !m->Mes) return;
    const std::int32_t id = m->Mes->gemid();
    orn::Actor* a = FindActor(id);
    if (a == nullptr) {
        Logger::LogError("no gem actor:{0}", id);
        return;
    }
    auto* gem = CompOf<GemComp>(a);
    if (gem == nullptr) {
        Logger::LogError("no gem comp:{0}", id);
        return;
    }
    // The centre arrives packed in one integer in server axis order, so it has to go through
    // ScenePos before the gem can use it.
    gem->OnMove(ScenePos(m->Mes->center()));
}

void BattleActorMgr::OnActorPickGem(const orn::Event& e) {
    const auto* p = dynamic_cast<const ActorPickGemEvent*>(&e);
    if (p == nullptr) return;
    orn::Actor* a = FindActor(p->GemId);
    if (a == nullptr) {
        Logger::LogError("no gem act:{0}", p->GemId);
        return;
    }
    auto* gem = CompOf<GemComp>(a);
    if (gem == nullptr) {
        Logger::LogError("no gem comp:{0}", p->GemId);
        return;
    }
    // The picker is passed on as an id and is not looked up here, so the gem hears of the pick
    // even if that tank is not in the scene.
    gem->OnPick(p->PickerId);
}

void BattleActorMgr::OnActorDropGem(const orn::Event& e) {
    const auto* d = dynamic_cast<const ActorDropGemEvent*>(&e);
    if (d == nullptr || !d->Mes) return;
    for (const auto& drop : d->Mes->drops()) {
        // A missing actor and an actor without a gem component end in the same null and the same
        // log line.
        auto* gem = CompOf<GemComp>(FindActor(drop.actorid()));
        if (gem == nullptr) {
            // The drops only show: one missing gem must not hide the others.
            Logger::LogError("no gem act:{0}", drop.actorid());
            continue;
        }
        // The position and the direction use different unpackers; swapping ScenePos and SceneDir
        // would compile, as both take an integer and return a vector.
        gem->OnDrop(d->DroperId, ScenePos(drop.center()), SceneDir(drop.forward()));
    }
}

} // namespace skarn
