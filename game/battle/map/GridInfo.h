#pragma once
// The position grid of one match, as the match log-in announces it.
#include <cstdint>

namespace proto {
class GridInfo;
}

namespace skarn {

struct GridInfo {
    std::int32_t DWidth = 0;  // cells per grid row
    std::int32_t DHeight = 0; // rows per grid level
    float Dxy = 0;            // edge of a cell on the ground plane
    float Dz = 0;             // height of one grid level
    std::int32_t Scope = 0;   // radius of the offset square of DAdd

    GridInfo() = default;
    explicit GridInfo(const proto::GridInfo& g);
    // Cells and levels can be counted: every conversion refuses a grid that is not.
    bool IsUsable() const { return DWidth > 0 && DHeight > 0 && Dxy > 0; }
};

} // namespace skarn
