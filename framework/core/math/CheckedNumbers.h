#pragma once
// Conversions and arithmetic on numbers from outside (servers, tables) that never reach undefined
// behaviour: a double saturates into an integer type (NaN gives 0), and integer sums, differences and
// products give none instead of wrapping when the exact result does not fit; a duration, speed, magnitude or
// count is kept only inside its field's bounds, and a count-up's step keeps it within a bounded number of
// frames. Pure; any thread (CheckedField.h adds the logging form).
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace orn {

// `v` rounded toward zero and clamped to Int's range; NaN gives 0.
template <typename Int> Int SaturateCast(double v) {
    static_assert(std::is_integral_v<Int>);
    if (std::isnan(v)) return 0;
    // The bounds as doubles: the lowest is exact, the highest rounds up to a power of two, so >= catches it.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::lowest();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

template <typename T>
    requires std::is_integral_v<T>
constexpr std::optional<T> CheckedAdd(T a, T b) {
    T r{};
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

template <typename T>
    requires std::is_integral_v<T>
constexpr std::optional<T> CheckedSub(T a, T b) {
    T r{};
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}

template <typename T>
    requires std::is_integral_v<T>
constexpr std::optional<T> CheckedMul(T a, T b) {
    T r{};
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// `v` when it is a number within [lo, hi], else none (NaN and values past the bounds alike).
constexpr std::optional<double> InBounds(double v, double lo, double hi) {
    if (!(v >= lo && v <= hi)) return std::nullopt;
    return v;
}

// The step of a count-up over |total| units that ends within `maxFrames` frames: at least 1. Unsigned, as
// |INT64_MIN| is: its count ends in one frame too.
constexpr std::uint64_t CountUpStep(std::int64_t total, std::int64_t maxFrames) {
    const std::uint64_t n =
        total < 0 ? 0 - static_cast<std::uint64_t>(total) : static_cast<std::uint64_t>(total);
    const std::uint64_t frames = maxFrames > 0 ? static_cast<std::uint64_t>(maxFrames) : 1;
    const std::uint64_t step = n / frames + (n % frames != 0 ? 1 : 0);
    return step > 1 ? step : 1;
}

} // namespace orn
