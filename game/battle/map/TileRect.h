#pragma once
// A rectangle of tiles, both corners inclusive: LB the smallest x and y, RT the largest.
#include <cstdint>

#include "framework/core/math/Int2.h"

namespace proto {
class TileRect;
}

namespace skarn {

class TileRect {
public:
    orn::Int2 LB{};
    orn::Int2 RT{};

    TileRect() = default;
    TileRect(orn::Int2 lb, orn::Int2 rt) : LB(lb), RT(rt) {}
    // The bounding box of the listed tiles; an empty list gives LB at int max and RT at int min.
    explicit TileRect(const proto::TileRect& m);

    // Tiles along x and y in 64 bits; 0 along an axis where RT is below LB.
    std::int64_t Width() const;
    std::int64_t Height() const;
    bool IsEmpty() const { return Width() == 0 || Height() == 0; }
    // Inside [0, w) x [0, h) on both corners, and not empty.
    bool IsInside(std::int64_t w, std::int64_t h) const;
};

} // namespace skarn
