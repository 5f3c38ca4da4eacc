#pragma once
// The mana of one special weapon of a tank, as the server reports it. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/ActorComp.h"
#include "game/battle/flow/BattleParams.h"

namespace orn {
class Event;
}

namespace skarn {

class SpecialSkillManaComp : public orn::ActorComp {
public:
    SpecialSkillManaComp(std::int32_t skillId, BattleSpecialSkillParams params);
    std::string ID() const override { return "SpecialSkillManaComp"; }
    void OnStart() override;
    void OnDestroy() override;

    BattleSpecialSkillParams SpecialParams;
    std::int32_t SkillId() const { return skillId_; }
    std::int32_t Mana() const { return mana_; }

    void OnManaUpdate(const orn::Event& e);

private:
    std::int32_t skillId_ = 0;
    std::int32_t mana_ = 0;
    orn::HandlerSet handlers_;
};

} // namespace skarn
