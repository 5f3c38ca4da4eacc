/*
 * Builds the battle strategy for a numeric type; an unknown number still yields an object, so
 * callers never receive null.
 */
#include "game/battle/flow/BattleStrategyFactory.h"

#include "game/battle/flow/BattleStrategyType.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/NullBattleStrategy.h"

namespace skarn {

std::unique_ptr<IBattleStrategy> BattleStrategyFactory::CreateStrategy(std::int32_t type) {
    if (type == BattleStrategyType::CLIENT_LERP) return std::make_unique<ClientLerpStrategy>();
    return std::make_unique<NullBattleStrategy>();
}

} // namespace skarn
