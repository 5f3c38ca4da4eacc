/*
 * Reads a JSON map description into a MapInfo, writes one back as text and answers lookups in its
 * lists. Reading passes the parsed text through small helpers that replace missing or wrongly
 * typed parts with default values, so a damaged entry does not fail the whole map. Reading and
 * writing use the same key names, so a key renamed on one side must be renamed on the other.
 */
#include "game/battle/map/MapInfo.h"

#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"

namespace skarn {

namespace {
using Json = nlohmann::ordered_json;

// Looks the key up and checks the stored kind before converting, because the library throws on a
// mismatched get. A missing key or a wrong kind gives an empty string or zero without a log entry.
template <typename T> T Get(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return T{};
    if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->template get<std::string>() : T{};
    } else if constexpr (std::is_integral_v<T>) {
        if (!it->is_number()) return T{};
        // A number past T's range saturates instead of converting with undefined behaviour.
        const double v = it->template get<double>();
        // For a 32-bit field, 3000000000 becomes 2147483647 and the test below logs the key.
        const T out = orn::SaturateCast<T>(v);
        if (v < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            v > static_cast<double>(std::numeric_limits<T>::max()))
            orn::Logger::LogWarning("number out of range:{0}", key);
        return out;
    } else {
        return it->is_number() ? it->template get<T>() : T{};
    }
}
// Accepts any JSON value: the null that Member returns for a missing key gives (0, 0).
Vector ReadVector(const Json& j) {
    if (!j.is_object()) return {};
    return {Get<float>(j, "x"), Get<float>(j, "y")};
}
Size ReadSize(const Json& j) {
    if (!j.is_object()) return {};
    return {Get<float>(j, "width"), Get<float>(j, "height"), Get<float>(j, "altitude")};
}
// Returns a reference, so the fallback for a missing key has to be static to outlive the call. It
// is a JSON null, which the object and array tests of the callers reject.
const Json& Member(const Json& j, const char* key) {
    static const Json none;
    auto it = j.find(key);
    return it == j.end() ? none : *it;
}
// Keeps the order of the array but drops entries that are not objects, so [{..}, 5, {..}] yields
// two elements and positions can differ from those in the text. A missing or non-array member
// gives an empty list.
template <typename T, typename Fn> std::vector<T> ReadArray(const Json& j, const char* key, Fn fn) {
    std::vector<T> out;
    const Json& a = Member(j, key);
    if (a.is_array())
        for (const auto& e : a)
            if (e.is_object()) out.push_back(fn(e));
    return out;
}
// Each inner pair starts with a string, which makes the library build an object instead of a
// nested array.
Json WriteVector(const Vector& v) {
    return {{"x", v.x}, {"y", v.y}};
}
Json WriteSize(const Size& s) {
    return {{"width", s.width}, {"height", s.height}, {"altitude", s.altitude}};
}
} // namespace

std::unique_ptr<MapInfo> MapInfo::DeserializeFromJson(std::string_view text) {
    // The false argument turns parse exceptions off: bad text gives a discarded value, which fails
    // the object test like an array or a bare number does. An empty object passes and yields a map
    // of defaults.
    Json j = text.empty() ? Json() : Json::parse(text, nullptr, false);
    if (!j.is_object()) {
        orn::Logger::LogError("illeagal json string");
        return nullptr;
    }
    auto m = std::make_unique<MapInfo>();
    m->sceneName = Get<std::string>(j, "sceneName");
    m->type = Get<std::string>(j, "type");
    m->width = Get<float>(j, "width");
    m->height = Get<float>(j, "height");
    m->spawners = ReadArray<SpawnerInfo>(j, "spawners", [](const Json& e) {
        return SpawnerInfo{Get<std::string>(e, "spawnerId"), Get<std::string>(e, "name"),
                           ReadVector(Member(e, "position"))};
    });
    m->players = ReadArray<StartingPointInfo>(j, "players", [](const Json& e) {
        return StartingPointInfo{Get<std::string>(e, "name"), Get<std::int32_t>(e, "camp"),
                                 Get<std::int32_t>(e, "campIndex"), Get<float>(e, "rotation"),
                                 ReadVector(Member(e, "position"))};
    });
    m->staticBarriers = ReadArray<StaticBarrierInfo>(j, "staticBarriers", [](const Json& e) {
        return StaticBarrierInfo{Get<std::string>(e, "name"), ReadSize(Member(e, "size")),
                                 ReadVector(Member(e, "position"))};
    });
    m->destructibleBarriers =
        ReadArray<DestructibleBarrierInfo>(j, "destructibleBarriers", [](const Json& e) {
            return DestructibleBarrierInfo{Get<std::string>(e, "name"), ReadSize(Member(e, "size")),
                                           ReadVector(Member(e, "position")), Get<std::string>(e, "type"),
                                           Get<std::string>(e, "appearance")};
        });
    return m;
}

// The ordered JSON type keeps insertion order, so the order of these assignments is the key order
// in the text. Floats are widened to double, so 0.1f is written as 0.10000000149011612. The
// strings must be valid UTF-8, otherwise dump throws.
std::string MapInfo::SerializeToJson() const {
    Json j;
    j["sceneName"] = sceneName;
    j["type"] = type;
    j["width"] = width;
    j["height"] = height;
    // Assigning an array first makes an empty list appear as [] instead of null.
    j["spawners"] = Json::array();
    for (const auto& s : spawners)
        j["spawners"].push_back(
            {{"spawnerId", s.spawnerId}, {"name", s.name}, {"position", WriteVector(s.position)}});
    j["players"] = Json::array();
    for (const auto& p : players)
        j["players"].push_back({{"name", p.name},
                                {"camp", p.camp},
                                {"campIndex", p.campIndex},
                                {"rotation", p.rotation},
                                {"position", WriteVector(p.position)}});
    j["staticBarriers"] = Json::array();
    for (const auto& b : staticBarriers)
        j["staticBarriers"].push_back(
            {{"name", b.name}, {"size", WriteSize(b.size)}, {"position", WriteVector(b.position)}});
    j["destructibleBarriers"] = Json::array();
    for (const auto& b : destructibleBarriers)
        j["destructibleBarriers"].push_back({{"name", b.name},
                                             {"size", WriteSize(b.size)},
                                             {"position", WriteVector(b.position)},
                                             {"type", b.type},
                                             {"appearance", b.appearance}});
    return j.dump();
}

// Scans in list order, so the first of several equal ids wins. The pointer refers into spawners
// and is valid until that list changes or the map is destroyed.
const SpawnerInfo* MapInfo::GetSpawnerInfo(std::string_view id) const {
    if (id.empty()) {
        orn::Logger::LogError("illeagal spawner id");
        return nullptr;
    }
    for (const auto& s : spawners)
        if (s.spawnerId == id) return &s;
    return nullptr;
}

// A valid camp without players gives an empty list, which differs from the nullopt of an invalid
// camp. The points are copies, so they may outlive the map.
std::optional<std::vector<StartingPointInfo>> MapInfo::GetStartingPoints(std::int32_t camp) const {
    if (camp != 1 && camp != 2) {
        orn::Logger::LogError("illeagal camp: {0}", camp);
        return std::nullopt;
    }
    std::vector<StartingPointInfo> out;
    for (const auto& p : players)
        if (p.camp == camp) out.push_back(p);
    return out;
}

// Created on the first call; mapData is null until someone sets it.
UserData& UserData::Instance() {
    static UserData d;
    return d;
}

} // namespace skarn
