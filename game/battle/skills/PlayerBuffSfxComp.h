#pragma once
// The visual effect of a tank's buff states: started by the buff component for the first active buff of a
// state and ended with the last. For now it keeps which states run and how often each started and ended;
// the effect actors join it with the effect issue. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"

namespace skarn {

struct BattleBuffMessage;

class PlayerBuffSfxComp : public orn::ActorComp {
public:
    struct Record {
        std::int32_t starts = 0;
        std::int32_t ends = 0;
        bool running = false;
    };
    std::string ID() const override { return "PlayerBuffSfxComp"; }
    void AddBuffSFX(const BattleBuffMessage& msg);
    void RemoveBuffSFX(const BattleBuffMessage& msg);
    // Per buff state, in order of first start.
    const orn::OrderedMap<std::string, Record>& Records() const { return records_; }

private:
    orn::OrderedMap<std::string, Record> records_;
};

} // namespace skarn
