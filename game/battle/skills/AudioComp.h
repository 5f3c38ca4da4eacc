#pragma once
// The skill sounds of an actor that carries its own (tanks carry none). For now it keeps which skills are
// casting; the sounds join with the skill-actor work. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class AudioComp : public orn::ActorComp {
public:
    std::string ID() const override { return "AudioComp"; }
    void OnActorCastSkill(std::int32_t skillId) { casting_.push_back(skillId); }
    void OnActorStopSkill(std::int32_t skillId) { std::erase(casting_, skillId); }
    const std::vector<std::int32_t>& Casting() const { return casting_; }

private:
    std::vector<std::int32_t> casting_;
};

} // namespace skarn
