/*
 * Runs the client side of custom rooms and match groups: it sends requests, applies replies and
 * server pushes to the shared table model, and announces the outcome as general events. Some of
 * those events come back to its own lobby handlers, which open the next frame. Handlers built by
 * Combine or Plain run the controller's own step before the caller's. Push handling lasts from
 * OnStart to OnDestroy, while the lobby handlers are registered separately. Invitations wait in a
 * queue and are handed out one at a time.
 */
#include "game/rooms/RoomController.h"

#include <exception>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/KVConfTable.h"
#include "game/data/TableGroups.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/LobbySeams.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/PushService.h"
#include "game/ui/UiSeams.h"
#include "protocol/match_room.pb.h"
#include "protocol/stream_push_chat.pb.h"

namespace skarn {

using GGE = orn::GameGeneralEvents;

namespace {

// Null without an app or a game manager. Each caller tests the result, so helpers such as Emit
// simply do nothing then.
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// The body travels as std::any, so a listener has to cast to exactly the type put in: std::int32_t
// for MATCH_ROOM_FAILED, a shared pointer to const InviteInfo for ROOM_INVITE.
void Emit(std::string_view name, std::any body = {}) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(name), std::move(body)));
}

void Toast(std::string_view id) {
    orn::NetHooks::Toast().ShowToast(seams::LocString(id));
}

// Gives nullopt after a warning when the payload does not decode, which lets the push handlers
// return before they touch the model or emit anything.
template <typename T> std::optional<T> DecodePush(const orn::StreamMsg& msg) {
    std::optional<T> v = msg.PbValue<T>();
    if (!v) orn::Logger::LogWarning("decode push msg failed:{0}", msg.Op);
    return v;
}

// Meant for use after Failed has returned false: a reply can report success and still not decode.
// The own step then ends early, but the caller's handler still runs.
template <typename T> std::optional<T> DecodeResponse(const orn::HttpRequest& req, const orn::HttpResponse& rsp) {
    std::optional<T> v = rsp.PbMsg<T>();
    if (!v) orn::Logger::LogWarning("decode response failed:{0}", req.Uri);
    return v;
}

// The error toast for a failed response; true when it failed.
bool Failed(const orn::HttpResponse& rsp) {
    if (rsp.OK()) return false;
    orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
    return true;
}

// A request that cannot be sent still answers its caller, as a failure the player was already told of.
void RefuseNow(const RoomController::Handler& h, std::string_view uri) {
    // The handler runs synchronously, so a caller may get its answer before the Post method it
    // called has returned. The request object carries the URI and nothing else.
    if (!h) return;
    orn::DefaultHttpRequest req;
    req.Uri = std::string(uri);
    orn::DefaultHttpResponse rsp;
    rsp.ErrorCode = orn::HttpResponse::ERR_UNKNOWN;
    rsp.HttpCode = 0;
    h(req, rsp);
}

// The metadata refresh before matching: three completions, one result.
struct RefreshState {
    // One flag per table, because the three refreshes may complete in any order and success needs
    // all of them.
    bool gds = false;
    bool mapconf = false;
    bool kvconf = false;
    bool done = false;
    RoomController::RefreshCb cb;
    orn::CoroutineMgr::TimeoutHandle timer;

    // Whichever comes first decides: a failed table, the last of three successes, or the time-out.
    // Later calls stop at done, so the callback runs at most once.
    void Finish(bool ok) {
        if (done) return;
        done = true;
        orn::CoroutineMgr::ClearTimeout(timer);
        if (!ok) Toast("ID_MATCH_ROOM_REFRESH_METADATA_FAILED");
        // Moved out before the call, so that a state still referenced by late completions no
        // longer holds what the caller captured.
        RoomController::RefreshCb call = std::move(cb);
        cb = nullptr;
        if (call) call(ok);
    }
};

} // namespace

// The waits hold callbacks that capture this, so they are stopped here even if OnDestroy was not
// called.
RoomController::~RoomController() {
    StopWaits();
}

void RoomController::OnStart() {
    // Without a push service nothing is subscribed, so pushes and connection changes go unheard.
    // HTTP requests do not depend on this step.
    orn::GameMgr* gm = Gm();
    PushService* service = gm ? gm->GetService<PushService>() : nullptr;
    if (service == nullptr) {
        orn::Logger::LogWarning("no push service for the room controller");
        return;
    }
    RegisterRouter(&service->Router(), service);
    // The service and the two listener ids are kept because OnDestroy needs them to take the
    // listeners off again.
    push = service;
    loggedInId = service->AddLoggedInListener(
        orn::SafeAction::Wrap<PushService&>(this, [this](PushService& s) { OnPushLoggedIn(s); }));
    loggedOutId = service->AddLoggedOutListener(
        orn::SafeAction::Wrap<PushService&>(this, [this](PushService& s) { OnPushLoggedOut(s); }));
}

void RoomController::OnDestroy() {
    UnregisterEventHandler();
    // An open gate and an empty queue mean that a later start does not wait for the answer to an
    // invitation from before.
    handleInvite = true;
    invites.clear();
    UnregisterRouter();
    // A null here means there is no service left to take the listeners from.
    if (PushService* service = push.Get()) {
        service->RemoveListener(loggedInId);
        service->RemoveListener(loggedOutId);
    }
    push = nullptr;
    StopWaits();
}

