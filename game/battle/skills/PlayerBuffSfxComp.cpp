/*
 * Counts starts and ends per buff state; an end without an earlier start still creates a record,
 * with ends at 1.
 */
#include "game/battle/skills/PlayerBuffSfxComp.h"

#include "game/battle/flow/MapEventRecords.h"

namespace skarn {

void PlayerBuffSfxComp::AddBuffSFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.starts;
    r.running = true;
}

void PlayerBuffSfxComp::RemoveBuffSFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.ends;
    r.running = false;
}

} // namespace skarn
