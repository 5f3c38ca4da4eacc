#pragma once
// The base component of every skill actor (projectile): the spawn record it was built from, and its
// reaction to a server warning (none in the base). Main thread only.
// - When its scene object arrives the object's trails are cleared, its particles started and it is moved
//   under the battle map's effect container (world position not kept); on destroy the particles stop and
//   the trails clear before the pool takes the object back.
#include <memory>
#include <string>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class SkillActorRespawnData;

// The arrival and leaving of a pooled skill object, shared with the summons.
struct SkillObjectFx {
    static void Arrive(eng::SceneObject* go);
    static void Leave(eng::SceneObject* go);
};

class SkillComp : public orn::ActorComp {
public:
    explicit SkillComp(std::shared_ptr<const SkillActorRespawnData> data = nullptr) : RespawnData(std::move(data)) {}
    std::string ID() const override { return "SkillComp"; }
    void OnDestroy() override { SkillObjectFx::Leave(Go()); }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    virtual void OnSkillActorWarnning() {}

    // Its CasterPlayer is the caster record of the spawn.
    std::shared_ptr<const SkillActorRespawnData> RespawnData;
};

} // namespace skarn