// Looked up on each call and not cached, so a reply that arrives much later works with the model
// registered at that moment, or with none.
skarn::CounterpartTableModel* RoomController::Model() const {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<skarn::CounterpartTableModel>() : nullptr;
}

orn::HttpRouter* RoomController::HttpRouter() const {
    orn::App* app = orn::App::Instance();
    // Router() is taken from the concrete orn::HttpMgr, so a manager of another type counts as
    // having no router.
    auto* mgr = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    return mgr ? &mgr->Router() : nullptr;
}

// The own step goes first, so that h finds the model updated and the events sent. h is called
// whatever the own step did, including an early return or an exception, and therefore has to check
// the response itself.
RoomController::Handler RoomController::Combine(OwnFn own, Handler h) {
    // The wrap covers only the own step. A caller whose handler captures an object has to wrap
    // that handler itself, as RequestBackHome does.
    auto safeOwn = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(this, std::move(own));
    return [safeOwn = std::move(safeOwn), h = std::move(h)](orn::HttpRequest& req, orn::HttpResponse& rsp) {
        // Exceptions end here, because one that escaped would skip h and travel on into the code
        // that delivers the response.
        try {
            safeOwn(req, rsp);
        } catch (const std::exception& ex) {
            orn::Logger::LogException(ex, "room response handler failed:{0}", req.Uri);
        } catch (...) {
            orn::Logger::LogError("room response handler failed:{0}", req.Uri);
        }
        if (h) h(req, rsp);
    };
}

// For requests whose reply changes nothing on this side: a failure shows the error toast, while a
// success leaves the model alone and emits no event.
RoomController::Handler RoomController::Plain(Handler h) {
    return Combine([](orn::HttpRequest&, orn::HttpResponse& rsp) { Failed(rsp); }, std::move(h));
}

// A null body sends an empty post. A non-null body is only borrowed for the duration of this call,
// since the callers pass messages that live on their own stack.
void RoomController::Post(const std::string& path, const google::protobuf::Message* body, Handler handler) {
    orn::HttpRouter* r = HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", path);
        return;
    }
    if (body != nullptr) {
        r->PostPbMsg(path, *body, std::move(handler));
    } else {
        r->PostEmpty(path, std::move(handler));
    }
}

// ---- requests ----

void RoomController::RefreshMatching() {
    orn::HttpRouter* r = HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", "/match/status");
        return;
    }
    // There is no caller to answer, hence the null handler; OnMatchStatus does all the work with
    // the reply.
    r->GetEmpty("/match/status", Combine([this](orn::HttpRequest&, orn::HttpResponse& rsp) { OnMatchStatus(rsp); },
                                         nullptr));
}

// Brings the client in line with the server from a single answer. A match takes precedence over a
// group and a group over a room; with none of them the player is sent home. A status holding both
// a match and a group is handled as a match.
void RoomController::OnMatchStatus(orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        // A failed status request is treated like having no match: leaving is requested if a room
        // screen is open, and then the error is handled.
        RequestBackHome();
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    const std::optional<proto::MatchStatus> status = rsp.PbMsg<proto::MatchStatus>();
    // Unlike a failed request, a reply that does not decode leaves the player where they are.
    if (!status) {
        orn::Logger::LogWarning("decode response failed:{0}", "/match/status");
        return;
    }
    skarn::CounterpartTableModel* model = Model();
    if (status->has_match()) {
        orn::Logger::LogMsg("enter battle with /match/status response");
        if (IMatchInfoSink* sink = seams::MatchInfoSink()) {
            sink->UpdateMatchInfo(status->match());
        } else {
            orn::Logger::LogWarning("no match info sink");
        }
        // Emitted whether or not a sink took the match data, so a listener cannot conclude from
        // the event that the data was stored.
        Emit(GGE::MATCH_ACTIVATED);
    } else if (status->has_group()) {
        orn::Logger::LogMsg("update rank battle matching status with /match/status response");
        // The model uses an empty id for having no current table, so a record without an id could
        // not be told apart from that.
        if (status->group().gid().empty()) {
            orn::Logger::LogWarning("table record without id:{0}", "/match/status");
            return;
        }
        if (model) model->UpdateTableByMatchGroupInfo(status->group(), "/match/status");
        Emit(GGE::MATCH_GROUP_INFO_UPDATED);
    } else if (status->has_room()) {
        orn::Logger::LogMsg("update room matching status with /match/status response");
        if (status->room().rid().empty()) {
            orn::Logger::LogWarning("table record without id:{0}", "/match/status");
            return;
        }
        if (model == nullptr) return;
        model->UpdateTableByRoomInfo(status->room(), "/match/status");
        // Any room with an id is stored, but only a change to the current one is announced.
        if (status->room().rid() == model->CurrentTID()) Emit(GGE::ROOM_INFO_UPDATED);
    } else {
        orn::Logger::LogMsg("back home with /match/status response");
        RequestBackHome();
    }
}

