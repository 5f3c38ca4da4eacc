#pragma once
// Conversions and arithmetic on numbers from outside (servers, tables) that never reach undefined
// behaviour: a double saturates into an integer type (NaN gives 0), and integer sums, differences and
// products give none instead of wrapping when the exact result does not fit. Pure; any thread.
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

} // namespace orn
