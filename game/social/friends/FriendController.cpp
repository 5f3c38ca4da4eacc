/*
 * Sends the friend requests over HTTP and brings their answers, together with two server pushes,
 * into FriendModel. Where an answer changes the model, the public method supplies a handler for
 * that, and GetList or PostUid chains it ahead of the caller's one and sends the request. OnOk
 * guards these handlers: a failed answer, or one that arrives when the model is gone, changes
 * nothing. The controller holds no friend data itself; its one piece of state is the push router,
 * kept from OnStart to OnDestroy.
 */
#include "game/social/friends/FriendController.h"

#include <any>
#include <memory>
#include <optional>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/config/IStreamRouterOwner.h"
#include "game/services/HandlerChain.h"
#include "game/social/friends/FriendModel.h"
#include "game/ui/UiSeams.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Looked up at each use and not cached, so a late answer gets null instead of a stale pointer when
// the app, manager or model is gone.
FriendModel* Model() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<FriendModel>() : nullptr;
}

// Reaches the push service by name and through the IStreamRouterOwner interface, so its concrete
// class is not needed here. Null when the service is absent or does not carry a router.
orn::StreamMsgRouter* PushRouter() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    auto* owner = gm ? dynamic_cast<IStreamRouterOwner*>(gm->GetService("PushService")) : nullptr;
    return owner ? &owner->Router() : nullptr;
}

orn::HttpRouter* RouterFor(const char* path) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) orn::Logger::LogError("no http router for:{0}", path);
    return r;
}

// Builds a new map per request, so requests never share user data.
std::shared_ptr<orn::HttpUserData> SkipBlock() {
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    return userData;
}

// The controller's own handler: runs only on success, with the model found at answer time.
template <typename F> orn::HttpHandler OnOk(F f) {
    return [f = std::move(f)](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) return;
        if (FriendModel* m = Model()) f(*m, rsp);
    };
}

// Rejects an empty body before parsing: in protobuf, zero bytes are a valid message with every
// field at its default, and the model would be handed an empty uid.
template <typename T> std::optional<T> Payload(const orn::HttpResponse& rsp) {
    if (!rsp.Data || rsp.Data->empty()) return std::nullopt;
    return rsp.PbMsg<T>();
}

void GetList(const char* path, orn::HttpHandler own, orn::HttpHandler handler) {
    if (orn::HttpRouter* r = RouterFor(path))
        r->GetEmpty(path, ChainHandlers(std::move(own), std::move(handler)), false,
                    FriendController::LIST_TIMEOUT_MS, SkipBlock());
}

// An empty own handler is allowed, as AddFriend passes one, so ChainHandlers has to cope with it.
// The uid is copied into the message.
void PostUid(const char* path, const std::string& uid, orn::HttpHandler own, orn::HttpHandler handler) {
    orn::HttpRouter* r = RouterFor(path);
    if (r == nullptr) return;
    proto::FriendReq req;
    req.set_uid(uid);
    r->PostPbMsg(path, req, ChainHandlers(std::move(own), std::move(handler)));
}

// A garbled list answer is not an empty list: the model keeps what it holds.
template <void (FriendModel::*Update)(const proto::FriendListRes&)> orn::HttpHandler ListUpdate() {
    // Payload is not used here: protobuf writes a message with no fields set as zero bytes, so an
    // empty body can be a real answer with no entries.
    return OnOk([](FriendModel& m, orn::HttpResponse& rsp) {
        std::optional<proto::FriendListRes> res = rsp.PbMsg<proto::FriendListRes>();
        if (!res) {
            orn::Logger::LogError("Deserialize failed.");
            return;
        }
        (m.*Update)(*res);
    });
}

} // namespace

// Registers both push handlers under this as their owner, the same key OnDestroy uses to remove
// them. The lambdas hold a raw this, so OnDestroy has to run before the controller is deleted.
void FriendController::OnStart() {
    Router = PushRouter();
    if (Router == nullptr) {
        orn::Logger::LogWarning("push service not registered: no friend push handler");
        return;
    }
    Router->RegisterMsgHandler(orn::Opcode::SC_FRIEND_NEW_REQUEST, this,
                               [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) { OnSCNewFriendRequest(m); });
    Router->RegisterMsgHandler(orn::Opcode::SC_FRIEND_ACCEPT_REQUEST, this,
                               [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) { OnSCAcceptFriendRequest(m); });
}

// Router may point to a router that no longer exists, so it is only compared with the current one
// and used after they match. A service replaced since OnStart fails the comparison and is left
// alone.
void FriendController::OnDestroy() {
    // The service may have gone first: unregister only from the router it still carries.
    if (Router != nullptr && PushRouter() == Router) {
        Router->UnRegisterMsgHandler(orn::Opcode::SC_FRIEND_NEW_REQUEST, this);
        Router->UnRegisterMsgHandler(orn::Opcode::SC_FRIEND_ACCEPT_REQUEST, this);
    }
    // Makes a second OnDestroy do nothing.
    Router = nullptr;
}

