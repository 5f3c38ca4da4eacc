/*
 * Turns the parameter text of map elements into records. The Parse functions share one template
 * that starts from a default record and lets the FromJson overload for that type fill in the
 * fields.
 */
#include "game/battle/actors/MapElementParams.h"

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "game/data/params/JsonFields.h"

namespace skarn {

namespace {
template <typename T> T ParseOrDefault(std::string_view text) {
    T out;
    // Empty text counts as "no parameters" and returns before parsing, so it logs no warning; only
    // text that fails to parse does.
    if (text.empty()) return out;
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        orn::Logger::LogWarning("bad map element params:{0}", text);
        return out;
    }
    // The overload is chosen by the type of out, so a new record type needs its own FromJson
    // before it can be parsed here.
    FromJson(j, out);
    return out;
}
} // namespace

me_base_params me_base_params::Parse(std::string_view json) { return ParseOrDefault<me_base_params>(json); }
me_goal_params me_goal_params::Parse(std::string_view json) { return ParseOrDefault<me_goal_params>(json); }

void FromJson(const nlohmann::json& j, me_base_params& out) { ReadJsonField(j, "camp", out.camp); }
void FromJson(const nlohmann::json& j, me_goal_params& out) { ReadJsonField(j, "camp", out.camp); }
void FromJson(const nlohmann::json& j, base_params& out) { ReadJsonField(j, "camp", out.camp); }
void FromJson(const nlohmann::json& j, respawner_tank_params& out) {
    ReadJsonField(j, "camp", out.camp);
    ReadJsonField(j, "index", out.index);
}

} // namespace skarn
