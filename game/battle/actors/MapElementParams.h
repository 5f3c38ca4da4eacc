#pragma once
// Parameter records of map elements, read from the element's JSON (keys equal the field names; absent or
// mistyped members keep 0, see ReadJsonField). base_params and respawner_tank_params are the server's
// records; the client never builds them.
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "game/battle/flow/BattleParams.h"

namespace skarn {

struct me_base_params {
    std::int32_t camp = 0;
    // Empty text gives camp 0; text that is not JSON gives camp 0 and the warning "bad map element params:".
    static me_base_params Parse(std::string_view json);
};

struct me_goal_params {
    std::int32_t camp = 0;
    static me_goal_params Parse(std::string_view json);
};

struct base_params : BattleMapElementParams {
    std::int32_t camp = 0;
};

struct respawner_tank_params : BattleMapElementParams {
    std::int32_t camp = 0;
    std::int32_t index = 0;
};

void FromJson(const nlohmann::json& j, me_base_params& out);
void FromJson(const nlohmann::json& j, me_goal_params& out);
void FromJson(const nlohmann::json& j, base_params& out);
void FromJson(const nlohmann::json& j, respawner_tank_params& out);

} // namespace skarn
