#pragma once
// CLIENT_LERP gives a ClientLerpStrategy, any other type a NullBattleStrategy.
#include <cstdint>
#include <memory>

#include "game/battle/flow/IBattleStrategy.h"

namespace skarn {

class BattleStrategyFactory {
public:
    static std::unique_ptr<IBattleStrategy> CreateStrategy(std::int32_t type);
};

} // namespace skarn
