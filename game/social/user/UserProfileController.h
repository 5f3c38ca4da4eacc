#pragma once
// Asks the server for players' profiles. In its least form: GetUserProfileByUid posts "/user/profile"
// (UserProfileReq with the Uid) and hands the answer to the caller, success or failure alike.
// - Main thread only. Without a request router it logs "no http router for:/user/profile" and never answers.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class UserProfileController : public orn::Controller {
public:
    static constexpr const char* PROFILE_PATH = "/user/profile";

    std::string ID() const override { return "UserProfileController"; }
    void GetUserProfileByUid(const std::string& uid, orn::HttpHandler handler);
};

} // namespace skarn
