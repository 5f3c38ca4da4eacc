#pragma once
// The energy of the local player's hold-trigger skills: units spent per shot, regenerated over time, and an
// over-heat lock that refills all at once when it ends. Counts stay within 0 .. max(max_amount, 0); a
// regen_rate that is not positive regenerates nothing. Time is the match clock's. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"
#include "game/battle/skills/params/TriggerParams.h"

namespace skarn {

class HoldTriggerSkillEnergyComp : public orn::ActorComp {
public:
    struct Energy {
        std::int32_t energyCount = 0;
        float regenTimer = 0;
        float regenTime = 0; // 1 / regen_rate; 0 when the rate is not positive (no regeneration)
        bool inOverHeat = false;
        float overHeatTimer = 0;
        EffectHoldTriggerParam config;
    };
    std::string ID() const override { return "HoldTriggerSkillEnergyComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

    // Ignored when the skill is already registered (or the parameters are null). A rate that is not
    // positive logs "bad hold energy config:<skillId>".
    void AddHoldTriggerSkillEnergy(std::int32_t skillId, const EffectHoldTriggerParam* param);
    void Add(std::int32_t skillId);
    void Reload(std::int32_t skillId);
    void Minus(std::int32_t skillId);
    const orn::OrderedMap<std::int32_t, Energy>& energyDic() const { return energyDic_; }

private:
    orn::OrderedMap<std::int32_t, Energy> energyDic_;
    std::vector<std::int32_t> ids_; // the frame's walk, kept so steady frames allocate nothing
};

} // namespace skarn
