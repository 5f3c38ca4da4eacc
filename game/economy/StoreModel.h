#pragma once
// The "store" metadata: pages of items, each selling one good at a price, with time windows and purchase
// limits; beside it the player's purchase logs (one per good) and the store's new-items badge.
// ID "StoreModel"; main thread only.
// - "Now" is ServerTimeService's server time; without the service every time counts as 0.
// - The badge ("GameNotificationIDs.STORE") is 1 while the ids on sale differ from those last saved as seen
//   ("store_item_hash" in the user's preferences). It is re-evaluated on each rebuild and at the end of the
//   server day, by one timer that each rebuild re-arms.
// - A payload that does not decode keeps the last configuration and badge ("decode store failed").
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/data/RedeemerData.h"
#include "protocol/item_store.pb.h"
#include "protocol/metadata_features.pb.h"

namespace orn {
class Metadata;
}
namespace proto {
class AuthUserLoginResult;
}

namespace skarn {

// One candidate of a box's drop group (the box redeemer's `effect` JSON).
struct BoxItem {
    std::string id;
    std::string redeemerId;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t weight = 0;
};

struct BoxGroup {
    std::string id;
    double chance = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::vector<BoxItem> items;
    // Drops at all: chance not 0 and min and max not both 0.
    bool Counts() const { return chance != 0 && (min != 0 || max != 0); }
    bool IsGold() const { return items.size() == 1 && items[0].redeemerId == "resource_gold"; }
};

// The price button of an item: "text" and "icon".
struct StorePrice {
    std::string text;
    std::string icon;
    bool operator==(const StorePrice&) const = default;
};

class StoreModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "store";
    static constexpr int PERIOD = 300;
    static constexpr const char* TimeTypeFixed = "fixed";
    static constexpr const char* TimeTypeDaily = "daily";
    static constexpr const char* HASH_KEY = "store_item_hash";
    static constexpr const char* SOLD_OUT_TEXT = "ID_STORE_ITEM_SOLD_OUT";

    std::string ID() const override { return "StoreModel"; }
    void OnDestroy() override;

    void InitMetadata();
    // Files the log-in logs by good; without them nothing changes. Reads LoginModel's data.
    void InitLoginData();
    void InitLoginData(const proto::AuthUserLoginResult& data);
    void Rebuild(orn::Metadata& metadata);
    void Rebuild(const proto::StoreConf& conf);

    const std::optional<proto::StoreConf>& GetConf() const { return conf_; }
    const std::map<std::string, proto::StoreUserLog>& GetUserLogs() const { return userLogs_; }
    void UpdateUserLogs(const proto::StoreUserLog& log);

    // Pages and items in order, disabled pages included; null when unknown.
    const proto::StoreConfItem* GetItemByID(std::string_view id) const;
    bool IsItemAvailable(const proto::StoreConfItem* item) const;
    // A "daily" log from before today's start has its stored count reset to 0.
    bool IsItemSoldOut(const proto::StoreConfItem* item);
    bool IsPageEnabled(std::string_view linkName) const;
    // "redeemer" items only: the first sale entry, else the first normal one, else null.
    RedeemerDataPtr GetItemPrice(const proto::StoreConfItem* item) const;
    std::string GetPriceButtonAmount(const proto::StoreConfItem* item) const;
    std::optional<StorePrice> GetPriceButtonPrice(const proto::StoreConfItem* item) const;
    std::optional<StorePrice> GetPriceButtonSalePrice(const proto::StoreConfItem* item) const;

    // Box contents from the box redeemer's `effect`; malformed text gives none with one error line.
    static std::optional<BoxItem> GetGoldInBox(const RedeemerData* box);
    static std::vector<BoxItem> GetBoxItemsInBox(const RedeemerData* box);
    static std::int32_t GetMinRedeemerCountInBox(const RedeemerData* box);
    static std::vector<BoxGroup> ParseBoxGroups(std::string_view effect);

    std::vector<const proto::StoreConfItem*> GetItemsPromotionInHome() const;
    std::vector<const proto::StoreConfItem*> GetItemsContainsBox() const;

    std::string GenerateHash();
    std::string GetLastHash() const;
    void SaveHash();
    void RefreshNotificationCount();

    // The end-of-day timer (for tests).
    const orn::CoroutineMgr::TimeoutHandle& RefreshTimeout() const { return refreshTimeout_; }
    // Its delay in ms when last armed.
    std::int32_t RefreshDelayMs() const { return refreshDelayMs_; }

private:
    std::optional<StorePrice> PriceOf(const proto::StoreConfItem* item, bool sale) const;

    std::optional<proto::StoreConf> conf_;
    std::map<std::string, proto::StoreUserLog> userLogs_;
    std::string currentHash_;
    orn::CoroutineMgr::TimeoutHandle refreshTimeout_;
    std::int32_t refreshDelayMs_ = 0;
};

} // namespace skarn
