#include "game/social/friends/FriendController.h"

#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRouter.h"
#include "game/ui/UiSeams.h"
#include "protocol/social.pb.h"

namespace skarn {

void FriendController::AddFriend(const std::string& uid, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", SEND_PATH);
        return;
    }
    proto::FriendReq req;
    req.set_uid(uid);
    r->PostPbMsg(SEND_PATH, req, std::move(handler));
}

} // namespace skarn
