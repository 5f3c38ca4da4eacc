#pragma once
// The friend requests. In its least form: AddFriend posts "/friend/request/send" (FriendReq with the Uid) and
// hands the answer to the caller, success or failure alike.
// - Main thread only. Without a request router it logs "no http router for:/friend/request/send" and never
//   answers.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class FriendController : public orn::Controller {
public:
    static constexpr const char* SEND_PATH = "/friend/request/send";

    std::string ID() const override { return "FriendController"; }
    void AddFriend(const std::string& uid, orn::HttpHandler handler);
};

} // namespace skarn
