#pragma once
// One entry of the current map list: a match mode's map that is on now or comes next, in server seconds.
#include <cstdint>
#include <string>

#include "game/data/Tables.h"

namespace skarn {

struct GameMapData {
    std::string MapID;
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    bool IsGetTrophy = false;
    bool IsActive = false;

    // The map's row, or null (logged by the table).
    map_list::Ptr MapConfig() const { return map_list::GetById(MapID); }
    // The row of the map's game mode; null when the map has no row.
    game_mode::Ptr GameModeConfig() const {
        const map_list::Ptr map = MapConfig();
        return map ? game_mode::GetById(map->game_mode) : nullptr;
    }
};

} // namespace skarn