void RoomController::PostRoomCreate(const std::string& carId, Handler h) {
    proto::RoomCreateRequest req;
    req.set_car(carId);
    Post("/room/create", &req,
         Combine(
             [this](orn::HttpRequest& rq, orn::HttpResponse& rsp) {
                 if (Failed(rsp)) return;
                 const auto result = DecodeResponse<proto::RoomCreateResult>(rq, rsp);
                 if (!result) return;
                 if (result->rid().empty()) {
                     orn::Logger::LogWarning("table record without id:{0}", rq.Uri);
                     return;
                 }
                 // The id has to be in the model before the event goes out, because OnRoomCreated
                 // starts waiting for the current table as soon as it hears it.
                 if (skarn::CounterpartTableModel* m = Model()) m->SetCurrentTID(result->rid());
                 Emit(GGE::ROOM_CREATE_SUCCESS);
             },
             std::move(h)));
}

// The car, ready and seat requests share one message type. Each sets just its own field, and the
// path tells the server which change is meant.
void RoomController::PostRoomChangeCar(const std::string& carId, Handler h) {
    proto::RoomPlayerUpdateRequest req;
    req.set_carid(carId);
    Post("/room/changecar", &req, Plain(std::move(h)));
}

void RoomController::PostRoomInvite(const std::string& friendId, Handler h) {
    proto::RoomInviteFriendRequest req;
    // The accessor ends in an underscore because friend is a C++ keyword and protobuf appends one
    // to such field names.
    req.set_friend_(friendId);
    Post("/room/invite", &req, Plain(std::move(h)));
}

void RoomController::PostRoomAccept(const std::string& roomId, Handler h) {
    proto::RoomAcceptFriendRequest req;
    req.set_roomid(roomId);
    Post("/room/accept", &req,
         Combine(
             [this](orn::HttpRequest& rq, orn::HttpResponse& rsp) {
                 if (Failed(rsp)) return;
                 const auto result = DecodeResponse<proto::RoomEnterResult>(rq, rsp);
                 if (!result) return;
                 if (result->roomid().empty()) {
                     orn::Logger::LogWarning("table record without id:{0}", rq.Uri);
                     return;
                 }
                 // Both values are needed before ROOM_ACCEPT_SUCCESS: OnRoomAcceptSuccess picks
                 // the room branch by the type "room", and then uses the id to choose between
                 // creating a room and opening the one just joined.
                 if (skarn::CounterpartTableModel* m = Model()) {
                     m->SetCurrentTID(result->roomid());
                     m->SetMatchType("room");
                 }
                 Emit(GGE::ROOM_ACCEPT_SUCCESS);
             },
             std::move(h)));
}

void RoomController::PostRoomChangeReady(bool ready, Handler h) {
    proto::RoomPlayerUpdateRequest req;
    req.set_ready(ready);
    Post("/room/changeready", &req, Plain(std::move(h)));
}

void RoomController::PostRoomChangeLocation(std::int32_t seat, Handler h) {
    proto::RoomPlayerUpdateRequest req;
    req.set_location(seat);
    Post("/room/changelocation", &req, Plain(std::move(h)));
}

void RoomController::PostRoomSetAI(bool enable, std::int32_t seat, Handler h) {
    proto::RoomUpdateRequest req;
    // This message is not the player update used for moving seats: the same seat number goes out
    // as loc here and as location there.
    req.set_enableai(enable);
    req.set_loc(seat);
    Post("/room/setai", &req, Plain(std::move(h)));
}

void RoomController::PostRoomKick(const std::string& uid, Handler h) {
    proto::RoomKickMemberRequest req;
    req.set_uid(uid);
    Post("/room/kick", &req, Plain(std::move(h)));
}

void RoomController::PostRoomLeave(Handler h) {
    Post("/room/leave", nullptr,
         Combine(
             [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                 // The room stays current until the server confirms. After a failed leave, updates
                 // for it are still announced and a kick from it is still recognised.
                 if (Failed(rsp)) return;
                 if (skarn::CounterpartTableModel* m = Model()) m->SetCurrentTID("");
             },
             std::move(h)));
}

void RoomController::PostRoomStart(Handler h) {
    Post("/room/start", nullptr, Plain(std::move(h)));
}

// Two conditions come before the request: the push connection has to be logged in, and the three
// tables have to be refreshed. If either fails, h gets a local failure through RefuseNow. The push
// connection matters because group updates and the match activation arrive over it.
void RoomController::PostCreateMatchGroup(const std::string& carId, const std::string& matchType, Handler h) {
    PushService* service = push.Get();
    // The member is empty when OnStart found no service, and this second look-up finds one
    // registered since.
    if (service == nullptr) {
        orn::GameMgr* gm = Gm();
        service = gm ? gm->GetService<PushService>() : nullptr;
    }
    if (service == nullptr || service->StatusCode() != PushService::ST_LOGGED_IN) {
        Toast("ID_MATCH_DISCONNECTED_FROM_MATCH_SERVER");
        orn::Logger::LogError("can not create match when push disconnected");
        RefuseNow(h, "/match/create");
        return;
    }
    // The request is built only when the refresh ends, possibly long after this method has
    // returned. The strings are therefore captured by value, as the caller's references may no
    // longer be valid.
    RefreshMetadata(orn::SafeAction::Wrap<bool>(this, [this, carId, matchType, h = std::move(h)](bool ok) {
        if (!ok) {
            // RefreshState::Finish has already shown the toast for this failure, so only h remains
            // to be told.
            RefuseNow(h, "/match/create");
            return;
        }
        proto::MatchCreateGroupRequest req;
        req.set_car(carId);
        req.set_matchtype(matchType);
        Post("/match/create", &req,
             Combine(
                 [](orn::HttpRequest&, orn::HttpResponse& rsp) {
                     if (Failed(rsp)) return;
                     // The reply's content is not read and no id is stored here, which is why
                     // OnMatchGroupCreated waits until the model has a current table.
                     Emit(GGE::MATCH_GROUP_CREATE_SUCCESS);
                 },
                 h));
    }));
}

