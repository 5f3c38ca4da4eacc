/*
 * Removes a player's first entry and keeps the others in order; an absent player changes nothing.
 */
#include "game/battle/flow/BattleTeam.h"

#include <algorithm>

namespace skarn {

void BattleTeam::RemovePlayer(PlayerComp* p) {
    auto it = std::find(players.begin(), players.end(), p);
    if (it != players.end()) players.erase(it);
}

} // namespace skarn
