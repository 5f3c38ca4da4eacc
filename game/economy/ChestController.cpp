/*
 * Sends the chest requests and applies their answers to the player's state. Each request finds the
 * router, builds its message and posts it with a chained handler, so the controller's Handle
 * method runs before the caller's. Successful answers refresh the user's base properties and then,
 * or just before, change the ChestModel, which raises its own change event. The only state kept
 * here is the set of chest ids whose open has not been answered yet.
 */
#include "game/economy/ChestController.h"

#include <exception>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Errcode.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/config/LoginModel.h"
#include "game/data/HomeStoreSeams.h"
#include "game/economy/ChestModel.h"
#include "game/economy/HandlerChain.h"
#include "game/economy/InventoryController.h"
#include "game/rooms/RankBattleController.h"
#include "game/services/PushNotificationService.h"
#include "game/social/user/UserController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/car_chest.pb.h"
#include "protocol/login.pb.h"

namespace skarn {
namespace {

// Looked up for each use, so a missing model costs only a warning and the rest of the answer still
// applies.
ChestModel* Chests() {
    ChestModel* m = seams::FirstModel<ChestModel>();
    if (m == nullptr) orn::Logger::LogWarning("no ChestModel");
    return m;
}

orn::HttpHandler Chain(const eng::Tracked* self, const char* path,
                       std::function<void(const orn::HttpResponse&)> own, orn::HttpHandler handler) {
    return ChainHandlers(self, "chest handler failed", path, std::move(own), std::move(handler));
}

// The missing router is logged here, so the request methods just return on null; nothing is sent
// and their handler is not called.
orn::HttpRouter* Router(const char* path) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) orn::Logger::LogError("no http router for:{0}", path);
    return r;
}

} // namespace

void ChestController::OnStart() {
    const auto* lm = seams::FirstModel<LoginModel>();
    // Without a LoginModel the reminders are initialised as off; only the exact text "y" turns
    // them on.
    const bool on = lm != nullptr && lm->LoginData.usersetting().openchest() == "y";
    auto* pns = seams::FirstService<PushNotificationService>();
    if (PushNotificationEvents* ev = pns ? pns->Events() : nullptr) ev->InitOpenChestNotifications(on);
}

void ChestController::GetChestList(orn::HttpHandler handler) {
    orn::HttpRouter* r = Router(USERDATA_PATH);
    if (r == nullptr) return;
    r->GetEmpty(USERDATA_PATH,
                Chain(
                    this, USERDATA_PATH, [this](const orn::HttpResponse& rsp) { HandleChestUserData(rsp); },
                    std::move(handler)));
}

void ChestController::StartToUnlockChest(const std::string& chestId, orn::HttpHandler handler) {
    orn::HttpRouter* r = Router(UNLOCK_PATH);
    if (r == nullptr) return;
    proto::UnlockChestReq req;
    req.set_chestid(chestId);
    r->PostPbMsg(UNLOCK_PATH, req,
                 Chain(
                     this, UNLOCK_PATH,
                     [this](const orn::HttpResponse& rsp) { HandleStartToUnlockChestResult(rsp); },
                     std::move(handler)));
}

void ChestController::OpenChest(const std::string& chestId, std::int32_t openType, std::int32_t unitPrice,
                                std::int32_t cost, orn::HttpHandler handler) {
    // A second tap would send a second (maybe paid) open of the same chest.
    if (opening_.count(chestId) != 0) {
        orn::Logger::LogWarning("chest open in flight:{0}", chestId);
        return;
    }
    orn::HttpRouter* r = Router(OPEN_PATH);
    if (r == nullptr) return;
    proto::OpenChestReq req;
    req.set_chestid(chestId);
    req.set_type(openType);
    // Type 3 (Pay) alone carries the cost. An open of type 2 called with cost 50 sends its type
    // and unit price but leaves the cost unset.
    if (openType == static_cast<std::int32_t>(ChestModel::ChestOpenType::Pay)) req.set_cost(cost);
    req.set_unitprice(unitPrice);
    // Marked only once the router is known to exist, because the answer's callback is what removes
    // the id; marking it before the early return above would block this chest's later opens. It
    // precedes the post so that the removal cannot come before the insertion.
    opening_.insert(chestId);
    r->PostPbMsg(OPEN_PATH, req,
                 Chain(
                     this, OPEN_PATH,
                     [this, chestId](const orn::HttpResponse& rsp) {
                         // The id is released first, whatever the answer holds, so a failed open
                         // can be tried again and the caller's handler already sees OpenInFlight
                         // as false. It is captured by value because the caller's string may be
                         // gone when the answer arrives.
                         opening_.erase(chestId);
                         HandleOpenChestResult(rsp);
                     },
                     std::move(handler)));
}

void ChestController::SetChest(const std::string& boxId, const std::string& purchaseItemId,
                               RedeemerDataList rewards, std::function<void()> closeCb,
                               bool backwardForbidden, bool honorChest) {
    IChestShow* show = seams::ChestShow();
    if (show == nullptr) {
        // Without the screen the caller's flow still ends.
        orn::Logger::LogWarning("no chest show:{0}", boxId);
        if (closeCb) closeCb();
        return;
    }
    show->SetChest(boxId, purchaseItemId, std::move(rewards), std::move(closeCb), backwardForbidden,
                   honorChest);
}

void ChestController::HandleChestUserData(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) return;
    std::optional<proto::ChestUserDataRes> res = rsp.PbMsg<proto::ChestUserDataRes>();
    if (!res) {
        orn::Logger::LogError("decode chest userdata failed");
        return;
    }
    // The base properties are refreshed first, so the change event raised by SetUserData goes out
    // when they are already current.
    UserController::OnRefreshBaseProperty(&res->base());
    // The pointer leads into the local decoded message and is valid for this call only.
    if (ChestModel* m = Chests()) m->SetUserData(&*res);
}

void ChestController::HandleStartToUnlockChestResult(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        // A refused unlock goes to the shared error handling and leaves the slots as they were.
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::UnlockChestRes> res = rsp.PbMsg<proto::UnlockChestRes>();
    if (!res) {
        orn::Logger::LogError("decode chest unlock failed");
        return;
    }
    UserController::OnRefreshBaseProperty(&res->base());
    if (ChestModel* m = Chests()) m->UpdateChestEndTime(*res);
}

void ChestController::HandleOpenChestResult(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        // An expired chest config makes the client request the rank battle config. On each failed
        // answer the method returns before DeleteChest, so the chest keeps its slot.
        if (rsp.ErrorCode == orn::Errcode::WERR_CHEST_CONFIG_EXPIRED)
            if (auto* rb = seams::FirstController<RankBattleController>()) rb->GetRankBattleConfig({});
        return;
    }
    std::optional<proto::OpenChestRes> res = rsp.PbMsg<proto::OpenChestRes>();
    if (!res) {
        orn::Logger::LogError("decode chest open failed");
        return;
    }
    // The slot is chosen by the chest id in the answer, not by the one that was requested.
    if (ChestModel* m = Chests()) m->DeleteChest(res->chestid());
    // The whole answer applies now, gold and diamonds included: the show only animates what it granted, so
    // a balance pushed or synced before its flights land cannot be counted twice.
    UserController::OnRefreshBaseProperty(&res->base());
}

} // namespace skarn