void RoomController::PostMatchChangeCar(const std::string& carId, Handler h) {
    proto::MatchGroupUpdateRequest req;
    req.set_carid(carId);
    Post("/match/changecar", &req, Plain(std::move(h)));
}

void RoomController::PostMatchReady(bool ready, Handler h) {
    proto::MatchGroupUpdateRequest req;
    req.set_ready(ready);
    Post("/match/ready", &req, Plain(std::move(h)));
}

// Mode and type are both plain strings, so the compiler does not notice swapped arguments. The
// type is what the model compares with "rank" and "quick".
void RoomController::PostStartMatching(const std::string& matchMode, const std::string& matchType, Handler h) {
    proto::MatchStartReq req;
    req.set_matchmode(matchMode);
    req.set_matchtype(matchType);
    Post("/match/start", &req, Plain(std::move(h)));
}

void RoomController::PostCancelMatching(const std::string& matchType, Handler h) {
    proto::MatchStopReq req;
    req.set_matchtype(matchType);
    Post("/match/stop", &req, Plain(std::move(h)));
}

void RoomController::PostMatchInviteFriend(const std::string& uid, const std::string& matchType, Handler h) {
    proto::MatchInviteFriendRequest req;
    req.set_friend_(uid);
    req.set_matchtype(matchType);
    Post("/match/invite", &req, Plain(std::move(h)));
}

void RoomController::PostAcceptMatchInvite(const std::string& gid, const std::string& carId, Handler h) {
    // As with creating a group, the tables are refreshed before the server is asked, so gid and
    // carId are copied to outlive this call.
    RefreshMetadata(orn::SafeAction::Wrap<bool>(this, [this, gid, carId, h = std::move(h)](bool ok) {
        if (!ok) return;
        proto::MatchAcceptFriendRequest req;
        req.set_gid(gid);
        req.set_tankid(carId);
        Post("/match/accept", &req,
             Combine(
                 [this](orn::HttpRequest& rq, orn::HttpResponse& rsp) {
                     if (Failed(rsp)) return;
                     const auto result = DecodeResponse<proto::MatchEnterResult>(rq, rsp);
                     if (!result) return;
                     if (result->gid().empty()) {
                         orn::Logger::LogWarning("table record without id:{0}", rq.Uri);
                         return;
                     }
                     if (skarn::CounterpartTableModel* m = Model()) {
                         // The id first: its change handlers still see the previous match type.
                         m->SetCurrentTID(result->gid());
                         m->SetMatchType(result->matchtype());
                     }
                     // Shares its event with the room path. OnRoomAcceptSuccess tells the two
                     // apart by the match type, which has to be set by now.
                     Emit(GGE::ROOM_ACCEPT_SUCCESS);
                 },
                 h));
    }));
}

void RoomController::PostMatchKick(const std::string& uid, Handler h) {
    proto::MatchGroupKickRequest req;
    req.set_uid(uid);
    Post("/match/kick", &req, Plain(std::move(h)));
}

void RoomController::PostMatchLeaveGroup(Handler h) {
    Post("/match/leave", nullptr,
         Combine(
             [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                 // A refused leave keeps the group. On success the model is cleared before the
                 // caller's handler runs, and RequestBackHome relies on that order when it leaves
                 // the screen.
                 if (Failed(rsp)) return;
                 if (skarn::CounterpartTableModel* m = Model()) m->ClearCurrent();
             },
             std::move(h)));
}

void RoomController::PostMatchQuit() {
    // No own step and no caller's handler: the reply changes neither the model nor the screens
    // here. OnPushLoggedOut clears the model before it sends this.
    Post("/match/quit", nullptr, orn::NetErrorCodeUtil::Wrap(nullptr));
}

void RoomController::PostStartPractice(const std::string& tankId, const std::string& mapId) {
    proto::StartTrainingMatchReq req;
    req.set_tankid(tankId);
    req.set_mapid(mapId);
    Post("/match/start_training", &req,
         Combine(
             [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                 if (Failed(rsp)) return;
                 if (skarn::CounterpartTableModel* m = Model()) m->IsPractice = false;
                 // The garage stage is left only once the server has accepted the training, so a
                 // refused start keeps the player in the garage.
                 if (IRenderStageHost* host = seams::RenderStageHost()) {
                     host->ExitStage("garage");
                 } else {
                     orn::Logger::LogError("render manager can not exit stage:{0}", "garage");
                 }
             },
             nullptr));
}

// ---- leaving, battle, cars ----

IMatchRoomScreen* RoomController::MatchRoomLogic() const {
    return seams::MatchRoomScreen();
}

bool RoomController::IsMatchRoomOpen() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm && IsFrameOpened(fm->GetFrame(lobby::MATCH_ROOM_FRAME_ID));
}

