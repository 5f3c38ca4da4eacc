/*
 * Holds the one shared set of caster lookups, built on first use.
 */
#include "game/battle/flow/BattleCasterSeams.h"

namespace skarn::seams {

BattleCasterSeams& BattleCasters() {
    static BattleCasterSeams s;
    return s;
}

} // namespace skarn::seams
