#pragma once
// The friend requests and the two friend pushes.
// - Each operation takes an optional caller's handler; the controller's own handler runs first and acts only
//   on success (error code 0); failures are the caller's to report. Neither shows a toast.
// - The three list fetches and "/friend/list/update" skip the screen blocker (5000 ms); the six message
//   POSTs block the screen until the answer.
// - Pushes 20000 (a new request) and 20001 (a new friend) are handled from OnStart to OnDestroy.
// - The friend list source of the room screens: GetFriendList stores the list before their handler runs.
// - Main thread only. Without a request router it logs "no http router for:<path>" and never answers.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"
#include "game/rooms/RoomSeams.h"

namespace orn {
class StreamMsgRouter;
class StreamMsg;
} // namespace orn

namespace skarn {

class FriendModel;

class FriendController : public orn::Controller, public IFriendListSource {
public:
    static constexpr const char* LIST_PATH = "/friend/list";
    static constexpr const char* REQUEST_LIST_PATH = "/friend/request/list";
    static constexpr const char* BLACK_LIST_PATH = "/friend/blacklist/list";
    static constexpr const char* UPDATE_PATH = "/friend/list/update";
    static constexpr const char* SEND_PATH = "/friend/request/send";
    static constexpr const char* REMOVE_PATH = "/friend/remove";
    static constexpr const char* ACCEPT_PATH = "/friend/request/accept";
    static constexpr const char* REJECT_PATH = "/friend/request/reject";
    static constexpr const char* BLOCK_PATH = "/friend/blacklist/block";
    static constexpr const char* UNBLOCK_PATH = "/friend/blacklist/unblock";
    static constexpr int LIST_TIMEOUT_MS = 5000;

    std::string ID() const override { return "FriendController"; }
    void OnStart() override;
    void OnDestroy() override;

    void GetFriendList(orn::HttpHandler handler) override;
    void GetFriendReqList(orn::HttpHandler handler);
    void GetBlackList(orn::HttpHandler handler);
    void UpdateFriendsState(orn::HttpHandler handler);
    void AddFriend(const std::string& uid, orn::HttpHandler handler);
    void DeleteFriend(const std::string& uid, orn::HttpHandler handler);
    void AcceptFriendRequest(const std::string& uid, orn::HttpHandler handler);
    void RejectFriendRequest(const std::string& uid, orn::HttpHandler handler);
    void BlockUser(const std::string& uid, orn::HttpHandler handler);
    void UnblockUser(const std::string& uid, orn::HttpHandler handler);

private:
    void OnSCNewFriendRequest(const orn::StreamMsg& msg);
    void OnSCAcceptFriendRequest(const orn::StreamMsg& msg);

    orn::StreamMsgRouter* Router = nullptr;
};

} // namespace skarn
