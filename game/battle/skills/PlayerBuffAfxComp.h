#pragma once
// The main sound of the local tank's buff states: started by the buff component for the first active buff of a
// state and ended with the last: the state's afx_main cue (from the tank's buff sound table) plays on the
// tank through the battle sound player and stops by name. It also keeps which states run and how often each
// started and ended. Main thread only; a state without a cue plays nothing.
#include <cstdint>
#include <string>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"
#include "game/data/params/AFXParams.h"

namespace skarn {

struct BattleBuffMessage;

class PlayerBuffAfxComp : public orn::ActorComp {
public:
    struct Record {
        std::int32_t starts = 0;
        std::int32_t ends = 0;
        bool running = false;
    };
    std::string ID() const override { return "PlayerBuffAfxComp"; }
    void AddBuffAFX(const BattleBuffMessage& msg);
    void RemoveBuffAFX(const BattleBuffMessage& msg);
    // Per buff state, in order of first start.
    const orn::OrderedMap<std::string, Record>& Records() const { return records_; }

private:
    const AFXControlParam* MainCue(const std::string& state) const;
    orn::OrderedMap<std::string, Record> records_;
};

} // namespace skarn
