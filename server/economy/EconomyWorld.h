#pragma once
// The test server's economy: a per-user inventory (id -> int64) that fills the log-in reply's "Redeemer"
// block, the "resource" and "iap" blobs, "/redeemer/sync", and the inventory and level-up pushes.
// - A request's user is the uid bound to its "stk" query (BindUser), else the default user "u1".
// - "/redeemer/sync" (a SyncRedeemerListReq) answers the held quantities of the asked ids in order (a
//   quantity override first); an id the user does not hold is refused with 31.
// - Any path can be scripted to answer a code or to hold its answer until ReleaseHeld (or the world goes).
// - Pushes 1031 and 1032 go to the logged-in client's push peer (none: recorded only).
// - Four chest slots per user: GET "/chest/userdata", POST "/chest/unlock" (1168 while another slot unlocks)
//   and POST "/chest/open" (type 1: an advertisement chance left, else 1029; type 2: unlock time up, else
//   1168; type 3: the world's own time price in diamonds, 1029 when short). The world prices every open
//   itself; a client `Cost` that differs is counted as a mismatch. Rewards are drawn from the box's drop
//   groups with a seeded generator.
// - The "store", "store_goods" and "rank_battle" blobs, and the log-in reply's purchase logs and
//   `UserSetting.OpenChest` "y".
// - Cars: each user's cars (CarInfo records) fill the log-in reply's `Cars` when the user has any, and:
//   "/car/infos" answers the asked cars' records (a car the user does not have: 1407); "/tank/unlock" refuses
//   an owned car (1402) and missing unlock items (1029), else spends them, redeems the car's default skin and
//   paint (the trade's Source "unlock_tank") and answers the new car; "/tank/upgrade" refuses a CurrentLevel
//   other than the held one (1401) and too few materials or gold (1029), else spends them and answers the
//   car one level up; "/tank/slot/upgrade" answers 0 (the body is recorded).
// - "/store/buy": a stale `Hash` gives 21, "IAP" without a receipt 1021, an unknown item 1030; sold out (the
//   item's AmountLimit reached by this user's purchases of the good) or too little to pay 1029. Otherwise it
//   spends the sale price (else the price), redeems the goods and answers the log: a box is opened at once
//   (an "open_box" trade), a car with a rule comes with its skin and paint ("unlock_tank") or, owned already,
//   turns into DUPLICATE_BLUEPRINTS blueprints ("transfer_duplicate_tank").
// - "/resource/buy/gold": the world's own gold price in diamonds (1029 when short); a code only.
// - "/honor_chest/trade": HONOR_TROPHIES trophies for HONOR_BOX (else 1029), redeeming its drawn contents;
// the
//   "honor_chest" blob offers it.
// Thread-safe: the server calls the routes on its own threads while the test scripts the world.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/car_chest.pb.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_features.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

class LoginWorld;
class MetadataRoutes;
class StreamPeer;

struct WorldChest {
    std::string chestId; // empty: an empty slot
    std::string box;
    std::int64_t duration = 0;
    std::int64_t endAt = 0;
    std::int32_t status = 1; // 1 locked, 2 unlocking, 3 ready
    bool canWatchAd = true;
};

// What the server knows of one car: unlock costs, default looks and the costs of each level (the step to it).
struct CarRule {
    std::vector<std::pair<std::string, std::int64_t>> unlock;
    std::string skin;
    std::string paint;
    std::map<std::int32_t, std::vector<std::pair<std::string, std::int64_t>>> levels;
};

struct EconomyPush {
    std::int32_t op = 0;
    std::string payload;
};

class EconomyWorld {
public:
    static constexpr const char* SYNC_PATH = "/redeemer/sync";
    static constexpr std::int32_t ERR_UNKNOWN_REDEEMER = 31;
    static constexpr std::int32_t ERR_NOT_ENOUGH = 1029;
    static constexpr std::int32_t ERR_LEVEL_NOT_REACH = 1401;
    static constexpr std::int32_t ERR_HAS_OWNED = 1402;
    static constexpr std::int32_t ERR_UNKNOWN_CAR = 1407;
    static constexpr const char* CAR_PATHS[] = {"/car/infos", "/tank/unlock", "/tank/upgrade",
                                                "/tank/slot/upgrade"};
    static constexpr const char* DEFAULT_CAR = "tank_1";
    static constexpr const char* CHEST_USERDATA_PATH = "/chest/userdata";
    static constexpr const char* CHEST_UNLOCK_PATH = "/chest/unlock";
    static constexpr const char* CHEST_OPEN_PATH = "/chest/open";
    static constexpr std::int32_t ERR_CHEST_STATE = 1168;
    static constexpr std::int32_t CHEST_FREE_LIMIT = 3;
    static constexpr std::int32_t CHEST_SPD = 60;
    static constexpr const char* STORE_BUY_PATH = "/store/buy";
    static constexpr const char* BUY_GOLD_PATH = "/resource/buy/gold";
    static constexpr const char* HONOR_TRADE_PATH = "/honor_chest/trade";
    static constexpr const char* STORE_HASH = "h3-store";
    static constexpr std::int32_t ERR_METADATA_INVALID = 21;
    static constexpr std::int32_t ERR_NO_RECEIPT = 1021;
    static constexpr std::int32_t ERR_UNKNOWN_ITEM = 1030;
    static constexpr std::int32_t DUPLICATE_BLUEPRINTS = 20;
    static constexpr const char* STORE_CAR = "tank_b";
    static constexpr const char* HONOR_BOX = "box_honor";
    static constexpr std::int32_t HONOR_TROPHIES = 50;

