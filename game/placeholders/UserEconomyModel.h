#pragma once
// Stands in for the user economy model until its own work lands: registered under its class name; level 1,
// no experience and no rank points. The level look-ups read `player_level_up` (rows "player_level_" +
// level). Virtual so that tests register scripted models.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/data/Tables.h"

namespace skarn {

class UserEconomyModel : public orn::Model {
public:
    std::string ID() const override { return "UserEconomyModel"; }
    virtual std::int32_t PlayerLevel() const { return 1; }
    // Experience within the current level.
    virtual std::int64_t Experience() const { return 0; }
    virtual std::int32_t RankBattlePoint() const { return 0; }

    // The row of `level`, or null.
    static player_level_up::Ptr GetLvConfig(std::int32_t level);
    // The highest level row whose total_exp does not exceed `totalExp`, or null.
    static player_level_up::Ptr GetLvConfigByTotalExp(std::int32_t totalExp);
    // (cur, max) within the level of `totalExp`; max is -1 at the top level (and without a row).
    static void GetExpProgressByTotalExp(std::int32_t totalExp, std::int32_t& cur, std::int32_t& max);
};

} // namespace skarn
