/*
 * Looks up the battle's shared objects afresh on every call and caches nothing. The accessors
 * build on each other: a step that finds nothing gives null, and the next one passes that null on
 * to the strategy.
 */
#include "game/battle/flow/AbstractBattleStrategy.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/IBattleStage.h"

namespace skarn {

IBattleStage* AbstractBattleStrategy::stage() {
    return BattleHelper::Stage();
}

BattleNetworkController* AbstractBattleStrategy::network() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    // The dynamic_cast also turns a controller of another class into null, so one null check
    // covers both cases.
    return gm != nullptr ? dynamic_cast<BattleNetworkController*>(gm->GetController("BattleNetworkController"))
                         : nullptr;
}

BattleContext* AbstractBattleStrategy::context() {
    BattleNetworkController* n = network();
    return n != nullptr ? n->Context() : nullptr;
}

BattleActorMgr* AbstractBattleStrategy::actorMgr() {
    IBattleStage* s = stage();
    return s != nullptr ? s->ActorMgr() : nullptr;
}

} // namespace skarn
