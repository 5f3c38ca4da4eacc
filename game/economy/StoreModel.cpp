/*
 * Keeps the store configuration and the player's purchase logs, and answers from them what is on
 * sale, sold out, at what price and with which box contents. A configuration arrives through
 * InitMetadata's callback; one Rebuild decodes it, the other installs it, recomputes the badge and
 * arms the end-of-day timer. The badge compares GenerateHash with GetLastHash, and SaveHash later
 * stores the hash that GenerateHash left in currentHash_. Item pointers handed out point into
 * conf_ and must not be kept across a Rebuild.
 */
#include "game/economy/StoreModel.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/ui/text/Localization.h"
#include "game/config/LoginModel.h"
#include "game/economy/IapModel.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/TimeoutDelay.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/ModelMetadata.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/social/user/UserCache.h"
#include "game/ui/SeamLookup.h"
#include "protocol/login.pb.h"

namespace skarn {
namespace {

std::int64_t Now() {
    orn::ServerTimeService* t = ServiceHelper::serverTimeService();
    return t ? t->CurrentTimestamp() : 0;
}

// A JSON number as int32: non-integers and out-of-range values saturate; anything else gives 0.
std::int32_t Int(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    if (it->is_number_integer()) {
        // is_number_integer is true for unsigned values too. They are read as uint64, since one
        // above INT64_MAX would turn negative as int64 and saturate at the wrong end; 3000000000
        // gives 2147483647.
        if (it->is_number_unsigned())
            return static_cast<std::int32_t>(
                std::min<std::uint64_t>(it->get<std::uint64_t>(), std::numeric_limits<std::int32_t>::max()));
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(it->get<std::int64_t>(),
                                                                  std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    }
    return orn::SaturateCast<std::int32_t>(it->get<double>());
}

double Real(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : 0;
}

std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsBox(const RedeemerData* box) {
    return box != nullptr && box->Type() == "box";
}

// Null, non-box and unconfigured redeemers give an empty list, so the box queries can loop without
// checks of their own. Nothing is cached: each query parses the text again.
std::vector<BoxGroup> GroupsOf(const RedeemerData* box) {
    if (!IsBox(box)) return {};
    redeemers::Ptr row = box->Config();
    return row ? StoreModel::ParseBoxGroups(row->effect) : std::vector<BoxGroup>{};
}

} // namespace

void StoreModel::OnDestroy() {
    // The timer's callback uses this model, so it is cancelled before the base class is torn down.
    orn::CoroutineMgr::ClearTimeout(refreshTimeout_);
    refreshTimeout_ = {};
    orn::Model::OnDestroy();
}

void StoreModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void StoreModel::InitLoginData() {
    const auto* lm = seams::FirstModel<LoginModel>();
    if (lm == nullptr) return;
    InitLoginData(lm->LoginData);
}

void StoreModel::InitLoginData(const proto::AuthUserLoginResult& data) {
    if (!data.has_storeuserlogs()) return;
    // Emptied first so that a good absent from the new data does not keep an old count; of two
    // logs for one good, the later wins.
    userLogs_.clear();
    for (const proto::StoreUserLog& log : data.storeuserlogs().logs())
        userLogs_.insert_or_assign(log.goodsid(), log);
}

void StoreModel::UpdateUserLogs(const proto::StoreUserLog& log) {
    userLogs_.insert_or_assign(log.goodsid(), log);
}

void StoreModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild store config");
    std::optional<proto::StoreConf> conf = metadata.PbValue<proto::StoreConf>();
    if (!conf) {
        // The last configuration and its badge stay in force.
        orn::Logger::LogError("decode store failed");
        return;
    }
    Rebuild(*conf);
}

// conf_ is replaced before the badge refresh because GenerateHash reads conf_, not the argument.
// Item pointers obtained earlier are no longer valid after this.
void StoreModel::Rebuild(const proto::StoreConf& conf) {
    conf_ = conf;
    RefreshNotificationCount();
    // Without this cancel, each rebuild would leave one more timer pending. The new callback only
    // refreshes the badge and arms nothing itself.
    orn::CoroutineMgr::ClearTimeout(refreshTimeout_);
    refreshTimeout_ = {};
    orn::ServerTimeService* t = ServiceHelper::serverTimeService();
    const std::int64_t now = Now();
    // An hour before the end of the day gives 3600000 ms. Without the time service both arguments
    // are 0, and so is the delay.
    refreshDelayMs_ = TimeoutDelayMs(t ? t->GetEndOfDay() : now, now);
    refreshTimeout_ = orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap<>(this, [this] { RefreshNotificationCount(); }), refreshDelayMs_);
}

const proto::StoreConfItem* StoreModel::GetItemByID(std::string_view id) const {
    if (!conf_) return nullptr;
    for (const proto::StoreConfPage& p : conf_->pages())
        for (const proto::StoreConfItem& i : p.items())
            if (i.id() == id) return &i;
    return nullptr;
}

