/*
 * Points the match flow's view-maker seam at a function that creates a new BattleView on each
 * call.
 */
#include "game/battle/ui/BattleScreens.h"

#include <memory>

#include "game/battle/flow/BattleScreenSeams.h"
#include "game/battle/ui/BattleView.h"

namespace skarn {

void InstallBattleScreens() {
    seams::BattleScreens().MakeBattleView = [] { return std::make_unique<BattleView>(); };
}

} // namespace skarn
