#pragma once
// The local player's aiming guide (its behaviour comes with the aiming-guide work). Main thread only.
#include <string>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class HeroSkillInstructorComp : public orn::ActorComp {
public:
    std::string ID() const override { return "HeroSkillInstructorComp"; }
};

} // namespace skarn
