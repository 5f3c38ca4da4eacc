#pragma once
// The machine-gun turret's summon component. Here only the barrel direction the server last gave; the
// turret's firing, readiness and destruction are added with the skill actors. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "game/battle/skills/SkillSummonComp.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class MachineGunSummonComp : public SkillSummonComp {
public:
    using SkillSummonComp::SkillSummonComp;
    std::string ID() const override { return "MachineGunSummonComp"; }

    // Turns the barrel to the server's ground direction.
    virtual void ChangeBarrelByServer(float x, float y) { serverBarrelDir_ = eng::Vector2{x, y}; }
    const std::optional<eng::Vector2>& ServerBarrelDir() const { return serverBarrelDir_; }

private:
    std::optional<eng::Vector2> serverBarrelDir_;
};

} // namespace skarn
