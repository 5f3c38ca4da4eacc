/*
 * Looks up one member of a JSON object and copies it out only when its type fits, so the caller's
 * default survives anything else. The ReadJsonField overloads share Member for the lookup and
 * Mismatch for the warning, while ParseSkillParamsJson turns a cell's text into an object they can
 * read.
 */
#include "game/data/params/JsonFields.h"

#include <cmath>

#include "framework/core/log/Logger.h"

namespace skarn {

namespace {

const nlohmann::json* Member(const nlohmann::json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

void Mismatch(std::string_view key) {
    WarnJsonTypeMismatch(key);
}

} // namespace

void WarnJsonTypeMismatch(std::string_view key) {
    orn::Logger::LogWarning("json type mismatch:{0}", key);
}

nlohmann::json ParseSkillParamsJson(std::string_view text, std::string_view rowId) {
    if (text.empty()) return nlohmann::json(nlohmann::json::value_t::discarded);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    // With exceptions off, broken text parses to a discarded value, which is not an object either,
    // so it ends in the same log line as valid JSON such as [1].
    if (j.is_object()) return j;
    orn::Logger::LogError("bad skill params json:{0}", rowId);
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

void ReadJsonField(const nlohmann::json& obj, std::string_view key, bool& out) {
    const auto* m = Member(obj, key);
    if (!m) return;
    if (m->is_boolean())
        out = m->get<bool>();
    else
        Mismatch(key);
}

void ReadJsonField(const nlohmann::json& obj, std::string_view key, std::int32_t& out) {
    const auto* m = Member(obj, key);
    if (!m) return;
    if (m->is_number()) {
        const double v = m->get<double>();
        // A double holds each int32 exactly, so nothing is lost on the way: 3.0 is stored as 3,
        // while 3.5 and 2147483648 warn. The range must be tested before the cast, since
        // converting an out-of-range double to an integer is undefined.
        if (std::trunc(v) == v && v >= INT32_MIN && v <= INT32_MAX) {
            out = static_cast<std::int32_t>(v);
            return;
        }
    }
    Mismatch(key);
}

void ReadJsonField(const nlohmann::json& obj, std::string_view key, float& out) {
    const auto* m = Member(obj, key);
    if (!m) return;
    if (m->is_number())
        out = m->get<float>();
    else
        Mismatch(key);
}

void ReadJsonField(const nlohmann::json& obj, std::string_view key, std::string& out) {
    const auto* m = Member(obj, key);
    if (!m) return;
    if (m->is_string())
        out = m->get<std::string>();
    else
        Mismatch(key);
}

void ReadJsonField(const nlohmann::json& obj, std::string_view key, std::vector<float>& out) {
    const auto* m = Member(obj, key);
    if (!m) return;
    if (!m->is_array()) {
        Mismatch(key);
        return;
    }
    // Elements are collected aside so that a bad one leaves the caller's list whole: [1, "x"]
    // warns and changes nothing.
    std::vector<float> v;
    for (const auto& e : *m) {
        if (!e.is_number()) {
            Mismatch(key);
            return;
        }
        v.push_back(e.get<float>());
    }
    out = std::move(v);
}

} // namespace skarn
