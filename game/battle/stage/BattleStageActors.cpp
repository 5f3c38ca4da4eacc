// The stage's default actor part: the battle actor manager with its snapshot restores.
#include <memory>

#include "game/battle/actors/BattleStageActors.h"
#include "game/battle/flow/StageActorMgr.h"

namespace skarn {

std::unique_ptr<IStageActorMgr> MakeStageActorMgr() {
    return BattleStageActors::Make();
}

} // namespace skarn
