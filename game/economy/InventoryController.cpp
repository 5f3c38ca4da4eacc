/*
 * Writes balance changes into the UserInventoryModel, then raises one event for each redeemer type
 * touched. Pushes, trade results and sync responses meet in UpdateInventory, which carries
 * absolute balances, while manual deltas go through AddRedeemers; both paths end in Broadcast. The
 * model has to be written first, because event bodies are read back from it and not from the
 * incoming list. Listeners may change the inventory again or remove the controller, so Broadcast
 * and Raise work from locals and shared pointers.
 */
#include "game/economy/InventoryController.h"

#include <array>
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
    push_.Register(
        orn::Opcode::SCRedeemerUpdate, this, [this](const orn::StreamMsg& m) { OnSCPushRedeemerChanged(m); },
        "the inventory");
}

void InventoryController::OnDestroy() {
    push_.Reset();
}

// Looked up on each call, so no stored pointer can outlive the model; callers must handle null.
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
    // These are balances after the trade, not differences, so they go to UpdateInventory; adding
    // them as deltas would count the held amount twice.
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
    // Adds to the held balances, unlike OnRedeemerUpdate. The broadcast needs only the ids of the
    // deltas, since the bodies come from the updated model.
    m->AddRedeemers(deltas);
    Broadcast(deltas);
}

void InventoryController::Broadcast(const RedeemerDataList& list) {
    orn::GameMgr* gm = seams::Gm();
    if (gm == nullptr || seams::FirstModel<UserInventoryModel>() == nullptr) return;
    // Local to this broadcast, so that a listener's own change starts a broadcast with a set of its own.
    // Rows keep their type text alive should a listener rebuild the table; a few types fit inline.
    constexpr std::size_t kInline = 8;
    // The first eight distinct types sit in the array and later ones in moreTypes. The at helper
    // hides the split: index 7 reads the array's last slot and index 8 reads moreTypes[0].
    std::array<redeemers::Ptr, kInline> inlineTypes;
    std::vector<redeemers::Ptr> moreTypes;
    std::size_t count = 0;
    auto at = [&](std::size_t i) -> const redeemers::Ptr& {
        return i < kInline ? inlineTypes[i] : moreTypes[i - kInline];
    };
    for (const RedeemerDataPtr& r : list) {
        if (!r) continue;
        const redeemers::Ptr* row = redeemers::dic().try_get(r->ID);
        if (row == nullptr || !*row) continue;
        bool seen = false;
        // Compares the type, not the id: two ids whose rows share a type give one event, because
        // its body already covers every record of that type.
        for (std::size_t i = 0; i < count && !seen; ++i)
            seen = at(i)->type == (*row)->type;
        if (seen) continue;
        if (count < kInline) {
            inlineTypes[count] = *row;
        } else {
            moreTypes.push_back(*row);
        }
        ++count;
    }
    // A listener may remove this controller or the model: both are looked up again after each event.
    const eng::Weak<const eng::Tracked> self(this);
    for (std::size_t i = 0; i < count; ++i) {
        // Must come before Raise, which uses events_ and would touch a destroyed controller if the
        // previous listener had removed it.
        if (self.Get() == nullptr) return;
        const redeemers::Ptr row = at(i);
        orn::Logger::LogMsg("Broadcast redeemer list changed. type = {0}", row->type);
        Raise(*gm, row->type);
    }
}

void InventoryController::Raise(orn::GameMgr& gm, const std::string& type) {
    const UserInventoryModel* m = seams::FirstModel<UserInventoryModel>();
    if (m == nullptr) return;
    // The event name is built only the first time a type is raised; later raises find the stored
    // event.
    std::shared_ptr<TypeEvent>* slot = events_.try_get(type);
    if (slot == nullptr) {
        slot = &events_
                    .try_emplace(
                        type, std::make_shared<TypeEvent>(orn::GameGeneralEvents::RedeemerDictChanged(type)))
                    .first->second;
    }
    // Held here: a listener may free this controller while its event is in flight.
    const std::shared_ptr<TypeEvent> te = *slot;
    // Outer listeners may still be reading the shared event's body, so a nested raise of the same
    // type sends a separate event and leaves that body and the flag alone.
    if (te->inFlight) {
        gm.EventMgr().EmitEvent(orn::GeneralEvent(te->event.Name(), m->GetChangeBody(type)));
        return;
    }
    te->event.body = m->GetChangeBody(type);
    te->inFlight = true;
    // Clears the flag and body even when a listener throws; otherwise the type would look in
    // flight for good and each later raise would allocate its own event. It is declared after te,
    // so it is destroyed before te lets go of the event.
    struct Done {
        TypeEvent& te;
        ~Done() {
            te.inFlight = false;
            te.event.body.reset();
        }
    } done{*te};
    gm.EventMgr().EmitEvent(te->event);
}

void InventoryController::UpdateGoldAndGemWithServer() {
    UpdateInventoryWithServer({"resource_gold", "resource_diamond"});
}

void InventoryController::UpdateInventoryWithServer(const std::vector<std::string>& ids,
                                                    orn::HttpHandler handler) {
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
    // Bound weakly to the controller: if it is gone when the response arrives, this part is
    // skipped, but the caller's handler below still runs.
    auto own = orn::SafeAction::Wrap<const orn::HttpResponse&>(
        this, [this](const orn::HttpResponse& rsp) { OnSyncResponse(rsp); });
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
        // The inventory stays as it was and nothing is broadcast; the caller's handler still
        // receives the failed response.
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::SyncRedeemerListRes> res = rsp.PbMsg<proto::SyncRedeemerListRes>();
    // A body that does not decode and an empty list are treated alike: an error is logged and the
    // held balances stay.
    if (!res || res->redeemerlist().empty()) {
        orn::Logger::LogError("redeemerInfoList is null.");
        return;
    }
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    RedeemerDataList list;
    list.reserve(static_cast<std::size_t>(res->redeemerlist().size()));
    for (const proto::UserRedeemerInfo& info : res->redeemerlist()) {
        // The server's quantity may be wider than the 32 bits a record holds. It is clamped, not
        // truncated, so 3000000000 is stored as 2147483647 instead of wrapping to a negative
        // balance; the warning does not drop the record.
        const std::int64_t q = info.quantity();
        if (q < lo || q > hi)
            orn::Logger::LogWarning("redeemer quantity out of range: {0} {1}", info.redeemerid(), q);
        list.push_back(std::make_shared<RedeemerData>(info.redeemerid(),
                                                      static_cast<std::int32_t>(std::clamp(q, lo, hi))));
    }
    UpdateInventory(list);
}

void InventoryController::OnSCPushRedeemerChanged(const orn::StreamMsg& msg) {
    orn::Logger::LogMsg("OnSCPushRedeemerChanged");
    std::optional<proto::SCRedeemerUpdate> m = msg.PbValue<proto::SCRedeemerUpdate>();
    // A push that does not decode is dropped whole, so no partial balances reach the model.
    if (!m) {
        orn::Logger::LogWarning("decode push msg failed:{0}", msg.Op);
        return;
    }
    UpdateInventory(RedeemerDataHelper::ParseRedeemerDataList(&m->redeemers()));
}

} // namespace skarn