bool RoomController::IsHomeRoomOpen() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm && IsFrameOpened(fm->GetFrame(lobby::HOME_ROOM_FRAME_ID));
}

bool RoomController::IsMatching() const {
    // True when the room view exists and one of the two room frames is open. It describes what is
    // on screen, not whether the server is searching for a match.
    orn::GameMgr* gm = Gm();
    if (gm == nullptr || gm->GetView(lobby::ROOM_VIEW_ID) == nullptr) return false;
    return IsMatchRoomOpen() || IsHomeRoomOpen();
}

void RoomController::OpenFrame(const char* id) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(id);
}

// Asks the server to leave first and goes home only on success, so a failed leave keeps the player
// on the room screen. If both frames are open, the match room takes precedence.
void RoomController::RequestBackHome() {
    if (!IsMatching()) return;
    if (IsMatchRoomOpen()) {
        // Wrapped because Combine calls the caller's handler outside its own wrap, and this one
        // uses the controller.
        PostMatchLeaveGroup(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
            this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                if (Failed(rsp)) return;
                if (IMatchRoomScreen* logic = MatchRoomLogic()) {
                    logic->BackHome();
                } else {
                    orn::Logger::LogError("no match room logic to go back home");
                }
            }));
    } else if (IsHomeRoomOpen()) {
        // Captures nothing, so it needs no wrap. OnRoomDestroy turns the event into opening the
        // home frame while the lobby handlers are registered.
        PostMatchLeaveGroup([](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (Failed(rsp)) return;
            Emit(GGE::ROOM_DESTROY);
        });
    }
}

// The local counterpart of RequestBackHome: no leave request is sent and no reply awaited, so it
// also works once the connection is lost. It does not clear the model, which is left to the
// caller.
void RoomController::ForceBackHome() {
    if (!IsMatching()) return;
    if (IsMatchRoomOpen()) {
        if (IMatchRoomScreen* logic = MatchRoomLogic()) {
            logic->BackHome();
        } else {
            orn::Logger::LogError("no match room logic to go back home");
        }
    } else if (IsHomeRoomOpen()) {
        Emit(GGE::ROOM_DESTROY);
    }
}

// In a ranked match room the screen receives the callback and decides when to run it. In every
// other case, including a frame with unexpected logic, it runs at once. It is moved only on the
// path that returns, so the last line still holds a usable one.
void RoomController::EnterBattle(std::function<void()> callback) {
    skarn::CounterpartTableModel* model = Model();
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* frame = fm ? fm->GetFrame(lobby::MATCH_ROOM_FRAME_ID) : nullptr;
    if (model && model->MatchType() == "rank" && frame != nullptr) {
        if (auto* logic = dynamic_cast<IMatchRoomScreen*>(frame->Logic())) {
            logic->EnterBattle(std::move(callback));
            return;
        }
        orn::Logger::LogError("ui_match_room has no MatchRoomFrameLogic");
    }
    if (callback) callback();
}

// The frame opens without waiting for the reply, so a refused change shows up only as an error
// toast over the open room.
void RoomController::ChangeCarInHomeRoom(const std::string& carId) {
    PostRoomChangeCar(carId, nullptr);
    OpenFrame(lobby::HOME_ROOM_FRAME_ID);
}

void RoomController::ChangeCarInMatchRoom(const std::string& carId) {
    PostMatchChangeCar(carId, nullptr);
    // Reset before the frame opens. Without a screen the reset is skipped, and the frame is opened
    // all the same.
    if (IMatchRoomScreen* logic = MatchRoomLogic()) logic->ResetRoomData(true);
    OpenFrame(lobby::MATCH_ROOM_FRAME_ID);
}

// Starts three table refreshes on one shared state. The callback gets true when all three report
// code 0, and false at the first other code or at the time-out. If two tables succeed and the
// third reports 5, the result is false at once; had the 5 come first, the later successes would be
// ignored.
void RoomController::RefreshMetadata(RefreshCb cb) {
    auto state = std::make_shared<RefreshState>();
    state->cb = std::move(cb);
    // One callback serves the three tables, and the name it receives selects the flag. Capturing
    // the shared pointer keeps the state alive for as long as a completion or the timer may still
    // use it.
    auto done = orn::SafeAction::Wrap<const std::string&, int>(this, [state](const std::string& name, int code) {
        RefreshState* s = state.get();
        if (s->done) return;
        if (code != 0) {
            s->Finish(false);
            return;
        }
        if (name == GdsTable::BLOB_NAME) s->gds = true;
        if (name == MapConfTable::BLOB_NAME) s->mapconf = true;
        if (name == KVConfTable::BLOB_NAME) s->kvconf = true;
        if (s->gds && s->mapconf && s->kvconf) s->Finish(true);
    });
    // Set before the refreshes start: should one of them complete within its own call, Finish
    // already has a timer to clear.
    state->timer = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [state] { state->Finish(false); }),
                                                 REFRESH_METADATA_TIMEOUT_MS);
    // The refresh goes ahead without a timer, but then only the three completions can end it.
    if (!state->timer) {
        orn::Logger::LogWarning("no timer host for the metadata refresh time-out");
    }
    GdsTable::Refresh(false, done);
    MapConfTable::Refresh(false, done);
    KVConfTable::Refresh(false, done);
}

// ---- push ----

