#pragma once
// Integer arithmetic that reports overflow instead of wrapping: none when the exact result does not fit.
// - Pure; any thread.
#include <optional>
#include <type_traits>

namespace orn {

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
