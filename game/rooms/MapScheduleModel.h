#pragma once
// The weekly map rotation per match mode ("mapconf"'s schedule list) and, at any moment, one entry per mode:
// the map on now, or the next one, with its start and end in server seconds and whether its trophy is won.
// - Main thread only. Rebuild announces MAP_SCHEDULE_DATA_CHANGED on the model's own bus.
// - GetCurMapData rolls WeekStartTime forward by whole weeks and keeps it. Hours are 32-bit floats, the
//   timestamps 64-bit integers.
// - A scheduled map without its map_list or game_mode row is left out with a warning; so is an item whose
//   start hour is outside 0..167 or whose duration is negative. A waiting entry always starts after now.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "game/rooms/GameMapData.h"
#include "protocol/metadata_tables.pb.h"

namespace skarn {

class MapScheduleModel : public orn::Model {
public:
    using Schedule = orn::OrderedMap<std::string, std::vector<proto::MapScheduleItem>>;

    static constexpr std::int32_t HOURS_A_WEEK = 168;
    static constexpr std::int64_t SECONDS_AN_HOUR = 3600;
    static constexpr std::int64_t SECONDS_A_WEEK = 604800;

    std::string ID() const override { return "MapScheduleModel"; }

    // WeekStartTime from the log-in result; nothing without a log-in model.
    void InitLoginData();
    void Rebuild(const proto::MapConfResp& resp);
    std::vector<GameMapData> GetCurMapData();
    // The map id of the entry at `slot` of GetCurMapData; none, with a warning, out of range.
    std::optional<std::string> MapIdAt(std::int32_t slot);
    // (now - weekStart) % SECONDS_A_WEEK with the sign of the difference, for any two instants.
    static std::int64_t WeekRemainder(std::int64_t now, std::int64_t weekStart);

    Schedule MapSchedule;
    std::int64_t WeekStartTime = 0;
};

} // namespace skarn
