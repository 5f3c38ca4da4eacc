#pragma once
// The model names of one avatar, read from the `avatar` row's prefab column (a JSON object with the keys
// "standing", "in_tank" and "in_battle"). A missing key, or one that is not text, leaves its field none.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace skarn {

struct AvatarPrefaParam {
    std::optional<std::string> standing, in_tank, in_battle;
};

void FromJson(const nlohmann::json& j, AvatarPrefaParam& out);
// The column's object; none (never an exception) for text that is not a JSON object.
std::optional<AvatarPrefaParam> ParseAvatarPrefaParam(std::string_view text);

} // namespace skarn