void RoomController::RegisterRouter(orn::StreamMsgRouter* r, const eng::Tracked* owner) {
    // Removes the handlers from the previous router first, so registering twice leaves one set.
    // Passing a null router therefore only unregisters.
    UnregisterRouter();
    router = r;
    routerOwner = owner;
    // Remembers that an owner was given, so that a null routerOwner later means the owner is gone
    // and not that there was none.
    routerOwned = owner != nullptr;
    if (router == nullptr) return;
    using Member = void (RoomController::*)(const orn::StreamMsg&);
    // Taking a member pointer lets one wrapper serve all the opcodes. this is also the key under
    // which UnregisterRouter removes the handlers.
    auto reg = [this](std::int32_t op, Member fn) {
        router->RegisterMsgHandler(op, this,
                                   orn::SafeAction::Wrap<orn::StreamMsgRouter&, const orn::StreamMsg&>(
                                       this, [this, fn](orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
                                           (this->*fn)(msg);
                                       }));
    };
    // The opcodes registered here have to match PUSH_OPCODES: one missing from that list would
    // stay registered after UnregisterRouter.
    reg(orn::Opcode::SCPushRoomUpdate, &RoomController::OnSCPushRoomUpdate);
    reg(orn::Opcode::SCPushRoomInvite, &RoomController::OnSCPushRoomInvite);
    reg(orn::Opcode::SCPushRoomKicked, &RoomController::OnSCPushRoomKicked);
    reg(orn::Opcode::SCPushMatchGroupUpdate, &RoomController::OnSCPushMatchGroupUpdate);
    reg(orn::Opcode::SCPushMatchActivate, &RoomController::OnSCPushMatchActivate);
    reg(orn::Opcode::SCPushMatchInvite, &RoomController::OnSCPushMatchInvite);
    reg(orn::Opcode::SCPushMatchFail, &RoomController::OnSCPushMatchFailed);
    reg(orn::Opcode::SCPushMatchStop, &RoomController::OnSCPushMatchStoped);
    reg(orn::Opcode::SCPushMatchKicked, &RoomController::OnSCPushMatchKicked);
}

void RoomController::UnregisterRouter() {
    // The router belongs to its owner, so once a given owner is gone the pointer must not be used
    // and is merely dropped. Without an owner, whoever passed the router has to keep it alive
    // until this call.
    if (router != nullptr && (!routerOwned || routerOwner.Get() != nullptr)) {
        for (std::int32_t op : PUSH_OPCODES)
            router->UnRegisterMsgHandler(op, this);
    }
    router = nullptr;
    routerOwner = nullptr;
    routerOwned = false;
}

void RoomController::OnSCPushMatchActivate(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushMatchActivate");
    const auto m = DecodePush<proto::SCBattleMatchingActivate>(msg);
    if (!m) return;
    // The same steps as the match branch of OnMatchStatus, so MATCH_ACTIVATED can reach listeners
    // from a push as well as from a status reply.
    if (IMatchInfoSink* sink = seams::MatchInfoSink()) {
        sink->UpdateMatchInfo(m->matchinfo());
    } else {
        orn::Logger::LogWarning("no match info sink");
    }
    Emit(GGE::MATCH_ACTIVATED);
}

void RoomController::OnSCPushMatchGroupUpdate(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushMatchGroupUpdate");
    const auto m = DecodePush<proto::SCBattleMatchGroupUpdate>(msg);
    if (!m) return;
    if (!m->has_group() || m->group().gid().empty()) {
        orn::Logger::LogWarning("table record without id:{0}", msg.Op);
        return;
    }
    skarn::CounterpartTableModel* model = Model();
    if (model == nullptr) return;
    model->UpdateTableByMatchGroupInfo(m->group());
    // Emitted without comparing the gid with the current id, unlike a room update. A listener
    // interested in one group has to compare for itself.
    Emit(GGE::MATCH_GROUP_INFO_UPDATED);
}

void RoomController::OnSCPushMatchFailed(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushMatchFailed");
    const auto m = DecodePush<proto::SCBattleMatchingFail>(msg);
    if (!m) return;
    // Started without a callback: nothing below waits for the tables, so listeners to the event
    // cannot count on fresh data yet.
    GdsTable::Refresh(false, nullptr);
    KVConfTable::Refresh(false, nullptr);
    MapConfTable::Refresh(false, nullptr);
    // Cleared before the event, so that listeners no longer find the failed group as the current
    // table.
    if (skarn::CounterpartTableModel* model = Model()) model->ClearCurrent();
    // The explicit type fixes what the event body holds, since a listener's any_cast has to name
    // the same type.
    Emit(GGE::MATCH_ROOM_FAILED, std::int32_t{m->errorcode()});
}

void RoomController::OnSCPushMatchStoped(const orn::StreamMsg&) {
    orn::Logger::LogMsg("OnSCPushMatchStoped");
}

void RoomController::OnSCPushRoomUpdate(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushRoomUpdate");
    const auto m = DecodePush<proto::SCRoomUpdate>(msg);
    if (!m) return;
    if (!m->has_room() || m->room().rid().empty()) {
        orn::Logger::LogWarning("table record without id:{0}", msg.Op);
        return;
    }
    skarn::CounterpartTableModel* model = Model();
    if (model == nullptr) return;
    model->UpdateTableByRoomInfo(m->room());
    if (m->room().rid() == model->CurrentTID()) Emit(GGE::ROOM_INFO_UPDATED);
}

