#pragma once
// Every request about player profiles: fetching one or several, the self-description, likes, the nickname
// and avatars. Each is a POST of a protocol message through the request router (blocking, default time-out).
// - Where the controller handles an answer itself, its handler runs before the caller's, both with the same
//   request and response. The two avatar requests show their failure themselves; the others leave it to
//   the caller.
// - Main thread only; models are looked up when the answer comes. Without a request router it logs
//   "no http router for:<path>" and never answers.
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class RedeemerData;

class UserProfileController : public orn::Controller {
public:
    static constexpr const char* PROFILE_PATH = "/user/profile";
    static constexpr const char* PROFILES_PATH = "/user/profiles";
    static constexpr const char* CHANGE_INFO_PATH = "/user/changeinfo";
    static constexpr const char* LIKE_PATH = "/user/like";
    static constexpr const char* CHECK_NICKNAME_PATH = "/user/checknickname";
    static constexpr const char* CHANGE_NICKNAME_PATH = "/user/changenickname";
    static constexpr const char* UNLOCK_AVATAR_PATH = "/user/unlock_avatar";
    static constexpr const char* UPDATE_AVATAR_PATH = "/user/update_avatar";

    std::string ID() const override { return "UserProfileController"; }

    void GetUserProfileByUid(const std::string& uid, orn::HttpHandler handler);
    void GetUserProfileByAid(const std::string& aid, orn::HttpHandler handler);
    void GetUserProfilesByUid(const std::vector<std::string>& uids, orn::HttpHandler handler);
    void PostChangeProfileSelfDesc(const std::string& desc, orn::HttpHandler handler);
    // With a cost the player cannot pay: the toast "ID_STORE_DIAMOND_NOT_ENOUGH_TITLE", nothing sent, no
    // handler run.
    void PostLike(const std::string& uid, const RedeemerData* cost, orn::HttpHandler handler);
    void PostValidateNickName(const std::string& name, orn::HttpHandler handler);
    // Success: the new name, one more rename counted, and USER_PROFILE_NICKNAME_CHANGED on the game bus.
    void PostChangeNickName(const std::string& name, orn::HttpHandler handler);
    // Success: the portrait; AvatarID is left to the caller.
    void UnlockAvatar(const std::string& avatar, orn::HttpHandler handler);
    // Success: the avatar, then the portrait, each with its event.
    void ChangePlayerAvatar(const std::string& avatar, orn::HttpHandler handler);

private:
    static void Post(const char* path, const google::protobuf::Message& body, orn::HttpHandler own,
                     orn::HttpHandler handler);
};

} // namespace skarn
