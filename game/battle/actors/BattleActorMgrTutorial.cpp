// The tutorial steps' hooks on the actor manager: the move-target circle and the enemy camp's deaths.
#include <memory>
#include <string>

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/BattleActorMgrLookups.h"
#include "game/battle/actors/PlayerComp.h"

namespace skarn {

namespace {
constexpr const char* kTutorialCircleRes = "fx_p_TutorialMoveTarget.prefab";
}

void BattleActorMgr::AddTutorialCircle(float x, float y) {
    std::unique_ptr<orn::Actor> circle =
        ActorFactory::CreateCommonSfx(eng::Vector3{x, 0, y}, kTutorialCircleRes);
    if (!circle) return;
    // A circle shown before stays: the tutorial removes only the one it remembers.
    tutorialCircleID = circle->ID();
    if (orn::GameMgr* gm = actors_detail::Gm()) gm->SceneMgr().AddActor(std::move(circle));
}

void BattleActorMgr::RemoveTutorialCircle() {
    if (!tutorialCircleID) return;
    if (orn::GameMgr* gm = actors_detail::Gm())
        gm->SceneMgr().RemoveActor(std::string_view(*tutorialCircleID));
}

void BattleActorMgr::SetEnemyDead() {
    const PlayerComp* local = LocalPlayer();
    if (local == nullptr) return;
    const std::int32_t camp = local->Camp();
    for (PlayerComp* p : Players())
        if (p->Camp() != camp) p->Dead();
}

} // namespace skarn
