#pragma once
// One actor's server position and forward, in the server frame (x, y on the ground, z the height).
#include <cstdint>

#include "platform/engine/math/Vector.h"

namespace skarn {

struct BattleActorMoveStatus {
    std::int32_t ActorId = 0;
    eng::Vector3 ServerPosition{};
    eng::Vector3 ServerForward{};

    BattleActorMoveStatus() = default;
    // From packed values: 3D keeps the cell's height, 2D widens the cell to (x, y, 0).
    BattleActorMoveStatus(std::int32_t actorId, std::int32_t position, std::int32_t forward, bool is3D);
};

} // namespace skarn
