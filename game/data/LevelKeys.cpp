/*
 * Builds table row keys by plain concatenation: id "tank" at level 3 gives "tank_lv3".
 */
#include "game/data/LevelKeys.h"

namespace skarn {

std::string LevelKey(std::string_view id, int level) {
    std::string key(id);
    key += "_lv";
    key += std::to_string(level);
    return key;
}

std::string PlayerLevelKey(int level) {
    return "player_level_" + std::to_string(level);
}

} // namespace skarn
