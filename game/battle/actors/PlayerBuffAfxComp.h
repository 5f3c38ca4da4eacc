#pragma once
// The main sound of the local tank's buff states, started by the buff component for the first buff of a
// state and stopped with its last: the state's afx_main cue plays on the tank through the battle sound
// player (after its delay) and stops by name. Every add starts a new sound.
// - Records come from the caster's table, then this component's cache, then the buff_states row.
// - The delayed start of each state is kept and cancelled by the removal (and by OnDestroy), so a state
//   removed during its cue's delay never sounds.
// - Main thread only; a state without a cue plays nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"
#include "platform/engine/host/Routine.h"

namespace skarn {

struct BattleBuffMessage;
struct BuffAFX;

class PlayerBuffAfxComp : public orn::ActorComp {
public:
    struct Record {
        std::int32_t starts = 0;
        std::int32_t ends = 0;
        bool running = false;
    };
    std::string ID() const override { return "PlayerBuffAfxComp"; }
    void OnStart() override;
    void OnDestroy() override;

    void AddBuffAFX(const BattleBuffMessage& msg);
    void RemoveBuffAFX(const BattleBuffMessage& msg);
    std::shared_ptr<BuffAFX> GetBuffAFXParam(const BattleBuffMessage& msg);
    // Per buff state, in order of first start.
    const orn::OrderedMap<std::string, Record>& Records() const { return records_; }

private:
    std::optional<orn::OrderedMap<std::string, std::shared_ptr<BuffAFX>>> nonSkillBuffAFXs_;
    orn::OrderedMap<std::string, std::vector<eng::RoutineHandle>> plays_;
    orn::OrderedMap<std::string, Record> records_;
};

} // namespace skarn
