/*
 * Turns an amount of gold or seconds into a diamond price. The public methods pick a configuration
 * and hand its tier list to Walk, which does the arithmetic. The log-in fallback for time prices
 * sits in one static cache, and pointers into it hold until the hash changes or ResetCache runs.
 */
#include "game/economy/TierPrices.h"

#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include "framework/core/log/Logger.h"
#include "game/config/LoginModel.h"
#include "game/economy/ResourceModel.h"
#include "game/ui/SeamLookup.h"

namespace skarn {
namespace {

struct LoginResourceCache {
    bool filled = false;
    std::string hash;
    std::optional<proto::ResourceConf> conf;
};

LoginResourceCache& Cache() {
    static LoginResourceCache cache;
    return cache;
}

// The log-in "resource" entry, decoded again only when its hash changes.
const proto::ResourceConf* LoginResource() {
    const auto* lm = seams::FirstModel<LoginModel>();
    if (lm == nullptr) return nullptr;
    for (const auto& m : lm->LoginData.metadatainfo().metadatalist()) {
        if (m.name() != ResourceModel::METADATA_NAME) continue;
        LoginResourceCache& c = Cache();
        // The hash is stored before decoding, so a payload that fails is also remembered and
        // logged once, not on each price request.
        if (!c.filled || c.hash != m.hash()) {
            c.filled = true;
            c.hash = m.hash();
            c.conf.emplace();
            if (!c.conf->ParseFromString(m.data())) {
                orn::Logger::LogError("decode resource failed");
                c.conf.reset();
            }
        }
        return c.conf ? &*c.conf : nullptr;
    }
    return nullptr;
}

const proto::ResourceConf* ModelResource() {
    const auto* rm = seams::FirstModel<ResourceModel>();
    return rm != nullptr && rm->Conf() ? &*rm->Conf() : nullptr;
}

} // namespace

// Goes from the last tier down, so tiers must be sorted by rising amount. With tiers (0, 100 per
// diamond) and (1000, 200 per diamond), 1500 costs 500/200 + 1000/100 = 12.5, rounded up to 13. A
// skipped invalid tier leaves remaining as it is, so the tier below prices that part too.
std::int32_t TierPrices::Walk(const Tiers& tiers, std::int64_t amount) {
    std::int64_t remaining = amount;
    double sum = 0.0;
    for (int i = tiers.size() - 1; i >= 0; --i) {
        const proto::ResourcePrice& t = tiers.Get(i);
        if (t.amount() >= remaining) continue;
        if (t.quantityperdiamond() <= 0) {
            orn::Logger::LogError("invalid price tier:{0},{1}", t.amount(), t.quantityperdiamond());
            continue;
        }
        sum += (static_cast<double>(remaining) - static_cast<double>(t.amount())) /
               static_cast<double>(t.quantityperdiamond());
        remaining = t.amount();
    }
    const double price = std::ceil(sum);
    // Written negated so that NaN also gives 1. Both bounds are checked before the cast, which is
    // undefined for a double outside the int32 range.
    if (!(price >= 1.0)) return 1;
    if (price >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(price);
}

std::int32_t TierPrices::CalcGoldPrice(std::int64_t quantity) {
    const proto::ResourceConf* conf = ModelResource();
    if (quantity <= 0 || conf == nullptr) return 0;
    return Walk(conf->goldprices(), quantity);
}

std::int32_t TierPrices::CalcTimePrice(std::int64_t seconds) {
    if (seconds <= 0) return 0;
    const proto::ResourceConf* conf = ModelResource();
    if (conf == nullptr) conf = LoginResource();
    return conf == nullptr ? 0 : Walk(conf->timeprices(), seconds);
}

void TierPrices::ResetCache() {
    Cache() = LoginResourceCache{};
}

} // namespace skarn
