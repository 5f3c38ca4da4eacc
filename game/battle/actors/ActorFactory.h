#pragma once
// Turns match records into battle actors: the actor, its components in a fixed order (each starts as it is
// added, so a component may look up those added before it), then the loader of its scene object. The
// factory keeps nothing and never adds the actor to the scene.
// - Main thread only.
// - A tank whose tank, skin or skill rows are missing gives no actor and the warning "cannot build tank:"
//   with its actor id.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/Vector.h"

namespace orn {
class Actor;
class ActorComp;
}
namespace eng {
class Transform;
}

namespace skarn {

struct BattlePlayerData;
class SkillActorRespawnData;
class SkillSummonRespawnData;
class SkillActorWarningData;
class SkillSummonWarningData;
struct BattleMapElementData;
struct BattleBallData;
struct BattleGemData;

class ActorFactory {
public:
    static std::unique_ptr<orn::Actor> CreateLocalPlayer(const BattlePlayerData& playerData);
    static std::unique_ptr<orn::Actor> CreatePlayerComp(const BattlePlayerData& playerData);
    static void AddGeneralCompForCar(orn::Actor& actor, const BattlePlayerData& playerData);
    static void AddSpecialCompForLocalPlayer(orn::Actor& actor, const BattlePlayerData& playerData);
    static void AddCompForLocalPlayer(orn::Actor& actor, const BattlePlayerData& playerData);
    static void AddCompForOtherPlayer(orn::Actor& actor, const BattlePlayerData& playerData);

    // Projectiles (type "skill_actor") and summons (type "skill_summon") by the caster's effect type: null
    // for no or another type, for an unusable caster record, and ("unexpected skill params:") for
    // parameters of another class than the builder reads.
    static std::unique_ptr<orn::Actor> CreateSkillActor(const std::shared_ptr<const SkillActorRespawnData>& data);
    static std::unique_ptr<orn::Actor> CreateMachineGunBullet(
        const std::shared_ptr<const SkillActorRespawnData>& data);
    static std::unique_ptr<orn::Actor> CreateSkillSummon(const std::shared_ptr<const SkillSummonRespawnData>& data);
    // Where a projectile will land, or a summon is about to trigger; null for another effect type.
    static std::unique_ptr<orn::Actor> CreateSkillActorWarning(const SkillActorWarningData& data);
    static std::unique_ptr<orn::Actor> CreateSkillSummonWarning(const SkillSummonWarningData& data);
    // A spawn whose id is still taken: the stale actor leaves first ("replacing stale actor:"). An id that
    // names a tank is refused ("actor id names a tank:"): false, and the caller builds nothing.
    static bool RemoveStaleActor(std::int32_t actorId);
    static bool RemoveStaleActor(std::string_view actorId);
    // Drops the effect-type tables so that a test sees them built again.
    static void ResetForTest();

    // Effect actors (type "effect", a fresh GUID as id and name, one effect component, a pooled object
    // named `res`). An empty `res` builds nothing: the pool would refuse it and the actor never end.
    static std::unique_ptr<orn::Actor> CreateCommonSfx(eng::Vector3 pos, const std::string& res);
    static std::unique_ptr<orn::Actor> CreateCommonSfx(eng::Vector3 pos, float duration, const std::string& res);
    static std::unique_ptr<orn::Actor> CreateCommonSfx(eng::Vector3 pos, eng::Vector3 localScale,
                                                       const std::string& res);
    // `rotType` is a CommonSfx::RotType: `euler` is Euler angles for Euler, a forward for Forward.
    static std::unique_ptr<orn::Actor> CreateCommonSfx(eng::Vector3 pos, eng::Vector3 euler, const std::string& res,
                                                       int rotType);
    static std::unique_ptr<orn::Actor> CreateCommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget,
                                                       const std::string& res, bool autoDestroy,
                                                       std::function<void()> destroyCallback);
    static std::unique_ptr<orn::Actor> CreateCommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget,
                                                       const std::string& res, eng::Transform* parent,
                                                       bool autoDestroy);
    static std::unique_ptr<orn::Actor> CreateFireJetSfx(eng::Transform* posTarget, eng::Transform* rotTarget,
                                                        const std::string& res);
    // An effect actor of `comp` on a pooled `res`, for the effects no form builds (null `comp` or empty `res`:
    // nothing).
    static std::unique_ptr<orn::Actor> CreateEffectActor(std::unique_ptr<orn::ActorComp> comp,
                                                         const std::string& res);
    static std::unique_ptr<orn::Actor> CreateGetItemEffect(eng::Transform* transform);
    static std::unique_ptr<orn::Actor> CreateGetItemEffect(eng::Vector3 pos);
    static std::string GetResName(const std::string& id) { return id + ".prefab"; }

    // The battle's user layers, named once in the engine's layer table (idempotent).
    static void NameBattleLayers();

    // Map elements, the ball and gems (ActorFactoryMap.cpp). A type outside the element table, or none,
    // gives no list; a rectangle outside the map gives none either ("bad map actor rect:").
    using ActorList = std::vector<std::unique_ptr<orn::Actor>>;
    static std::optional<ActorList> CreateMapElementActors(const BattleMapElementData& data);
    static std::string GetMapElementActorType(const BattleMapElementData& data);
    static ActorList CreateStaticBarrierComps(const BattleMapElementData& data);
    static std::unique_ptr<orn::Actor> CreateStaticBarrierComp(const BattleMapElementData& data);
    static ActorList CreateDestructibleBarrierComps(const BattleMapElementData& data);
    static ActorList CreateBaseComp(const BattleMapElementData& data);
    static ActorList CreateGrassComp(const BattleMapElementData& data);
    static ActorList CreateGoals(const BattleMapElementData& data);
    static ActorList CreateGemRespawners(const BattleMapElementData& data);
    static ActorList CreateCommonMapElements(const BattleMapElementData& data);
    static std::unique_ptr<orn::Actor> CreateBallComp(const BattleBallData& ballData);
    static std::unique_ptr<orn::Actor> CreateGemComp(const BattleGemData& gemData, std::int32_t respawnerId);
    static std::unique_ptr<orn::Actor> CreateGemComp(const BattleGemData& gemData);
    // The element type table is built on first use and kept; this forgets it.
    static void ResetMapElementTypesForTest();
private:
    static std::unique_ptr<orn::Actor> CreateTank(const BattlePlayerData& playerData, bool local);
};

} // namespace skarn
