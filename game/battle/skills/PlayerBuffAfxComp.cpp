#include "game/battle/skills/PlayerBuffAfxComp.h"

#include "game/battle/flow/MapEventRecords.h"

namespace skarn {

void PlayerBuffAfxComp::AddBuffAFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.starts;
    r.running = true;
}

void PlayerBuffAfxComp::RemoveBuffAFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.ends;
    r.running = false;
}

} // namespace skarn
