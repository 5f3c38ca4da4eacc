/*
 * Turns an avatar's JSON column into three optional model names, keeping a missing name distinct
 * from an empty one.
 */
#include "game/data/params/AvatarPrefaParam.h"

#include <nlohmann/json.hpp>

#include "game/data/params/JsonFields.h"

namespace skarn {
namespace {

void ReadOptional(const nlohmann::json& j, const char* key, std::optional<std::string>& out) {
    // The contains test must come first, because operator[] on a const JSON object is undefined
    // for a missing key.
    if (!j.is_object() || !j.contains(key)) return;
    std::string v;
    ReadJsonField(j, key, v);
    // A value of another type has already logged its warning in ReadJsonField; testing the type
    // again keeps the field none instead of storing the still empty v.
    if (j[key].is_string()) out = std::move(v);
}

} // namespace

void FromJson(const nlohmann::json& j, AvatarPrefaParam& o) {
    ReadOptional(j, "standing", o.standing);
    ReadOptional(j, "in_tank", o.in_tank);
    ReadOptional(j, "in_battle", o.in_battle);
}

std::optional<AvatarPrefaParam> ParseAvatarPrefaParam(std::string_view text) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    AvatarPrefaParam p;
    FromJson(j, p);
    return p;
}

} // namespace skarn
