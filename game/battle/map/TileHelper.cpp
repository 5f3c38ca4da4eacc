/*
 * Converts between scene positions, tile indices and ground rectangles for one map.
 * SetStaticParamsBy copies the tile size and half the map's extent into a static holder, and the
 * conversions read that copy, so it must succeed first and be called again when the map or the
 * tables change. Tile (0, 0) lies at the corner with the lowest x and z, while scene positions
 * count from the map centre.
 */
#include "game/battle/map/TileHelper.h"

#include <algorithm>
#include <limits>

#include "game/battle/map/NetOptimizeHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "protocol/stage_setup.pb.h"

namespace skarn {

namespace {
struct Holder {
    float halfMapWidth = 0;
    float halfMapHeight = 0;
    float tileSize = 0;
};
Holder& H() {
    static Holder h;
    return h;
}
} // namespace

// Starts with the corners inverted so that the first index sets all four bounds. Indices (3, 5)
// and (1, 7) give LB (1, 5) and RT (3, 7). Without indices the corners stay inverted, which Width
// and Height report as 0.
TileRect::TileRect(const proto::TileRect& m)
    : LB(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()),
      RT(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()) {
    for (const auto& i : m.indexs()) {
        LB.x = std::min(LB.x, i.x());
        RT.x = std::max(RT.x, i.x());
        LB.y = std::min(LB.y, i.y());
        RT.y = std::max(RT.y, i.y());
    }
}

// Both corners belong to the rectangle, hence the + 1: x from 1 to 3 is 3 tiles. The 64-bit result
// holds even the span of the whole int32 range.
std::int64_t TileRect::Width() const {
    return RT.x < LB.x ? 0 : static_cast<std::int64_t>(RT.x) - LB.x + 1;
}
std::int64_t TileRect::Height() const {
    return RT.y < LB.y ? 0 : static_cast<std::int64_t>(RT.y) - LB.y + 1;
}
// The limits are exclusive: on a map 10 tiles wide the largest RT.x is 9. An empty rectangle is
// never inside.
bool TileRect::IsInside(std::int64_t w, std::int64_t h) const {
    return !IsEmpty() && LB.x >= 0 && LB.y >= 0 && RT.x < w && RT.y < h;
}

bool TileHelper::SetStaticParamsBy(std::string_view mapId) {
    const float t = KVConfTable::Conf()->map_conf.cell_size;
    const auto& dic = map_list::dic();
    auto it = dic.find(mapId);
    // Everything is checked before the first write, so a failed call leaves the previous map's
    // values in place. Writing the test as !(t > 0) also rejects NaN.
    if (!(t > 0) || it == dic.end() || !it->second) return false;
    H().tileSize = t;
    H().halfMapWidth = static_cast<float>(it->second->width * static_cast<double>(t) * 0.5);
    H().halfMapHeight = static_cast<float>(it->second->height * static_cast<double>(t) * 0.5);
    return true;
}

float TileHelper::halfMapWidth() {
    return H().halfMapWidth;
}
float TileHelper::halfMapHeight() {
    return H().halfMapHeight;
}
float TileHelper::tileSize() {
    return H().tileSize;
}

orn::Int2 TileHelper::EnginePosToTileIndex(eng::Vector3 pos) {
    const double t = H().tileSize;
    if (!(t > 0)) return {0, 0};
    return {FloorToInt32((static_cast<double>(pos.x) + H().halfMapWidth) / t),
            FloorToInt32((static_cast<double>(pos.z) + H().halfMapHeight) / t)};
}

// The rectangle's y holds the scene's z. Continuing that example, tile (5, 0) starts at (0, -10)
// and is 2 wide and high.
eng::Rect TileHelper::TileIndexToRect(orn::Int2 i) {
    const double t = H().tileSize;
    const auto x = static_cast<float>(i.x * t - H().halfMapWidth);
    const auto y = static_cast<float>(i.y * t - H().halfMapHeight);
    return {x, y, H().tileSize, H().tileSize};
}

// Takes the near edges of LB and the far edges of RT, because the RT tile is included. Expects a
// rectangle that is not empty.
eng::Rect TileHelper::TileRectToRect(const TileRect& r) {
    const eng::Rect a = TileIndexToRect(r.LB);
    const eng::Rect b = TileIndexToRect(r.RT);
    return eng::Rect::MinMaxRect(a.xMin(), a.yMin(), b.xMax(), b.yMax());
}

orn::Int2 TileHelper::GetTileRectCellSize(const TileRect& r) {
    if (r.IsEmpty()) return {0, 0};
    return {SaturateToInt32(r.Width()), SaturateToInt32(r.Height())};
}

// Size in world units; an empty rectangle gives (0, 0) through the cell count.
eng::Vector2 TileHelper::GetTileRectSize(const TileRect& r) {
    const orn::Int2 c = GetTileRectCellSize(r);
    return {c.x * H().tileSize, c.y * H().tileSize};
}

void TileHelper::ResetForTest() {
    H() = Holder{};
}

} // namespace skarn
