/*
 * Gets the friend list for a lobby screen in two steps: RequestFriendList sends the request, and
 * the caller's handler passes the answer to ReadFriendList to check and decode it.
 */
#include "game/rooms/LobbyFriendList.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/rooms/RoomSeams.h"
#include "protocol/social.pb.h"

namespace skarn::lobby {

void RequestFriendList(std::function<void(orn::HttpRequest&, orn::HttpResponse&)> handler) {
    if (IFriendListSource* friends = seams::FriendListSource()) {
        // The handler is moved away here, so the return is needed: falling through would send a
        // second request with an emptied handler.
        friends->GetFriendList(std::move(handler));
        return;
    }
    orn::App* app = orn::App::Instance();
    auto* mgr = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    // Without a friends source or a router the handler is not called, so a caller gets no answer
    // to wait for.
    if (mgr == nullptr) {
        orn::Logger::LogError("no http router for:{0}", "/friend/list");
        return;
    }
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    mgr->Router().GetEmpty("/friend/list", std::move(handler), false, FRIEND_LIST_TIMEOUT_MS,
                           std::move(userData));
}

bool ReadFriendList(const orn::HttpResponse& rsp, proto::FriendListRes& out) {
    // The status is checked before decoding, so a failed answer goes to the error code handling
    // and its body is not read as a list.
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return false;
    }
    std::optional<proto::FriendListRes> res = rsp.PbMsg<proto::FriendListRes>();
    if (!res) {
        orn::Logger::LogWarning("decode response failed:{0}", "/friend/list");
        return false;
    }
    // Written only after a successful decode; on either failure the caller's list stays as it was.
    out = std::move(*res);
    return true;
}

} // namespace skarn::lobby
