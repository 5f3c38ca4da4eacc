#pragma once
// Buys store items with the player's holdings and presents what was obtained (ID "StoreController").
// - A purchase runs: validity check, confirmation by price type, currency check, "/store/buy", answer.
//   "IAP" items are not posted: there is no payment step ("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST").
// - One request per item is in flight at a time; a second buy of it is dropped ("purchase in flight:").
// - Presentation: a chest show for a bought box, the new-car reveal for a new car, a coin flight for gold
//   and diamonds, else a result dialog whose confirm applies the answer once. Every branch ends with the
//   answer applied or resynchronised.
// - The currency check opens the buy-gold, buy-diamond or blueprint dialog on a shortfall.
// - Dialogs and frames go through IStoreUi. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRouter.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/RedeemerData.h"
#include "game/store/StorePurchase.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/item_store.pb.h"
#include "protocol/metadata_features.pb.h"

namespace skarn {


class StoreController : public orn::Controller,
                        public ICurrencyCheck,
                        public IRewardPresenter,
                        public IStorePurchase,
                        public IChestShow {
public:
    static constexpr const char* PriceTypeIAP = "IAP";
    static constexpr const char* PriceTypeRedeemer = "redeemer";
    static constexpr const char* PriceTypeFree = "free";
    static constexpr const char* BUY_PATH = "/store/buy";
    static constexpr const char* BUY_GOLD_PATH = "/resource/buy/gold";
    static constexpr const char* METADATA_INVALID_EVENT = "store_metadata_invalid";
    static constexpr std::int32_t ERR_METADATA_INVALID = 21;
    static constexpr int BLUEPRINT_TOAST_STEP_MS = 100;

    std::string ID() const override { return "StoreController"; }

    void BuyItemWithConfirm(const proto::StoreConfItem* item, const StoreCellUi* ui = nullptr);
    // `cb` runs after this controller's handling of the answer, whatever the outcome.
    void BuyItem(const proto::StoreConfItem* item, orn::HttpHandler cb = {}, const StoreCellUi* ui = nullptr);
    // The store screen's entry points: `done` runs after a successful purchase.
    void BuyItem(const proto::StoreConfItem& item, std::function<void()> done, const StoreCellUi& ui) override;
    void BuyItemWithConfirm(const proto::StoreConfItem& item, const StoreCellUi& ui) override {
        BuyItemWithConfirm(&item, &ui);
    }
    bool IsValid(const proto::StoreConfItem* item) const;
    bool InFlight(const std::string& itemId) const { return inFlight_.count(itemId) != 0; }

    void OnPlayerGetNewRedeemers(const RedeemerDataList& obtained, const proto::BaseUserProperty& base,
                                 const std::string& itemId, eng::Vector3 screenPoint) override;
    bool CheckCurrency(const RedeemerData& spend, std::function<void()> success,
                       std::function<void()> cancel) override {
        return CheckSpend(spend, std::move(success), std::move(cancel));
    }
    // The chest-opening show the store screens install (StoreScreenSeams::SetChest); none: a warning.
    void SetChest(const std::string& boxId, const std::string& purchaseItemId, RedeemerDataList rewards,
                  std::function<void()> closeCb, bool backwardForbidden, bool honorChest) override;

    // True when the player has enough of everything; the list forms stop at the first shortfall.
    static bool CheckCurrency(const ProtoRedeemerList& spends, std::function<void()> success = {},
                              std::function<void()> cancel = {});
    static bool CheckCurrency(const RedeemerDataList& spends, std::function<void()> success = {},
                              std::function<void()> cancel = {});
    static bool CheckSpend(const RedeemerData& spend, std::function<void()> success = {},
                           std::function<void()> cancel = {});

    static void OpenBuyGoldDialog(std::int64_t delta, std::function<void()> success,
                                  std::function<void()> cancel);
    static void OpenBuyDiamondDialog(std::int64_t delta, std::function<void()> cancel);
    static void OpenBuyBlueprintDialog(RedeemerDataPtr missing, std::function<void()> cancel);

    static std::int32_t CalcGoldPrice(std::int64_t quantity);
    static std::int32_t CalcTimePrice(std::int64_t seconds);

    // The sale price list when not empty, else the normal one.
    static const ProtoRedeemerList& SpendList(const proto::StoreConfItem& item);
    // Obtained redeemers merged per id, "unlock_tank" trades left out, quantities above 0.
    static RedeemerDataList GetRedeemersToDisplay(const ProtoTradeList& trades);
    static RedeemerDataList GetRedeemerInBox(const ProtoTradeList& trades);
    static bool IsGetTank(const ProtoTradeList& trades);
    static bool IsConvertToBlueprint(const ProtoTradeList& trades);
    static bool IsGetGemAndGoldOnly(const ProtoTradeList& trades);

    void ShowResultDialog(const RedeemerDataList& redeemers, std::function<void()> cb);
    void ShowTank(const proto::BaseUserProperty& base);
    void RefreshStoreUI(const proto::StoreConfItem* item, const StoreCellUi* ui) const;

private:
    void Buy(const proto::StoreConfItem* item, orn::HttpHandler cb, const StoreCellUi* ui);
    void BuyResponseHandler(const orn::HttpRequest& req, const orn::HttpResponse& rsp, const StoreCellUi& ui);
    void UpdateSpends(const ProtoTradeList& trades);
    // A confirm action that buys the item again when the store still holds it unchanged.
    std::function<void()> ConfirmBuy(const proto::StoreConfItem& item, const StoreCellUi* ui);

    std::set<std::string> inFlight_;
};

} // namespace skarn
