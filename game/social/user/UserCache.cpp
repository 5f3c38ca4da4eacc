/*
 * Turns each key into a per-player key through Prefix and hands it to the engine's preferences
 * store. The uid is read from UserModel on every call, so a value written before the uid is known
 * lands under the bare key, and a read made after log-in looks under a different one.
 */
#include "game/social/user/UserCache.h"

#include "framework/core/log/Logger.h"
#include "game/social/user/UserModel.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/app/Prefs.h"

namespace skarn {

std::string UserCache::Prefix(std::string_view key) {
    const UserModel* user = seams::FirstModel<UserModel>();
    // No uid and an empty uid are treated alike; uid 42 with key music gives 42:music.
    if (user != nullptr && user->Uid && !user->Uid->empty()) return *user->Uid + ":" + std::string(key);
    orn::Logger::LogError("Cannot get uid");
    return std::string(key);
}

void UserCache::SetInt(std::string_view key, std::int32_t value) {
    eng::Prefs::SetInt(Prefix(key), value);
}

std::int32_t UserCache::GetInt(std::string_view key, std::int32_t def) {
    return eng::Prefs::GetInt(Prefix(key), def);
}

void UserCache::SetFloat(std::string_view key, float value) {
    eng::Prefs::SetFloat(Prefix(key), value);
}

float UserCache::GetFloat(std::string_view key, float def) {
    return eng::Prefs::GetFloat(Prefix(key), def);
}

bool UserCache::HasKey(std::string_view key) {
    return eng::Prefs::HasKey(Prefix(key));
}

void UserCache::DeleteKey(std::string_view key) {
    eng::Prefs::DeleteKey(Prefix(key));
}

std::string UserCache::GetString(std::string_view key, std::string_view def) {
    return eng::Prefs::GetString(Prefix(key), def);
}

void UserCache::SetString(std::string_view key, std::string_view value) {
    eng::Prefs::SetString(Prefix(key), value);
}

void UserCache::Save() {
    eng::Prefs::Save();
}

} // namespace skarn
