#pragma once
// Keys of the per-level rows: "<id>_lv<level>" (tank_level_up, skill_level_up) and "player_level_<n>", the
// level in plain decimal.
#include <string>
#include <string_view>

namespace skarn {

std::string LevelKey(std::string_view id, int level);
std::string PlayerLevelKey(int level);

} // namespace skarn
