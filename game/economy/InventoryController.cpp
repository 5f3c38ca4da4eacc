#include "game/economy/InventoryController.h"

#include <exception>
#include <limits>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/UserInventoryModel.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/item_store.pb.h"
#include "protocol/stream_push_chat.pb.h"

namespace skarn {

void InventoryController::OnStart() {
    push_.Register(orn::Opcode::SCRedeemerUpdate, this, [this](const orn::StreamMsg& m) { OnSCPushRedeemerChanged(m); },
                   "the inventory");
}

void InventoryController::OnDestroy() {
    push_.Reset();
}

UserInventoryModel* InventoryController::Model() const {
    UserInventoryModel* m = seams::FirstModel<UserInventoryModel>();
    if (m == nullptr) orn::Logger::LogWarning("no UserInventoryModel");
    return m;
}

void InventoryController::UpdateInventory(const RedeemerDataList& list) {
    if (list.empty()) {
        orn::Logger::LogWarning("redeemerList is null or empty.");
        return;
    }
    UserInventoryModel* m = Model();
    if (m == nullptr) return;
    m->OnRedeemerUpdate(list);
    Broadcast(list);
}

void InventoryController::OnRedeemerUpdate(const ProtoTradeList& trades) {
    if (trades.empty()) return;
    orn::Logger::LogMsg("user redeemer update");
    std::unique_ptr<ProtoRedeemerList> merged = RedeemerDataHelper::MergeAfterChangeRedeemers(&trades);
    UpdateInventory(RedeemerDataHelper::ParseRedeemerDataList(merged.get()));
}

void InventoryController::AddRedeemerManually(const RedeemerDataPtr& delta) {
    if (!delta) return;
    AddRedeemerManually(RedeemerDataList{delta});
}

void InventoryController::AddRedeemerManually(const RedeemerDataList& deltas) {
    if (deltas.empty()) return;
    orn::Logger::LogMsg("AddRedeemerManually");
    UserInventoryModel* m = Model();
    if (m == nullptr) return;
    m->AddRedeemers(deltas);
    Broadcast(deltas);
}

void InventoryController::Broadcast(const RedeemerDataList& list) {
    orn::GameMgr* gm = seams::Gm();
    UserInventoryModel* m = seams::FirstModel<UserInventoryModel>();
    if (gm == nullptr || m == nullptr) return;
    // Local to this broadcast: a listener's own change starts a broadcast with a set of its own. Rows keep
    // their type text alive should a listener rebuild the table.
    std::vector<redeemers::Ptr> types;
    for (const RedeemerDataPtr& r : list) {
        if (!r) continue;
        const redeemers::Ptr* row = redeemers::dic().try_get(r->ID);
        if (row == nullptr || !*row) continue;
        bool seen = false;
        for (const redeemers::Ptr& t : types)
            seen = seen || t->type == (*row)->type;
        if (!seen) types.push_back(*row);
    }
    for (const redeemers::Ptr& t : types) {
        orn::Logger::LogMsg("Broadcast redeemer list changed. type = {0}", t->type);
        gm->EventMgr().EmitEvent(
            orn::GeneralEvent(orn::GameGeneralEvents::RedeemerDictChanged(t->type), m->GetChangeBody(t->type)));
    }
}

void InventoryController::UpdateGoldAndGemWithServer() {
    UpdateInventoryWithServer({"resource_gold", "resource_diamond"});
}

void InventoryController::UpdateInventoryWithServer(const std::vector<std::string>& ids, orn::HttpHandler handler) {
    if (ids.empty()) return;
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", SYNC_PATH);
        return;
    }
    proto::SyncRedeemerListReq req;
    for (const std::string& id : ids)
        req.add_redeemers(id);
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    auto own = orn::SafeAction::Wrap<const orn::HttpResponse&>(this, [this](const orn::HttpResponse& rsp) {
        OnSyncResponse(rsp);
    });
    r->PostPbMsg(
        SYNC_PATH, req,
        [own = std::move(own), handler = std::move(handler)](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            // The caller's handler runs even when ours fails.
            try {
                own(rsp);
            } catch (const std::exception& ex) {
                orn::Logger::LogException(ex, "redeemer sync handler failed:{0}", SYNC_PATH);
            } catch (...) {
                orn::Logger::LogError("redeemer sync handler failed:{0}", SYNC_PATH);
            }
            if (handler) handler(q, rsp);
        },
        false, orn::HttpRequest::DefaultTimeout, std::move(userData));
}

void InventoryController::OnSyncResponse(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::SyncRedeemerListRes> res = rsp.PbMsg<proto::SyncRedeemerListRes>();
    if (!res || res->redeemerlist().empty()) {
        orn::Logger::LogError("redeemerInfoList is null.");
        return;
    }
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    RedeemerDataList list;
    list.reserve(static_cast<std::size_t>(res->redeemerlist().size()));
    for (const proto::UserRedeemerInfo& info : res->redeemerlist()) {
        const std::int64_t q = info.quantity();
        if (q < lo || q > hi)
            orn::Logger::LogWarning("redeemer quantity out of range: {0} {1}", info.redeemerid(), q);
        list.push_back(std::make_shared<RedeemerData>(info.redeemerid(), static_cast<std::int32_t>(std::clamp(q, lo, hi))));
    }
    UpdateInventory(list);
}

void InventoryController::OnSCPushRedeemerChanged(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushRedeemerChanged");
    std::optional<proto::SCRedeemerUpdate> m = msg.PbValue<proto::SCRedeemerUpdate>();
    if (!m) {
        orn::Logger::LogWarning("decode push msg failed:{0}", msg.Op);
        return;
    }
    UpdateInventory(RedeemerDataHelper::ParseRedeemerDataList(&m->redeemers()));
}

} // namespace skarn
