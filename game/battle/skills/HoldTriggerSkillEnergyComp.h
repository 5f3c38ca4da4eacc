#pragma once
// The energy of the local player's hold-trigger skills: units spent per shot, regenerated over time, and an
// over-heat lock that refills all at once when it ends. Main thread only.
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
        float regenTime = 0;
        bool inOverHeat = false;
        float overHeatTimer = 0;
        EffectHoldTriggerParam config;
    };
    std::string ID() const override { return "HoldTriggerSkillEnergyComp"; }
    void Update() override;

    // Ignored when the skill is already registered (or the parameters are null).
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