void RoomController::OnSCPushRoomKicked(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushRoomKicked");
    const auto m = DecodePush<proto::SCRoomKicked>(msg);
    if (!m) return;
    skarn::CounterpartTableModel* model = Model();
    // A kick from another room is ignored. The empty test is needed because protobuf returns an
    // empty string for an unset roomid, which would otherwise equal the empty id of having no
    // room.
    if (model == nullptr || model->CurrentTID().empty() || m->roomid() != model->CurrentTID()) return;
    // The record and the id both go before the event, so OnRoomKicked and other listeners already
    // see a player without a room.
    model->RemoveTableInfo(m->roomid());
    model->SetCurrentTID("");
    Emit(GGE::ROOM_KICKED);
}

void RoomController::OnSCPushRoomInvite(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushRoomInvite");
    const auto m = DecodePush<proto::SCRoomInvite>(msg);
    if (!m) return;
    skarn::CounterpartTableModel* model = Model();
    // An invitation to the table the player is already at is dropped. Without a model there is
    // nothing to compare with, so it is queued.
    if (model != nullptr && m->rid() == model->CurrentTID()) return;
    AddInvite(InviteInfo{m->rid(), m->username(), "room"});
}

void RoomController::OnSCPushMatchInvite(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushMatchInvite");
    const auto m = DecodePush<proto::SCBattleMatchingInvite>(msg);
    if (!m) return;
    skarn::CounterpartTableModel* model = Model();
    if (model != nullptr && m->gid() == model->CurrentTID()) return;
    // The server's match type goes along, where a room invitation carries the fixed "room", so a
    // receiver can tell the two kinds apart.
    AddInvite(InviteInfo{m->gid(), m->username(), m->matchtype()});
}

void RoomController::OnSCPushMatchKicked(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushMatchKicked");
    const auto m = DecodePush<proto::SCBattleMatchKicked>(msg);
    if (!m) return;
    skarn::CounterpartTableModel* model = Model();
    if (model == nullptr || model->CurrentTID().empty() || m->gid() != model->CurrentTID()) return;
    model->ClearCurrent();
    // This event is not among those RegisterEventHandler subscribes to, so the controller does not
    // go home by itself after a group kick.
    Emit(GGE::MATCH_ROOM_KICKED);
}

void RoomController::OnPushLoggedIn(PushService&) {
    orn::GameMgr* gm = Gm();
    // Limited to the home state because the status reply can activate a match or request leaving
    // the group.
    if (gm == nullptr || gm->GetActiveState().ID() != HOME_STATE_ID) return;
    RefreshMatching();
}

void RoomController::OnPushLoggedOut(PushService& service) {
    // Nothing happens unless a room screen is open, or when the service reports a forced
    // disconnect.
    if (!IsMatching() || service.ForceDisconnect()) return;
    orn::Logger::LogMsg("push service disconnected in matching");
    // The model is cleared before the screens go home, so they no longer see the lost group. The
    // quit request comes last and can still be sent because it goes over HTTP and not over the
    // push connection.
    if (skarn::CounterpartTableModel* model = Model()) model->ClearCurrent();
    ForceBackHome();
    PostMatchQuit();
}

// ---- invitations ----

void RoomController::AddInvite(InviteInfo invite) {
    // Queued even when it could be shown at once, so invitations are handed out in order of
    // arrival.
    invites.push_back(std::move(invite));
    DoInvite();
}

void RoomController::TriggerHandleInvite() {
    // Declares the invitation handed out last as dealt with, which lets the next one through.
    handleInvite = true;
    DoInvite();
}

void RoomController::ResumeInvites() {
    // Tries again without opening the gate. This suits a receiver that has just begun to listen,
    // as an invitation still awaiting its answer is not overtaken.
    DoInvite();
}

void RoomController::DoInvite() {
    // handleInvite is true while no invitation is out. If A and B arrive in turn, A is emitted and
    // the gate closes; B stays queued until TriggerHandleInvite opens it.
    if (!handleInvite || invites.empty()) return;
    // Handed out only to a receiver: one given to no one would keep the queue closed for the session.
    orn::GameMgr* gm = Gm();
    if (gm == nullptr || gm->EventMgr().HandlerCount(GGE::ROOM_INVITE) == 0) {
        orn::Logger::LogWarning("invitation kept until a receiver listens:{0}", invites.size());
        return;
    }
    // The gate closes and the entry leaves the queue before the event is sent. A listener that
    // calls TriggerHandleInvite while handling it then gets the next invitation and not the same
    // one again.
    handleInvite = false;
    auto invite = std::make_shared<const InviteInfo>(std::move(invites.front()));
    invites.pop_front();
    Emit(GGE::ROOM_INVITE, invite);
}

// ---- lobby events ----

void RoomController::RegisterEventHandler() {
    // The five events are ones this controller emits itself, so a successful create or accept
    // leads on to its frame only while these handlers are registered.
    eventsRegistered.Register({{GGE::ROOM_DESTROY, {this, &RoomController::OnRoomDestroy}},
                               {GGE::ROOM_KICKED, {this, &RoomController::OnRoomKicked}},
                               {GGE::ROOM_CREATE_SUCCESS, {this, &RoomController::OnRoomCreated}},
                               {GGE::ROOM_ACCEPT_SUCCESS, {this, &RoomController::OnRoomAcceptSuccess}},
                               {GGE::MATCH_GROUP_CREATE_SUCCESS, {this, &RoomController::OnMatchGroupCreated}}});
}

