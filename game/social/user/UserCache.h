#pragma once
// Per-player values in the engine's preferences store: every key is stored as "<uid>:<key>" so that several
// accounts on one device keep their own. Without a signed-in uid, "Cannot get uid" is logged and the bare key
// is used. Static, main thread only.
#include <string>
#include <string_view>

namespace skarn {

class UserCache {
public:
    static std::string Prefix(std::string_view key);
    static bool HasKey(std::string_view key);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static void SetString(std::string_view key, std::string_view value);
    // Writes the store to disk now.
    static void Save();
};

} // namespace skarn
