#pragma once
// Turns match records into battle actors: the actor, its components in a fixed order (each starts as it is
// added, so a component may look up those added before it), then the loader of its scene object. The
// factory keeps nothing and never adds the actor to the scene.
// - Main thread only.
// - A tank whose tank, skin or skill rows are missing gives no actor and the warning "cannot build tank:"
//   with its actor id.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math/Vector.h"

namespace orn {
class Actor;
}

namespace skarn {

struct BattlePlayerData;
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
    // A common visual-effect actor at a position; none yet (the effect actors come later), callers skip null.
    static std::unique_ptr<orn::Actor> CreateCommonSfx(const std::string& resName, eng::Vector3 pos);

private:
    static std::unique_ptr<orn::Actor> CreateTank(const BattlePlayerData& playerData, bool local);
};

} // namespace skarn
