#pragma once
// The one client component that talks to the game server about rooms and match groups: the request paths
// under /room/ and /match/, the push opcodes 1001 and 1003 to 1010, the invitation queue and the lobby
// events that open the right lobby screen.
// - Main thread only. Responses, push messages, metadata refreshes and timers reach it weakly: after it is
//   destroyed they do nothing.
// - A request taking a caller's handler runs the controller's handler first, then the caller's (also on
//   failure). A failure shows the shared error toast and changes no model.
// - Invitations go out one at a time (ROOM_INVITE with a std::shared_ptr<const InviteInfo>) until the
//   receiver calls TriggerHandleInvite; only while a receiver listens (otherwise they are kept, with a
//   warning, until one calls ResumeInvites).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "game/rooms/InviteInfo.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Object.h"

namespace google::protobuf {
class Message;
} // namespace google::protobuf

namespace orn {
class Event;
class HttpRouter;
class HttpResponse;
class StreamMsg;
class StreamMsgRouter;
} // namespace orn

namespace skarn {

class CounterpartTableModel;
class IMatchRoomScreen;
class PushService;

class RoomController : public orn::Controller {
public:
    using Handler = orn::HttpHandler;
    using RefreshCb = std::function<void(bool ok)>;

    static constexpr int REFRESH_METADATA_TIMEOUT_MS = 30000;
    static constexpr std::array<std::int32_t, 9> PUSH_OPCODES = {1006, 1008, 1007, 1003, 1001,
                                                                 1009, 1004, 1005, 1010};
    static constexpr const char* HOME_FRAME_ID = "ui_home";
    static constexpr const char* HOME_STATE_ID = "HomeState";

    ~RoomController() override;
    std::string ID() const override { return "RoomController"; }
    void OnStart() override;
    void OnDestroy() override;

    // Requests.
    void RefreshMatching();
    void PostRoomCreate(const std::string& carId, Handler h = nullptr);
    void PostRoomChangeCar(const std::string& carId, Handler h = nullptr);
    void PostRoomInvite(const std::string& friendId, Handler h = nullptr);
    void PostRoomAccept(const std::string& roomId, Handler h = nullptr);
    void PostRoomChangeReady(bool ready, Handler h = nullptr);
    void PostRoomChangeLocation(std::int32_t seat, Handler h = nullptr);
    void PostRoomSetAI(bool enable, std::int32_t seat, Handler h = nullptr);
    void PostRoomKick(const std::string& uid, Handler h = nullptr);
    void PostRoomLeave(Handler h = nullptr);
    void PostRoomStart(Handler h = nullptr);
    void PostCreateMatchGroup(const std::string& carId, const std::string& matchType, Handler h = nullptr);
    void PostMatchChangeCar(const std::string& carId, Handler h = nullptr);
    void PostMatchReady(bool ready, Handler h = nullptr);
    void PostStartMatching(const std::string& matchMode, const std::string& matchType, Handler h = nullptr);
    void PostCancelMatching(const std::string& matchType, Handler h = nullptr);
    void PostMatchInviteFriend(const std::string& uid, const std::string& matchType, Handler h = nullptr);
    void PostAcceptMatchInvite(const std::string& gid, const std::string& carId, Handler h = nullptr);
    void PostMatchKick(const std::string& uid, Handler h = nullptr);
    void PostMatchLeaveGroup(Handler h = nullptr);
    void PostMatchQuit();
    void PostStartPractice(const std::string& tankId, const std::string& mapId);

    void RequestBackHome();
    void ForceBackHome();
    // Opens "ui_home" as the only frame of its stack (BackwardForbidden until it is shown).
    void BackToHomeFrame();
    void EnterBattle(std::function<void()> callback);
    void ChangeCarInHomeRoom(const std::string& carId);
    void ChangeCarInMatchRoom(const std::string& carId);
    // Refreshes "gds", "mapconf" and "kvconf"; `cb` runs once: true when all three succeeded, false on the
    // first failure or after REFRESH_METADATA_TIMEOUT_MS of game time (with a toast).
    void RefreshMetadata(RefreshCb cb);

    // Push side. `owner`, when given, is the router's owner: once it is gone the router is not touched.
    void RegisterRouter(orn::StreamMsgRouter* router, const eng::Tracked* owner = nullptr);
    void UnregisterRouter();
    orn::StreamMsgRouter* Router() const { return router; }
    void RegisterEventHandler();
    void UnregisterEventHandler();
    void AddInvite(InviteInfo invite);
    void TriggerHandleInvite();
    // A receiver started listening: the next kept invitation goes out unless one is out already.
    void ResumeInvites();
    std::size_t PendingInviteCount() const { return invites.size(); }
    bool HandleInvite() const { return handleInvite; }

    void OnPushLoggedIn(PushService& service);
    void OnPushLoggedOut(PushService& service);

    // A lobby frame is open (the room view is registered and one of its frames is in TransitionIn or Ready).
    bool IsMatching() const;

private:
    using OwnFn = std::function<void(orn::HttpRequest&, orn::HttpResponse&)>;

    skarn::CounterpartTableModel* Model() const;
    orn::HttpRouter* HttpRouter() const;
    Handler Combine(OwnFn own, Handler h);
    // An own handler that only reports a failure.
    Handler Plain(Handler h);
    void Post(const std::string& path, const google::protobuf::Message* body, Handler handler);

    void OnMatchStatus(orn::HttpResponse& rsp);
    void DoInvite();
    void OpenFrame(const char* id);
    IMatchRoomScreen* MatchRoomLogic() const;
    bool IsMatchRoomOpen() const;
    bool IsHomeRoomOpen() const;
    void WaitForCurrentTable(std::function<void()> then);
    void StopWaits();

    // Push handlers.
    void OnSCPushMatchActivate(const orn::StreamMsg& msg);
    void OnSCPushMatchGroupUpdate(const orn::StreamMsg& msg);
    void OnSCPushMatchFailed(const orn::StreamMsg& msg);
    void OnSCPushMatchStoped(const orn::StreamMsg& msg);
    void OnSCPushRoomUpdate(const orn::StreamMsg& msg);
    void OnSCPushRoomKicked(const orn::StreamMsg& msg);
    void OnSCPushRoomInvite(const orn::StreamMsg& msg);
    void OnSCPushMatchInvite(const orn::StreamMsg& msg);
    void OnSCPushMatchKicked(const orn::StreamMsg& msg);

    // Lobby events.
    void OnRoomDestroy(const orn::Event& e);
    void OnRoomKicked(const orn::Event& e);
    void OnRoomCreated(const orn::Event& e);
    void OnRoomAcceptSuccess(const orn::Event& e);
    void OnMatchGroupCreated(const orn::Event& e);

    orn::StreamMsgRouter* router = nullptr;
    eng::Weak<const eng::Tracked> routerOwner;
    bool routerOwned = false;
    std::deque<InviteInfo> invites;
    bool handleInvite = true;

    eng::Weak<PushService> push;
    std::uint64_t loggedInId = 0;
    std::uint64_t loggedOutId = 0;
    orn::HandlerSet eventsRegistered{&seams::GameBus};
    std::vector<orn::CoroutineMgr::TimeoutHandle> waits;
};

} // namespace skarn
