/*
 * Turns the tank, level, skill, paint and skin tables into upgrade costs and ratings. Cost lookups
 * go from a row through one cache keyed by the row's address, which parses the text on first sight
 * and hands back a reference. Where callers get records of their own they come from Copy, so the
 * shared lists stay as parsed. Ratings are summed from the rows on each call and not cached.
 */
#include "game/garage/GarageUtil.h"

#include <memory>
#include <unordered_map>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "game/garage/UserGarageModel.h"
#include "game/ui/SeamLookup.h"

namespace skarn {

namespace {

// One parsed text per row; the weak owner tells a live row from a new one at a reused address.
struct Parsed {
    std::weak_ptr<const void> owner;
    // A level row keeps its materials here and its resources in second; a tank row keeps its
    // unlock items here and leaves second empty.
    RedeemerDataList first;
    RedeemerDataList second;
};

struct CostCache {
    std::unordered_map<const void*, Parsed> rows;
    std::size_t parses = 0;
};

CostCache& Cache() {
    static CostCache cache;
    return cache;
}

// An unseen address gets an empty entry whose owner locks to null, so it differs from the row and
// is parsed; an entry whose row has died fails the same test. Later calls with the living row skip
// the parse. The map keeps references to its elements valid while it grows, so the result holds
// until ClearCostCache.
template <typename Row, typename ParseFn>
const Parsed& Lookup(const std::shared_ptr<const Row>& row, ParseFn parse) {
    CostCache& c = Cache();
    Parsed& p = c.rows[row.get()];
    const std::shared_ptr<const void> held = p.owner.lock();
    if (held.get() != row.get()) {
        p.owner = row;
        parse(*row, p);
        ++c.parses;
    }
    return p;
}

const RedeemerDataList& Empty() {
    static const RedeemerDataList empty;
    return empty;
}

const Parsed& LevelCosts(const tank_level_up::Ptr& row) {
    return Lookup(row, [](const tank_level_up& r, Parsed& p) {
        p.first = RedeemerDataHelper::ParseRedeemerDataArray(r.upgrade_materials);
        p.second = RedeemerDataHelper::ParseRedeemerDataArray(r.upgrade_resources);
    });
}

template <typename Row> std::int32_t RatingOf(const std::string& id) {
    if (id.empty()) return 0;
    const typename Row::Ptr* row = Row::dic().try_get(id);
    return row != nullptr && *row ? (*row)->rating : 0;
}

// When the checked sum has no value, the total so far is kept and b is dropped, so a rating does
// not wrap round.
std::int32_t Sum(std::int32_t a, std::int32_t b) {
    return orn::CheckedAdd(a, b).value_or(a);
}

} // namespace

std::string GarageUtil::TankLevelKey(const std::string& carId, std::int32_t level) {
    // Built for every car in each red-dot pass: appended, not formatted.
    return carId + "_lv" + std::to_string(level);
}

tank_level_up::Ptr GarageUtil::GetTankLevelConfig(const std::string& carId, std::int32_t level) {
    const tank_level_up::Ptr* row = tank_level_up::dic().try_get(TankLevelKey(carId, level));
    return row != nullptr ? *row : nullptr;
}

skill_level_up::Ptr GarageUtil::GetSkillLevelConfig(const std::string& skillId, std::int32_t level) {
    if (level < 1) {
        orn::Logger::LogWarning("skill lv should > 0");
        return nullptr;
    }
    const skill_level_up::Ptr* row = skill_level_up::dic().try_get(skillId + "_lv" + std::to_string(level));
    return row != nullptr ? *row : nullptr;
}

GarageUtil::UpgradeCost GarageUtil::GetUpgradeTankCost(const std::string& carId, std::int32_t newLevel) {
    UpgradeCost cost;
    const tank_level_up::Ptr row = GetTankLevelConfig(carId, newLevel);
    // isMaxLevel starts true, so a level without a row reads as past the top: with rows up to
    // "t1_lv5", asking for level 6 gives true and two empty lists.
    if (!row) return cost;
    const Parsed& p = LevelCosts(row);
    cost.isMaxLevel = false;
    cost.materials = Copy(p.first);
    cost.resourceData = Copy(p.second);
    return cost;
}

// Rates the car as new: its level 1 row plus its default paint and skin. Ratings of 100, 20 and 5
// give 125; without a tank row only the 100 is returned.
std::int32_t GarageUtil::GetCarBaseRating(const std::string& carId) {
    if (carId.empty()) return 0;
    const tank_level_up::Ptr level = GetTankLevelConfig(carId, 1);
    std::int32_t rating = level ? level->rating : 0;
    const tank::Ptr* car = tank::dic().try_get(carId);
    if (car == nullptr || !*car) {
        orn::Logger::LogWarning("fail to find tank {0}, skip calculate paint and skin rating.", carId);
        return rating;
    }
    rating = Sum(rating, RatingOf<tank_paint>((*car)->default_paint));
    return Sum(rating, RatingOf<tank_skin>((*car)->default_skin));
}

// Unlike GetCarBaseRating, this reads the owned record's present level, paint and skin, so a car
// that is not owned rates 0.
std::int32_t GarageUtil::GetMyCarRating(const std::string& carId) {
    if (carId.empty()) return 0;
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    const CarInfoPtr car = garage ? garage->GetMyCar(carId) : nullptr;
    if (!car) {
        orn::Logger::LogWarning("Could not find {0} in my car list.", carId);
        return 0;
    }
    const tank_level_up::Ptr level = GetTankLevelConfig(carId, car->Level);
    std::int32_t rating = level ? level->rating : 0;
    if (car->CurPaint.Config) rating = Sum(rating, car->CurPaint.Config->rating);
    if (car->CurSkin.Config) rating = Sum(rating, car->CurSkin.Config->rating);
    return rating;
}

const RedeemerDataList& GarageUtil::UpgradeMaterials(const tank_level_up::Ptr& row) {
    return row ? LevelCosts(row).first : Empty();
}

const RedeemerDataList& GarageUtil::UpgradeResources(const tank_level_up::Ptr& row) {
    return row ? LevelCosts(row).second : Empty();
}

const RedeemerDataList& GarageUtil::UnlockItems(const tank::Ptr& row) {
    if (!row) return Empty();
    return Lookup(row,
                  [](const tank& r, Parsed& p) {
                      p.first = RedeemerDataHelper::ParseRedeemerDataArray(r.unlock_items);
                  })
        .first;
}

// Frees the lists that UpgradeMaterials, UpgradeResources and UnlockItems returned by reference,
// so no caller may still hold one.
void GarageUtil::ClearCostCache() {
    Cache().rows.clear();
    Cache().parses = 0;
}

std::size_t GarageUtil::ParseCount() {
    return Cache().parses;
}

RedeemerDataList GarageUtil::Copy(const RedeemerDataList& list) {
    RedeemerDataList out;
    out.reserve(list.size());
    // A null entry stays null in its place, so positions match the source list.
    for (const RedeemerDataPtr& r : list)
        out.push_back(r ? std::make_shared<RedeemerData>(*r) : nullptr);
    return out;
}

} // namespace skarn
