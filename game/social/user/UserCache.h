#pragma once
// Per-player values in the engine's preferences store: every key is stored as "<uid>:<key>" so that several
// accounts on one device keep their own. Without a signed-in uid, "Cannot get uid" is logged and the bare key
// is used. Static, main thread only. There is no wipe of the whole store: it would take every account's keys
// and the device-wide preferences with it.
#include <cstdint>
#include <string>
#include <string_view>

namespace skarn {

class UserCache {
public:
    static std::string Prefix(std::string_view key);
    static void SetInt(std::string_view key, std::int32_t value);
    static std::int32_t GetInt(std::string_view key, std::int32_t def = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float def = 0.0f);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static void SetString(std::string_view key, std::string_view value);
    // Writes the store to disk now.
    static void Save();
};

} // namespace skarn
