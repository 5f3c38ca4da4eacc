/*
 * Maps the vector records to and from JSON objects, reading each member through Take.
 */
#include "framework/core/serial/JsonVector.h"

#include <nlohmann/json.hpp>

namespace orn {

namespace {

// When the key is absent, or j is not an object, find gives end() and out keeps its value.
void Take(const nlohmann::json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it != j.end()) it->get_to(out);
}

} // namespace

void to_json(nlohmann::json& j, const JsonV2& v) {
    j = nlohmann::json{{"x", v.x}, {"y", v.y}};
}

void from_json(const nlohmann::json& j, JsonV2& v) {
    Take(j, "x", v.x);
    Take(j, "y", v.y);
}

void to_json(nlohmann::json& j, const JsonV3& v) {
    j = nlohmann::json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

void from_json(const nlohmann::json& j, JsonV3& v) {
    Take(j, "x", v.x);
    Take(j, "y", v.y);
    Take(j, "z", v.z);
}

} // namespace orn
