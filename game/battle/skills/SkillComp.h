#pragma once
// The base component of every skill actor (projectile): the spawn record it was built from, and its
// reaction to a server warning (none in the base). Main thread only.
#include <memory>
#include <string>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class SkillActorRespawnData;

class SkillComp : public orn::ActorComp {
public:
    explicit SkillComp(std::shared_ptr<const SkillActorRespawnData> data = nullptr) : RespawnData(std::move(data)) {}
    std::string ID() const override { return "SkillComp"; }
    virtual void OnSkillActorWarnning() {}

    // Its CasterPlayer is the caster record of the spawn.
    std::shared_ptr<const SkillActorRespawnData> RespawnData;
};

} // namespace skarn
