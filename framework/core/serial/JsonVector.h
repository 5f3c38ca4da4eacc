#pragma once
// JsonV2 and JsonV3: plain float records that JSON configuration records use for 2D and 3D vectors.
// - Read from JSON with nlohmann-json (from_json): each member is taken only when present, so a missing
//   member keeps its default of 0; a member of the wrong type is an error of the reader.
// - Written by nlohmann-json as objects with members x, y(, z).
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/math/Vector.h"

namespace orn {

struct JsonV2 {
    float x = 0.0f;
    float y = 0.0f;

    static JsonV2 zero() { return JsonV2{}; }
    static JsonV2 Convert(eng::Vector2 v) { return JsonV2{v.x, v.y}; }
    static eng::Vector2 Convert(const JsonV2& v) { return eng::Vector2(v.x, v.y); }
};

struct JsonV3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static JsonV3 zero() { return JsonV3{}; }
    static JsonV3 Convert(eng::Vector3 v) { return JsonV3{v.x, v.y, v.z}; }
    static eng::Vector3 Convert(const JsonV3& v) { return eng::Vector3(v.x, v.y, v.z); }
};

void to_json(nlohmann::json& j, const JsonV2& v);
void from_json(const nlohmann::json& j, JsonV2& v);
void to_json(nlohmann::json& j, const JsonV3& v);
void from_json(const nlohmann::json& j, JsonV3& v);

} // namespace orn
