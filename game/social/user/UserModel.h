#pragma once
// The signed-in player's record (registry id "UserModel"): log-in tokens, ids and the profile fields the
// user log-in fills. Every field starts as none, not as empty text.
// - Main thread only. The four tokens are credentials: never logged or shown (no text form holds them).
// - Flag and AvatarID announce a change on the game manager's bus, UserPortraitURL on the model's own bus,
//   each with the new text as body; setting the stored value again raises nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "game/rooms/RoomSeams.h"
#include "protocol/login.pb.h"

namespace skarn {

class UserModel : public orn::Model, public ILocalUser {
public:
    static constexpr std::string_view MODEL_ID = "UserModel";
    std::string ID() const override { return std::string(MODEL_ID); }

    std::optional<std::string> AuthID;
    std::optional<std::string> AccountToken;
    std::optional<std::string> ChatToken;
    std::optional<std::string> PushToken;
    std::optional<std::string> StageToken;
    std::optional<std::string> Uid;
    std::optional<std::string> Aid;
    std::optional<std::string> UserName;
    std::optional<std::string> UserPortraitFrame;
    std::optional<std::string> AllianceName;
    std::int32_t LikeCount = 0;

    const std::optional<std::string>& Flag() const { return flag_; }
    void SetFlag(std::string value);
    const std::optional<std::string>& UserPortraitURL() const { return userPortraitURL_; }
    void SetUserPortraitURL(std::string value);
    const std::optional<std::string>& AvatarID() const { return avatarID_; }
    void SetAvatarID(std::string value);
    // The "standing" model of the current avatar; "" for no avatar, an id the `avatar` table lacks, or a
    // prefab column that is not an object with "standing" (then with the warning "bad avatar model column:").
    std::string AvatarPath() const;

    // The local member of rooms and groups.
    std::string LocalUid() const override { return Uid.value_or(std::string()); }
    std::string LocalAvatarID() const override { return avatarID_.value_or(std::string()); }

    // The profile fields of the result's UserProfile, in the record's order (three with their events).
    void SetData(const proto::AuthUserLoginResult& result);

private:
    std::optional<std::string> flag_;
    std::optional<std::string> userPortraitURL_;
    std::optional<std::string> avatarID_;
};

} // namespace skarn
