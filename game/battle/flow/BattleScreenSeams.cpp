/*
 * Holds the single set of screen hooks, created on first use.
 */
#include "game/battle/flow/BattleScreenSeams.h"

namespace skarn::seams {

BattleScreenSeams& BattleScreens() {
    static BattleScreenSeams s;
    return s;
}

} // namespace skarn::seams
