#pragma once
// Seconds from now to a server time as a timer delay: 64-bit maths, clamped to [0, INT32_MAX] ms, since
// CoroutineMgr::SetTimeout takes an int of milliseconds. Pure.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/core/math/CheckedNumbers.h"

namespace skarn {

inline std::int32_t TimeoutDelayMs(std::int64_t target, std::int64_t now) {
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    const std::optional<std::int64_t> secs = orn::CheckedSub(target, now);
    if (!secs) return target < now ? 0 : static_cast<std::int32_t>(hi);
    const std::optional<std::int64_t> ms = orn::CheckedMul<std::int64_t>(*secs, 1000);
    if (!ms) return *secs < 0 ? 0 : static_cast<std::int32_t>(hi);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(*ms, 0, hi));
}

} // namespace skarn