    // The default world's holdings: gold 5000, diamonds 300, experience 120, no rank points, trophies 40 and 30
    // blueprints of the owned car.
    static std::vector<std::pair<std::string, std::int64_t>>
    DefaultHoldings(const std::string& car = DEFAULT_CAR);
    // A ResourceConf with time tiers (0, 60), (3600, 120) and gold tiers (0, 100), (1000, 200).
    static std::string ResourceBlob();
    // A Products catalogue of two products.
    static std::string IapBlob();
    // ChestFreeLimit 3, ChestSpd 60 and three tiers.
    static std::string RankBattleBlob();
    // Pages "Items" (link "chest": "item_bp_pack", "item_box", "item_daily", "item_car" for 1000 gold and
    // "item_box_gold", a box and 200 gold on sale for 150 diamonds), "Gems" (link "gem", "IAP"
    // prices) and a disabled page; the goods catalogue that matches it.
    static std::string StoreBlob(const std::string& car = DEFAULT_CAR);
    static std::string StoreGoodsBlob(const std::string& car = DEFAULT_CAR);
    // Slot 0 "box_silver" locked for 3 s, slot 1 "box_gold" locked for 3600 s, slots 2 and 3 empty.
    static std::vector<WorldChest> DefaultChests();
    // The world's diamond price of `seconds` of waiting, on the "resource" blob's time tiers.
    static std::int32_t TimePrice(std::int64_t seconds);
    static std::int32_t GoldPrice(std::int64_t quantity);
    static std::int32_t TierPrice(const google::protobuf::RepeatedPtrField<proto::ResourcePrice>& tiers,
                                  std::int64_t amount);
    // One offer: HONOR_BOX for HONOR_TROPHIES trophies.
    static std::string HonorChestBlob();

    EconomyWorld(TestServer& server, StreamPeer* push = nullptr);
    ~EconomyWorld();
    EconomyWorld(const EconomyWorld&) = delete;
    EconomyWorld& operator=(const EconomyWorld&) = delete;

    // Puts the "resource" and "iap" blobs on `routes` and into `reply`'s metadata list (replacing the empty
    // ones), merges the home kit's rows into its "redeemer" blob, and puts the default user's inventory into
    // its "Redeemer" block; gives the reply to set.
    proto::AuthUserLoginResult Install(MetadataRoutes& routes, proto::AuthUserLoginResult reply) const;
    // The same on a log-in world, setting its user reply.
    proto::AuthUserLoginResult Install(LoginWorld& world, proto::AuthUserLoginResult reply) const;

    void BindUser(const std::string& stk, const std::string& uid);
    void SetDefaultUser(const std::string& uid);
    // The car whose blueprints the store's pack, the boxes' drops and the redeemer rows name (DEFAULT_CAR
    // until set); the holdings of the previous car's blueprints move to the new one. Before Install.
    void SetBlueprintCar(const std::string& car);
    void SetHolding(const std::string& uid, const std::string& id, std::int64_t quantity);
    std::optional<std::int64_t> Holding(const std::string& uid, const std::string& id) const;
    // Redeems `items` for `uid` as one trade of `source` the way the store redeems its goods (a box opened
    // at once in an "open_box" trade, a car with its looks); answers the trades with the balances after.
    proto::BaseUserProperty Grant(const std::string& uid, const std::string& source,
                                  const std::vector<std::pair<std::string, std::int64_t>>& items);
    // The quantity "/redeemer/sync" answers for `id`, whatever is held (none restores).
    void OverrideQuantity(const std::string& id, std::optional<std::int64_t> quantity);

    void SetChests(const std::string& uid, std::vector<WorldChest> chests);
    std::vector<WorldChest> Chests(const std::string& uid) const;
    // The default user's slot `slot` locked for `seconds`.
    void SetChestDuration(int slot, std::int64_t seconds);
    void SetWatchAdCount(const std::string& uid, std::int32_t count);
    // The world's clock in Unix seconds (the system clock unless set).
    void SetClock(std::function<std::int64_t()> clock);
    void SetSeed(std::uint32_t seed);
    // An unlock's answer carries the gold and diamonds held (as after-change values) instead of an empty
    // base.
    void ReportBalancesOnUnlock(bool report);
    // Opens whose client `Cost` differed from the world's price.
    int CostMismatches() const;
    void SetCar(const std::string& uid, const proto::CarInfo& car);
    std::optional<proto::CarInfo> Car(const std::string& uid, const std::string& id) const;
    void SetCarRule(const std::string& id, CarRule rule);

    void FailPath(const std::string& path, std::int32_t code);
    void HoldPath(const std::string& path, bool hold = true);
    void ReleaseHeld();

    // 1031 with absolute balances; 1032 with level-ups.
    void PushRedeemers(const std::vector<std::pair<std::string, std::int32_t>>& balances);
    void PushLevelUps(const std::vector<std::int32_t>& levels);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Requests(const std::string& path) const;
    std::vector<EconomyPush> Pushes() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test
