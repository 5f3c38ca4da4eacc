/*
 * Posts a trade of trophies for the current honor chest offer and, when the answer comes, applies
 * it to the user and starts the chest show. Trade does its checks before anything is sent, and
 * inFlight_ spans the time from posting to the answer. Each refused check returns false and drops
 * the handler without calling it.
 */
#include "game/store/HonorChestController.h"

#include <exception>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/economy/ChestController.h"
#include "game/economy/HonorChestModel.h"
#include "game/social/user/UserController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

const proto::HonorChestTradeItem* Offer() {
    auto* m = seams::FirstModel<HonorChestModel>();
    const proto::HonorChestTradeItem* offer = m ? m->GetHonorChestTradeItem() : nullptr;
    if (offer == nullptr) orn::Logger::LogError("cannot get honor_chest tradeItem");
    return offer;
}

} // namespace

bool HonorChestController::Trade(orn::HttpHandler handler) {
    const proto::HonorChestTradeItem* offer = Offer();
    if (offer == nullptr) return false;
    const RedeemerDataPtr trophies = HonorChestModel::GetUserTrophy();
    // Holding exactly the required amount is enough: with 30 required, 30 passes and 29 gets the
    // toast. A missing trophy record counts as too few.
    if (!trophies || trophies->Quantity < offer->requireamount()) {
        orn::NetHooks::Toast().ShowToast(seams::LocString("ID_CHEST_CROWN_CHEST_DIALOG_OPEN_WARNING"));
        return false;
    }
    if (inFlight_) {
        orn::Logger::LogWarning("honor chest trade in flight:{0}", offer->boxid());
        return false;
    }
    orn::HttpRouter* router = seams::HttpRouter();
    if (router == nullptr) {
        orn::Logger::LogError("no http router for:{0}", TRADE_PATH);
        return false;
    }
    proto::TradeHonorChestReq req;
    req.set_boxid(offer->boxid());
    // Set before posting, so an answer delivered while PostPbMsg is still running would clear it
    // last and not leave it stuck at true.
    inFlight_ = true;
    auto own = orn::SafeAction::Wrap<const orn::HttpResponse&>(this, [this](const orn::HttpResponse& rsp) {
        // Cleared before the answer is handled, so an early return or an exception in
        // OnTradeResponse can't block later trades.
        inFlight_ = false;
        OnTradeResponse(rsp);
    });
    router->PostPbMsg(
        TRADE_PATH, req,
        [own = std::move(own), handler = std::move(handler)](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            // An exception from this controller's part is logged here, so the caller's handler
            // still gets its turn, for failed answers too.
            try {
                own(rsp);
            } catch (const std::exception& ex) {
                orn::Logger::LogException(ex, "honor chest handler failed");
            }
            if (handler) handler(q, rsp);
        });
    return true;
}

void HonorChestController::OnTradeResponse(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    auto res = rsp.PbMsg<proto::TradeHonorChestRes>();
    if (!res) {
        orn::Logger::LogError("decode honor chest trade failed");
        return;
    }
    auto merged = RedeemerDataHelper::MergeObtainedRedeemers(&res->base().trades());
    auto* user = seams::FirstController<UserController>();
    const proto::HonorChestTradeItem* offer = Offer();
    // The whole answer applies, gold included: the show animates it and adds nothing.
    if (user) user->UpdateBaseUserProperty(&res->base());
    // Without an offer there is no box id to show, but the user's properties have already been
    // updated by now.
    if (offer == nullptr) return;
    if (auto* chests = seams::FirstController<ChestController>())
        chests->SetChest(offer->boxid(), "", RedeemerDataHelper::ParseRedeemerDataList(merged.get()), nullptr,
                         false, true);
}

} // namespace skarn
