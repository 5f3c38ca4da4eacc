#pragma once
// The per-match model ("BattleMatchModel"), added by the battle state for one match: the last goal's data for
// the goal replay. Nothing writes the fields yet, so readers see the defaults. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class BattleMatchModel : public orn::Model {
public:
    std::string ID() const override { return "BattleMatchModel"; }

    std::int32_t GoalCamp = 0;
    float GoalTimeboardTime = 0;
    float GoalClockTime = 0;
    float GoalKickClockTime = 0;
    float GoalSpeed = 0;
    std::string GoalActorId;
};

} // namespace skarn
