#pragma once
// The base component of every summon (mine, trap, turret): the spawn record it was built from (its
// Data.CasterId is the tank that summoned it) and its reactions to the server, none in the base.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class SkillSummonRespawnData;

class SkillSummonComp : public orn::ActorComp {
public:
    explicit SkillSummonComp(std::shared_ptr<const SkillSummonRespawnData> data = nullptr)
        : RespawnData(std::move(data)) {}
    std::string ID() const override { return "SkillSummonComp"; }

    virtual void OnSkillSummonWarnning() {}
    virtual void OnSkillSummonDismiss() {}
    virtual void OnSkillSummonChange(float hp, std::int32_t attackerId) { (void)hp, (void)attackerId; }
    virtual void OnSkillSummonReady() {}
    // Puts the summon in the ready or not-ready state at once.
    virtual void SetReady(bool ready) { ready_ = ready; }
    bool Ready() const { return ready_; }

    std::shared_ptr<const SkillSummonRespawnData> RespawnData;

private:
    bool ready_ = false;
};

} // namespace skarn