// A "fixed" window includes its begin and excludes its end, and an end of 0 leaves it open: begin
// 100 and end 200 accept 100 to 199. A "daily" item needs today's number in its list, so an empty
// list makes it unavailable. Other time types have no restriction.
bool StoreModel::IsItemAvailable(const proto::StoreConfItem* item) const {
    if (item == nullptr) return false;
    if (item->timetype() == TimeTypeFixed) {
        const std::int64_t now = Now();
        if (now < item->timelimitbegin()) return false;
        return item->timelimitend() == 0 || now < item->timelimitend();
    }
    if (item->timetype() == TimeTypeDaily) {
        orn::ServerTimeService* t = ServiceHelper::serverTimeService();
        if (t == nullptr) return false;
        const int today = t->GetDayOfWeek();
        return std::find(item->dayofweek().begin(), item->dayofweek().end(), today) !=
               item->dayofweek().end();
    }
    return true;
}

// A limit of 0 or less means unlimited here. The method is not const because the daily reset is
// written into userLogs_, where GetPriceButtonAmount reads the same count.
bool StoreModel::IsItemSoldOut(const proto::StoreConfItem* item) {
    if (item == nullptr || item->amountlimit() <= 0) return false;
    auto it = userLogs_.find(item->goodsid());
    if (it == userLogs_.end() || it->second.count() == 0) return false;
    if (item->timetype() == TimeTypeDaily) {
        orn::ServerTimeService* t = ServiceHelper::serverTimeService();
        // The comparison is strict, so a purchase stamped exactly at the start of the day still
        // counts. With a limit of 3 and 3 bought yesterday, the count becomes 0 and the item can
        // be bought again.
        if (t != nullptr && it->second.ts() < t->GetBeginningOfDay()) it->second.set_count(0);
    }
    return it->second.count() >= item->amountlimit();
}

bool StoreModel::IsPageEnabled(std::string_view linkName) const {
    if (!conf_) return false;
    for (const proto::StoreConfPage& p : conf_->pages())
        if (p.linkname() == linkName && p.enabled()) return true;
    return false;
}

RedeemerDataPtr StoreModel::GetItemPrice(const proto::StoreConfItem* item) const {
    if (item == nullptr || item->pricetype() != "redeemer") return nullptr;
    if (!item->salepriceredeemer().empty())
        return std::make_shared<RedeemerData>(&item->salepriceredeemer(0));
    if (!item->priceredeemer().empty()) return std::make_shared<RedeemerData>(&item->priceredeemer(0));
    return nullptr;
}

std::string StoreModel::GetPriceButtonAmount(const proto::StoreConfItem* item) const {
    if (item == nullptr) return {};
    // A good without a log counts as 0 bought. With a limit of 5 and 2 bought the text is "3/5";
    // at 5 it is the sold-out text.
    std::int32_t count = 0;
    if (auto it = userLogs_.find(item->goodsid()); it != userLogs_.end()) count = it->second.count();
    if (count >= item->amountlimit()) return orn::Localization::GetLocString(SOLD_OUT_TEXT);
    const std::int64_t left = static_cast<std::int64_t>(item->amountlimit()) - count;
    return std::to_string(left) + "/" + std::to_string(item->amountlimit());
}

// Unlike GetItemPrice, this does not fall back from sale to normal price: an item without a sale
// entry gives none for sale. An IAP price shows the raw product id when there is no IapModel. A
// redeemer price uses the first entry alone, with an empty icon if it has no configuration row.
std::optional<StorePrice> StoreModel::PriceOf(const proto::StoreConfItem* item, bool sale) const {
    if (item == nullptr) return std::nullopt;
    if (item->pricetype() == "IAP") {
        const std::string& product = sale ? item->salepriceproduct() : item->priceproduct();
        if (product.empty()) return std::nullopt;
        const IapModel* iap = seams::FirstModel<IapModel>();
        return StorePrice{iap ? iap->GetDisplayName(product) : product, ""};
    }
    if (item->pricetype() == "redeemer") {
        const auto& list = sale ? item->salepriceredeemer() : item->priceredeemer();
        if (list.empty()) return std::nullopt;
        const RedeemerData first(&list[0]);
        redeemers::Ptr row = first.Config();
        return StorePrice{std::to_string(first.Quantity), row ? row->icon_small : std::string()};
    }
    return std::nullopt;
}

std::optional<StorePrice> StoreModel::GetPriceButtonPrice(const proto::StoreConfItem* item) const {
    return PriceOf(item, false);
}

std::optional<StorePrice> StoreModel::GetPriceButtonSalePrice(const proto::StoreConfItem* item) const {
    return PriceOf(item, true);
}

