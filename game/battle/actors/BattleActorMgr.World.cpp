// The actor manager's map elements, ball and gems: their loading and their events.
#include "game/battle/actors/BattleActorMgr.h"

#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/BattleActorMgrCalls.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"

namespace skarn {

using actors_detail::FindActor;
using actors_detail::Gm;

namespace {

template <typename F = ActorFactory> void AddMapElementActors(const BattleMapElementData& data) {
    if constexpr (requires { F::CreateMapElementActors(data); }) {
        auto list = F::CreateMapElementActors(data);
        orn::GameMgr* gm = Gm();
        if (!list || gm == nullptr) return; // no actors for this element: nothing to wait for
        for (auto& actor : *list)
            if (actor) gm->SceneMgr().AddActor(std::move(actor));
    }
}

template <typename F = ActorFactory> void AddBall(const BattleBallData& data) {
    if constexpr (requires { F::CreateBallComp(data); }) {
        if (orn::GameMgr* gm = Gm()) gm->SceneMgr().AddActor(F::CreateBallComp(data));
    }
}

} // namespace

void BattleActorMgr::LoadMapElement(const BattleMapElementData& data) {
    AddMapElementActors(data);
}

void BattleActorMgr::LoadBall(const BattleBallData& data) {
    AddBall(data);
}

orn::Actor* BattleActorMgr::Ball() const {
    const BattleModel* model = BattleHelper::Model();
    if (model == nullptr || !model->MapData || !model->MapData->ballData) return nullptr;
    return FindActor(model->MapData->ballData->ActorId);
}

void BattleActorMgr::OnMapElementChange(const orn::Event&) {}
void BattleActorMgr::OnBarrierHit(const orn::Event&) {}
void BattleActorMgr::OnBallRespawn(const orn::Event&) {}
void BattleActorMgr::OnActorThrowBall(const orn::Event&) {}

void BattleActorMgr::OnActorCatchBall(const orn::Event& e) {
    const BattleModel* model = BattleHelper::Model();
    if (dynamic_cast<const ActorCatchBallEvent*>(&e) == nullptr || Ball() == nullptr) return;
    // The catcher is set on the model before the event is emitted.
    orn::Actor* catcher = FindActor(model->MapData->ballData->CatcherId);
    if (PlayerComp* p = catcher != nullptr ? catcher->CompMgr().GetComp<PlayerComp>() : nullptr) p->OnCatchBall();
}

void BattleActorMgr::OnActorDropBall(const orn::Event& e) {
    const auto* d = dynamic_cast<const ActorDropBallEvent*>(&e);
    if (d == nullptr || Ball() == nullptr) return;
    orn::Actor* droper = FindActor(d->DroperId);
    if (PlayerComp* p = droper != nullptr ? droper->CompMgr().GetComp<PlayerComp>() : nullptr) p->OnDropBall();
}

void BattleActorMgr::OnBallGoal(const orn::Event&) {}
void BattleActorMgr::OnGemRespawn(const orn::Event&) {}
void BattleActorMgr::OnGemMove(const orn::Event&) {}
void BattleActorMgr::OnActorPickGem(const orn::Event&) {}
void BattleActorMgr::OnActorDropGem(const orn::Event&) {}

} // namespace skarn
