#pragma once
// A point of an actor's server path: position and forward in the server frame at a match-clock time; and
// the command that asks the entity component to move to a server status between two times.
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

struct LerpData {
    eng::Vector3 pos{};
    eng::Vector3 forward3D{};
    float time = 0;
};

class LerpCommand {
public:
    BattleActorMoveStatus Status;
    float StartTime = 0;
    float EndTime = 0;
};

} // namespace skarn
