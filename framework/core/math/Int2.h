#pragma once
// The framework's pair of 32-bit signed integers (a tile index, a cell count).
// - A plain value: equality, a hash for unordered containers and the text "(x, y)".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orn {

struct Int2 {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Int2() = default;
    constexpr Int2(std::int32_t x, std::int32_t y) : x(x), y(y) {}

    friend constexpr bool operator==(Int2 a, Int2 b) = default;
    std::string ToString() const { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
};

} // namespace orn

template <> struct std::hash<orn::Int2> {
    std::size_t operator()(orn::Int2 v) const noexcept {
        // Both halves in one 64-bit word, then a 64-bit mix so nearby tiles spread over the buckets.
        std::uint64_t k = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.x)) << 32) |
                          static_cast<std::uint32_t>(v.y);
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<std::size_t>(k);
    }
};