void FriendController::OnSCNewFriendRequest(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCNewFriendRequest");
    std::optional<proto::FriendRes> res = msg.PbValue<proto::FriendRes>();
    if (!res) {
        orn::Logger::LogError("Deserialize failed.");
        return;
    }
    // The model merges by uid, so a repeated push replaces the request instead of adding it twice.
    if (FriendModel* m = Model()) m->AddNewFriendRequest(*res);
}

// Adds the friend only; unlike AcceptFriendRequest it leaves the request list as it is.
void FriendController::OnSCAcceptFriendRequest(const orn::StreamMsg& msg) {
    std::optional<proto::FriendRes> res = msg.PbValue<proto::FriendRes>();
    if (!res) {
        orn::Logger::LogError("Deserialize failed.");
        return;
    }
    if (FriendModel* m = Model()) m->AddPlayerToFriendList(*res);
}

void FriendController::GetFriendList(orn::HttpHandler handler) {
    GetList(LIST_PATH, ListUpdate<&FriendModel::UpdateFriendList>(), std::move(handler));
}

void FriendController::GetFriendReqList(orn::HttpHandler handler) {
    GetList(REQUEST_LIST_PATH, ListUpdate<&FriendModel::UpdateFriendReqList>(), std::move(handler));
}

void FriendController::GetBlackList(orn::HttpHandler handler) {
    GetList(BLACK_LIST_PATH, ListUpdate<&FriendModel::UpdateBlackList>(), std::move(handler));
}

// Has no handler of its own: the answer goes to the caller alone and the model is not touched.
void FriendController::UpdateFriendsState(orn::HttpHandler handler) {
    if (orn::HttpRouter* r = RouterFor(UPDATE_PATH))
        r->PostEmpty(UPDATE_PATH, std::move(handler), false, LIST_TIMEOUT_MS, SkipBlock());
}

// A sent request is not recorded in the model, hence the empty own handler. The friend appears
// later, through the push handled by OnSCAcceptFriendRequest or a new list fetch.
void FriendController::AddFriend(const std::string& uid, orn::HttpHandler handler) {
    PostUid(SEND_PATH, uid, nullptr, std::move(handler));
}

// Removes the uid named in the answer, not the one asked for, so an answer without a readable body
// leaves the list alone.
void FriendController::DeleteFriend(const std::string& uid, orn::HttpHandler handler) {
    PostUid(REMOVE_PATH, uid, OnOk([](FriendModel& m, orn::HttpResponse& rsp) {
                if (auto res = Payload<proto::FriendRemoveRes>(rsp)) m.RemoveFromFriendList(res->uid());
            }),
            std::move(handler));
}

// The answer carries the whole entry, so the friend is added without fetching the list again and
// then leaves the request list. An unreadable answer changes neither list.
void FriendController::AcceptFriendRequest(const std::string& uid, orn::HttpHandler handler) {
    PostUid(ACCEPT_PATH, uid, OnOk([](FriendModel& m, orn::HttpResponse& rsp) {
                const std::optional<proto::FriendRes> res = Payload<proto::FriendRes>(rsp);
                if (!res) return;
                m.AddPlayerToFriendList(*res);
                m.RemoveFromFriendReqList(res->uid());
            }),
            std::move(handler));
}

// Hands the whole message over so that the model can tell a missing uid from a present one.
void FriendController::RejectFriendRequest(const std::string& uid, orn::HttpHandler handler) {
    PostUid(REJECT_PATH, uid, OnOk([](FriendModel& m, orn::HttpResponse& rsp) {
                if (auto res = Payload<proto::FriendRemoveRes>(rsp)) m.RemoveFromFriendReqList(*res);
            }),
            std::move(handler));
}

// Takes the player off the friend list only. The answer is read for its uid alone, so the blocked
// list shows the player after the next GetBlackList.
void FriendController::BlockUser(const std::string& uid, orn::HttpHandler handler) {
    PostUid(BLOCK_PATH, uid, OnOk([](FriendModel& m, orn::HttpResponse& rsp) {
                if (auto res = Payload<proto::FriendRemoveRes>(rsp)) m.RemoveFromFriendList(res->uid());
            }),
            std::move(handler));
}

// Shortens the blocked list only; the player does not return to the friend list.
void FriendController::UnblockUser(const std::string& uid, orn::HttpHandler handler) {
    PostUid(UNBLOCK_PATH, uid, OnOk([](FriendModel& m, orn::HttpResponse& rsp) {
                if (auto res = Payload<proto::FriendRemoveRes>(rsp)) m.RemoveFromBlackList(*res);
            }),
            std::move(handler));
}

} // namespace skarn
