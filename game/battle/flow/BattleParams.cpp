/*
 * Turns the JSON text of data-table columns into plain parameter records. Each Parse passes its
 * text through Read, which yields an object whatever the input, and then lets Field copy over the
 * numbers it finds. Bad text and wrongly typed values therefore leave defaults in place instead of
 * throwing. The functions share no state, so they can be called in any order.
 */
#include "game/battle/flow/BattleParams.h"

#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"

namespace skarn {

namespace {
using Json = nlohmann::json;

// With exceptions turned off, a syntax error gives a discarded value, which is not an object;
// arrays and bare numbers also end up as the empty object.
Json Read(std::string_view text) {
    if (text.empty()) return Json::object();
    Json j = Json::parse(text, nullptr, false);
    return j.is_object() ? j : Json::object();
}
// Leaves out untouched when the key is missing or holds a string, boolean or null, so the member's
// initial value stands.
template <typename T> void Field(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return;
    if constexpr (std::is_integral_v<T>) {
        // A table number past T's range saturates instead of converting with undefined behaviour.
        const double v = it->get<double>();
        // A mana_max of 3000000000 is stored as 2147483647, and the key is logged.
        out = orn::SaturateCast<T>(v);
        if (v < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            v > static_cast<double>(std::numeric_limits<T>::max()))
            orn::Logger::LogWarning("number out of range:{0}", key);
    } else {
        out = it->get<T>();
    }
}
} // namespace

BattleAimParams BattleAimParams::Parse(std::string_view json) {
    const Json j = Read(json);
    BattleAimParams p;
    Field(j, "camera_lift", p.camera_lift);
    Field(j, "camera_forward", p.camera_forward);
    Field(j, "camera_delay", p.camera_delay);
    return p;
}

BattleSpecialSkillParams BattleSpecialSkillParams::Parse(std::string_view json) {
    const Json j = Read(json);
    BattleSpecialSkillParams p;
    Field(j, "mana_cost", p.mana_cost);
    Field(j, "mana_max", p.mana_max);
    return p;
}

BattleDashBuffParam BattleDashBuffParam::Parse(std::string_view json) {
    const Json j = Read(json);
    BattleDashBuffParam p;
    Field(j, "collisionModifier", p.collisionModifier);
    Field(j, "dashSpeed", p.dashSpeed);
    return p;
}

BattleGameModeParams BattleGameModeParams::Parse(std::string_view json) {
    const Json j = Read(json);
    BattleGameModeParams p;
    Field(j, "duration", p.duration);
    // Entries that are not numbers are skipped without leaving a gap, so later ones move down: [5,
    // "x", 8] becomes 5, 8.
    if (auto it = j.find("tank_respawn_cd"); it != j.end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_number()) p.tank_respawn_cd.push_back(v.get<float>());
    return p;
}

} // namespace skarn
