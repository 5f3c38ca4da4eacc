/*
 * Holds the strategy number that the factory compares its argument with.
 */
#pragma once
#include <cstdint>

namespace skarn {

struct BattleStrategyType {
    static constexpr std::int32_t CLIENT_LERP = 2;
};

} // namespace skarn
