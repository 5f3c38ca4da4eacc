#pragma once
// Reading parameter objects from table JSON: members matched by exact name, absent members keep the value the
// object was constructed with, unknown members are ignored, and a member of the wrong JSON type keeps the
// value and logs the warning "json type mismatch:<key>". Ints take integral numbers only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace skarn {

void ReadJsonField(const nlohmann::json& obj, std::string_view key, bool& out);
void ReadJsonField(const nlohmann::json& obj, std::string_view key, std::int32_t& out);
void ReadJsonField(const nlohmann::json& obj, std::string_view key, float& out);
void ReadJsonField(const nlohmann::json& obj, std::string_view key, std::string& out);
void ReadJsonField(const nlohmann::json& obj, std::string_view key, std::vector<float>& out);

void WarnJsonTypeMismatch(std::string_view key);

// Any type with a FromJson(const nlohmann::json&, T&) overload (a nested parameter object).
template <typename T>
requires requires(const nlohmann::json& j, T& t) {
    FromJson(j, t);
}
void ReadJsonField(const nlohmann::json& obj, std::string_view key, T& out) {
    if (!obj.is_object()) return;
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_object()) {
        WarnJsonTypeMismatch(key);
        return;
    }
    FromJson(*it, out);
}

// A downloaded table cell read as a JSON object. An empty cell gives a discarded value silently; text that
// is not a JSON object gives a discarded value and logs "bad skill params json:<rowId>". Never throws.
nlohmann::json ParseSkillParamsJson(std::string_view text, std::string_view rowId);

// Parses text as JSON into a fresh T; throws nlohmann::json::exception when the text is not JSON.
template <typename T> T ParseJsonParams(std::string_view text) {
    T out;
    FromJson(nlohmann::json::parse(text), out);
    return out;
}

} // namespace skarn
