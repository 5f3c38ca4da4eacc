#pragma once
// Number conversions of the battle HUD for values from the server or the tables: never undefined, NaN and
// infinities end at a bound. Pure; any thread.
#include <cmath>
#include <cstdint>
#include <string>

#include "framework/core/math/CheckedNumbers.h"

namespace skarn::hud {

// `v` clamped to [0, 1]; NaN gives 0.
inline float Fill01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// `v` to the nearest integer, halves to even, saturated; NaN gives 0.
inline std::int32_t RoundHalfEven(double v) {
    return orn::SaturateCast<std::int32_t>(std::nearbyint(v));
}

// `v` in decimal with a leading "0" below 10.
inline std::string TwoDigits(std::int32_t v) {
    return (v >= 0 && v <= 9 ? "0" : "") + std::to_string(v);
}

} // namespace skarn::hud
