#include "game/social/user/UserProfileController.h"

#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRouter.h"
#include "game/ui/UiSeams.h"
#include "protocol/user.pb.h"

namespace skarn {

void UserProfileController::GetUserProfileByUid(const std::string& uid, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", PROFILE_PATH);
        return;
    }
    proto::UserProfileReq req;
    req.set_uid(uid);
    r->PostPbMsg(PROFILE_PATH, req, std::move(handler));
}

} // namespace skarn
