#include "game/rooms/LobbyFriendList.h"

#include <any>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "game/rooms/RoomSeams.h"

namespace skarn::lobby {

void RequestFriendList(std::function<void(orn::HttpRequest&, orn::HttpResponse&)> handler) {
    if (IFriendListSource* friends = seams::FriendListSource()) {
        friends->GetFriendList(std::move(handler));
        return;
    }
    orn::App* app = orn::App::Instance();
    auto* mgr = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    if (mgr == nullptr) {
        orn::Logger::LogError("no http router for:{0}", "/friend/list");
        return;
    }
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    mgr->Router().GetEmpty("/friend/list", std::move(handler), false, FRIEND_LIST_TIMEOUT_MS, std::move(userData));
}

} // namespace skarn::lobby