void RoomController::UnregisterEventHandler() {
    // A wait left running could open a room frame after the lobby handlers are gone.
    StopWaits();
    eventsRegistered.Unregister();
}

void RoomController::BackToHomeFrame() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* home = fm ? fm->GetFrame(HOME_FRAME_ID) : nullptr;
    if (home == nullptr || home->FrameInfo() == nullptr) {
        orn::Logger::LogWarning("no frame: {0}", HOME_FRAME_ID);
        return;
    }
    const orn::GUIFrameInfoPtr info = home->FrameInfo();
    // The previous value is saved so that the flag is forced on for this opening alone.
    const bool keep = info->BackwardForbidden;
    info->BackwardForbidden = true;
    // A stacked layer opens on a later pass: the flag is restored once the frame is shown.
    std::weak_ptr<orn::GUIFrameInfo> weak = info;
    // The callback may run after the frame's info has been destroyed. The weak pointer does not
    // keep it alive, and the restore is then skipped.
    fm->Open(HOME_FRAME_ID, [weak, keep] {
        if (auto i = weak.lock()) i->BackwardForbidden = keep;
    });
}

void RoomController::OnRoomDestroy(const orn::Event&) {
    BackToHomeFrame();
}

void RoomController::OnRoomKicked(const orn::Event&) {
    BackToHomeFrame();
}

void RoomController::OnRoomAcceptSuccess(const orn::Event&) {
    // Chooses the next step from the match type and the current id. Type "room" without an id
    // creates a room, and with one sends the car and opens the home room. Any other type without
    // an id creates a match group, and with one opens the match room.
    skarn::CounterpartTableModel* model = Model();
    if (model == nullptr) return;
    IGarageCars* garage = seams::GarageCars();
    const CarRef* car = garage ? garage->CurCar() : nullptr;
    if (car == nullptr) {
        orn::Logger::LogWarning("no current car");
        return;
    }
    // Copied so that the steps below do not depend on the garage's pointer staying valid.
    const std::string carId = car->id;
    if (model->MatchType() == "room") {
        if (model->CurrentTID().empty()) {
            PostRoomCreate(carId, nullptr);
        } else {
            PostRoomChangeCar(carId, nullptr);
            OpenFrame(lobby::HOME_ROOM_FRAME_ID);
        }
        return;
    }
    if (model->CurrentTID().empty()) {
        PostCreateMatchGroup(carId, model->MatchType(), nullptr);
    } else {
        if (IMatchRoomScreen* logic = MatchRoomLogic()) logic->ResetRoomData(false);
        OpenFrame(lobby::MATCH_ROOM_FRAME_ID);
    }
}

void RoomController::OnRoomCreated(const orn::Event&) {
    // The create reply brings only the id, so the frame has to wait for the table itself. The type
    // is tested inside the callback because it may have changed by then.
    WaitForCurrentTable([this] {
        skarn::CounterpartTableModel* model = Model();
        if (model && model->MatchType() == "room") OpenFrame(lobby::HOME_ROOM_FRAME_ID);
    });
}

void RoomController::OnMatchGroupCreated(const orn::Event&) {
    WaitForCurrentTable([this] {
        skarn::CounterpartTableModel* model = Model();
        if (model == nullptr) return;
        const std::string& type = model->MatchType();
        // Only ranked and quick groups use the match room. If the type has become something else
        // during the wait, no frame opens.
        if (type != "rank" && type != "quick") return;
        if (IMatchRoomScreen* logic = MatchRoomLogic()) logic->ResetRoomData(true);
        OpenFrame(lobby::MATCH_ROOM_FRAME_ID);
    });
}

void RoomController::WaitForCurrentTable(std::function<void()> then) {
    // Shared by the immediate test and the repeated one. The model is fetched anew each time, so a
    // missing model simply counts as not ready.
    auto ready = [this] {
        skarn::CounterpartTableModel* model = Model();
        return model != nullptr && model->GetCurrentTableInfo() != nullptr;
    };
    if (ready()) {
        then();
        return;
    }
    // The callback has to cancel its own interval, but the handle is known only after
    // SetFrameInterval returns. The shared holder is filled then and read on a later run. There is
    // no time-out: the wait ends when the table appears or StopWaits is called.
    auto handle = std::make_shared<orn::CoroutineMgr::TimeoutHandle>();
    *handle = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, [this, ready, then, handle] {
        if (!ready()) return;
        // Cancelled and taken off the list before then() runs, so the continuation is not repeated
        // and does not find its own finished wait in the list.
        orn::CoroutineMgr::ClearTimeout(*handle);
        std::erase(waits, *handle);
        then();
    }));
    waits.push_back(*handle);
}

void RoomController::StopWaits() {
    for (const auto& w : waits)
        orn::CoroutineMgr::ClearTimeout(w);
    // Emptying the list makes a repeated call do nothing, which matters because
    // UnregisterEventHandler, OnDestroy and the destructor each call this.
    waits.clear();
}

} // namespace skarn
