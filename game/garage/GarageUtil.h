#pragma once
// The garage's table rules: level rows, upgrade costs and car ratings. A missing row counts as 0.
// - The cost texts (a level row's materials and resources, a car's unlock items) are parsed once per row
//   and kept while that row lives; a rebuilt table's fresh rows are parsed afresh.
// - Static, main thread only.
#include <cstdint>
#include <string>

#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"

namespace skarn {

class GarageUtil {
public:
    struct UpgradeCost {
        bool isMaxLevel = true;
        RedeemerDataList materials;
        RedeemerDataList resourceData;
    };

    // "<car>_lv<level>".
    static std::string TankLevelKey(const std::string& carId, std::int32_t level);
    static tank_level_up::Ptr GetTankLevelConfig(const std::string& carId, std::int32_t level);
    static skill_level_up::Ptr GetSkillLevelConfig(const std::string& skillId, std::int32_t level);
    // Fresh records the caller may keep or change.
    static UpgradeCost GetUpgradeTankCost(const std::string& carId, std::int32_t newLevel);
    static std::int32_t GetCarBaseRating(const std::string& carId);
    static std::int32_t GetMyCarRating(const std::string& carId);

    // The parsed lists of a row, shared with the cache: read only.
    static const RedeemerDataList& UpgradeMaterials(const tank_level_up::Ptr& row);
    static const RedeemerDataList& UpgradeResources(const tank_level_up::Ptr& row);
    static const RedeemerDataList& UnlockItems(const tank::Ptr& row);
    static void ClearCostCache();
    // How many texts were parsed since the last clear (for benchmarks and tests).
    static std::size_t ParseCount();
    // `list` copied record by record.
    static RedeemerDataList Copy(const RedeemerDataList& list);
};

} // namespace skarn