std::vector<BoxGroup> StoreModel::ParseBoxGroups(std::string_view effect) {
    // The last argument turns parse exceptions off: malformed text comes back as a discarded
    // value, which is handled below together with valid JSON that is not an array.
    const nlohmann::json j = nlohmann::json::parse(effect.begin(), effect.end(), nullptr, false);
    if (j.is_discarded() || !j.is_array()) {
        orn::Logger::LogError("parse box effect failed:{0}", effect.substr(0, 64));
        return {};
    }
    std::vector<BoxGroup> out;
    for (const nlohmann::json& g : j) {
        // One bad element is dropped without losing the rest. A group without a usable items array
        // is kept with no items, and its min can still add to GetMinRedeemerCountInBox.
        if (!g.is_object()) continue;
        BoxGroup group{Text(g, "id"), Real(g, "chance"), Int(g, "min"), Int(g, "max"), {}};
        if (auto items = g.find("items"); items != g.end() && items->is_array())
            for (const nlohmann::json& i : *items)
                if (i.is_object())
                    group.items.push_back({Text(i, "id"), Text(i, "redeemerId"), Int(i, "min"), Int(i, "max"),
                                           Int(i, "weight")});
        out.push_back(std::move(group));
    }
    return out;
}

std::optional<BoxItem> StoreModel::GetGoldInBox(const RedeemerData* box) {
    for (const BoxGroup& g : GroupsOf(box))
        if (g.Counts() && g.IsGold()) return g.items[0];
    return std::nullopt;
}

std::vector<BoxItem> StoreModel::GetBoxItemsInBox(const RedeemerData* box) {
    std::vector<BoxItem> out;
    for (const BoxGroup& g : GroupsOf(box)) {
        // Gold groups are left to GetGoldInBox; groups that cannot drop are skipped as well.
        if (!g.Counts() || g.IsGold()) continue;
        for (const BoxItem& i : g.items)
            if (i.weight != 0 && (i.min != 0 || i.max != 0)) out.push_back(i);
    }
    return out;
}

std::int32_t StoreModel::GetMinRedeemerCountInBox(const RedeemerData* box) {
    // Summed in 64 bits so that large minimums do not wrap before SaturateQuantity narrows the
    // result. Chance is not weighed in: min 2 at chance 1 and min 3 at chance 0.5 give 5.
    std::int64_t sum = 0;
    for (const BoxGroup& g : GroupsOf(box))
        if (g.Counts() && !g.IsGold()) sum += g.min;
    return RedeemerDataHelper::SaturateQuantity(box ? box->ID : std::string_view(), sum);
}

// The item's flag alone decides. Neither the page's enabled flag nor IsItemAvailable is consulted,
// so the result can hold items that are not on sale now.
std::vector<const proto::StoreConfItem*> StoreModel::GetItemsPromotionInHome() const {
    std::vector<const proto::StoreConfItem*> out;
    if (!conf_) return out;
    for (const proto::StoreConfPage& p : conf_->pages())
        for (const proto::StoreConfItem& i : p.items())
            if (i.promotioninhome()) out.push_back(&i);
    return out;
}

std::vector<const proto::StoreConfItem*> StoreModel::GetItemsContainsBox() const {
    std::vector<const proto::StoreConfItem*> out;
    if (!conf_) return out;
    const StoreGoodsModel* goods = seams::FirstModel<StoreGoodsModel>();
    if (goods == nullptr) return out;
    for (const proto::StoreConfPage& p : conf_->pages())
        for (const proto::StoreConfItem& i : p.items()) {
            const proto::StoreGoods* g = goods->GetItem(i.goodsid());
            if (g == nullptr) continue;
            const bool hasBox =
                std::any_of(g->redeemers().begin(), g->redeemers().end(),
                            [](const proto::Redeemer& r) { return RedeemerData(&r).Type() == "box"; });
            if (hasBox) out.push_back(&i);
        }
    return out;
}

// Hashes the ids of the items available now, in configuration order and joined with ':', so "a"
// and "b" are hashed as "a:b". Reordering items therefore changes the hash just as adding one
// does, while a page's enabled flag plays no part.
std::string StoreModel::GenerateHash() {
    std::string text;
    bool first = true;
    if (conf_)
        for (const proto::StoreConfPage& p : conf_->pages())
            for (const proto::StoreConfItem& i : p.items()) {
                if (!IsItemAvailable(&i)) continue;
                if (!first) text += ':';
                text += i.id();
                first = false;
            }
    currentHash_ = orn::SysUtil::GetMD5Str(text);
    return currentHash_;
}

std::string StoreModel::GetLastHash() const {
    return UserCache::GetString(HASH_KEY);
}

// GenerateHash must have run before, as its last result is what gets stored. The badge is not
// touched here; it changes at the next RefreshNotificationCount.
void StoreModel::SaveHash() {
    UserCache::SetString(HASH_KEY, currentHash_);
    UserCache::Save();
}

void StoreModel::RefreshNotificationCount() {
    // Computed before the service check, so currentHash_ is current for SaveHash even without a
    // notification service.
    const std::string fresh = GenerateHash();
    NotificationCountService* n = ServiceHelper::notificationCountService();
    if (n == nullptr) return;
    n->SetNotificationCount(GameNotificationIDs::STORE, GetLastHash() != fresh ? 1 : 0);
}

} // namespace skarn
