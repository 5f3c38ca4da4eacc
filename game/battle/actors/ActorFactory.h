#pragma once
// Turns match records into battle actors: the actor, its components in a fixed order (each starts as it is
// added, so a component may look up those added before it), then the loader of its scene object. The
// factory keeps nothing and never adds the actor to the scene.
// - Main thread only.
// - A tank whose tank, skin or skill rows are missing gives no actor and the warning "cannot build tank:"
//   with its actor id.
#include <memory>
#include <string>

#include "platform/engine/math/Vector.h"

namespace orn {
class Actor;
}

namespace skarn {

struct BattlePlayerData;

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

    // A common visual-effect actor at a position; none yet (the effect actors come later), callers skip null.
    static std::unique_ptr<orn::Actor> CreateCommonSfx(const std::string& resName, eng::Vector3 pos);

private:
    static std::unique_ptr<orn::Actor> CreateTank(const BattlePlayerData& playerData, bool local);
};

} // namespace skarn
