#pragma once
// The base component of every summon (mine, trap, turret): the spawn record it was built from (its
// Data.CasterId is the tank that summoned it), its hit points and its reactions to the server.
// - Main thread only. Loads and leaves like a skill actor (SkillObjectFx).
// - Hit points stay within [0, MAX_HP]; a value that is not finite counts as 0. With MAX_HP 0 or less the
//   reported ratio is 1.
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
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    virtual void OnSkillSummonWarnning() {}
    // Removes the summon's own actor from the scene.
    virtual void OnSkillSummonDismiss();
    // Shows the damage (current minus new, when positive) as a pop text; the base keeps its hit points.
    virtual void OnSkillSummonChange(float hp, std::int32_t attackerId);
    virtual void OnSkillSummonReady() { SetReady(true); }
    virtual void SetReady(bool ready) {
        ready_ = ready;
        UpdateReadyView();
    }
    virtual void UpdateReadyView() {}
    bool Ready() const { return ready_; }

    // Stores the clamped value and emits ActorHPChangeEvent.
    void SetHP(float value, bool tweenDisplay);
    float HP() const { return hp_; }
    // The summon's server id (0 without spawn data).
    std::int32_t ActorId() const;

    float MAX_HP = 0;
    std::shared_ptr<const SkillSummonRespawnData> RespawnData;

private:
    bool ready_ = false;
    float hp_ = 0;
};

} // namespace skarn
