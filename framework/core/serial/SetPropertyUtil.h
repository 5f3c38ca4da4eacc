#pragma once
// Assign a value only when it differs, and report whether it did (widgets react only to real changes).
// - Each operation returns true exactly when it stored the new value.
// - SetClass: for references (raw or shared pointers). Unchanged when both are null, or when the current one
//   is not null and equals the new one: by value when the pointee has ==, else by identity.
// - SetStruct: for plain values. Floating point counts as unchanged when a == b (so -0 equals 0) or when
//   both are NaN.
// - SetEquatableStruct: by the type's own ==; an empty optional equals only an empty one.
// - No state; any thread (for storage the caller owns).
#include <cmath>
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace orn::SetPropertyUtil {

namespace detail {

template <typename P> bool SameReference(const P& current, const P& next) {
    if (current == nullptr) return next == nullptr;
    if (next == nullptr) return false;
    if constexpr (std::equality_comparable<std::remove_cvref_t<decltype(*current)>>) {
        return *current == *next;
    } else {
        return current == next;
    }
}

} // namespace detail

template <typename T> bool SetClass(T*& currentValue, std::type_identity_t<T*> newValue) {
    if (detail::SameReference(currentValue, newValue)) return false;
    currentValue = newValue;
    return true;
}

template <typename T>
bool SetClass(std::shared_ptr<T>& currentValue, std::type_identity_t<std::shared_ptr<T>> newValue) {
    if (detail::SameReference(currentValue, newValue)) return false;
    currentValue = std::move(newValue);
    return true;
}

template <typename T>
requires std::equality_comparable<T>
bool SetStruct(T& currentValue, std::type_identity_t<T> newValue) {
    if constexpr (std::is_floating_point_v<T>) {
        if (currentValue == newValue || (std::isnan(currentValue) && std::isnan(newValue))) return false;
    } else {
        if (currentValue == newValue) return false;
    }
    currentValue = std::move(newValue);
    return true;
}

template <typename T>
requires std::equality_comparable<T>
bool SetEquatableStruct(T& currentValue, std::type_identity_t<T> newValue) {
    if (currentValue == newValue) return false;
    currentValue = std::move(newValue);
    return true;
}

} // namespace orn::SetPropertyUtil
