/*
 * Converts between positions and cell numbers of the match grid, applies offset steps and unpacks
 * directions. The map id and the grid sit in one static holder and must both be set before
 * conversions give meaningful results. The conversions without a Frame take a fresh one from the
 * holder and the tables, then call the overload that does the arithmetic. Cells are numbered along
 * x first, then y, then level.
 */
#include "game/battle/map/NetOptimizeHelper.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "protocol/stage_setup.pb.h"

namespace skarn {

// Copies the announced values unchecked; the conversions test IsUsable themselves.
GridInfo::GridInfo(const proto::GridInfo& g)
    : DWidth(g.dwidth()), DHeight(g.dheight()), Dxy(g.dxy()), Dz(g.dz()), Scope(g.scope()) {}

namespace {

struct Holder {
    std::string mapId;
    skarn::GridInfo grid;
};

Holder& H() {
    static Holder h;
    return h;
}

// Half the map's extent along x and y, in world units.
std::pair<double, double> HalfExtent() {
    // Without a map_list row both halves are 0, so positions then count from the grid's corner
    // instead of the map centre.
    const auto [w, h] = NetOptimizeHelper::MapTiles();
    const double t = NetOptimizeHelper::tileSize();
    return {w * t * 0.5, h * t * 0.5};
}

} // namespace

std::int32_t SaturateToInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Flooring matters left of zero: -0.5 gives -1, where a plain cast would give 0 and merge two
// cells. The limits are tested before the cast because converting an out-of-range double is
// undefined.
std::int32_t FloorToInt32(double v) {
    if (std::isnan(v)) return 0;
    const double f = std::floor(v);
    if (f >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

const std::string& NetOptimizeHelper::MapId() {
    return H().mapId;
}
void NetOptimizeHelper::SetMapId(std::string mapId) {
    H().mapId = std::move(mapId);
}
const GridInfo& NetOptimizeHelper::GridInfo() {
    return H().grid;
}
void NetOptimizeHelper::SetGridInfo(const skarn::GridInfo& grid) {
    H().grid = grid;
}

// Hands out shared ownership, so the row stays alive while the caller holds it. The lookup runs on
// each call and follows SetMapId at once.
std::shared_ptr<const map_list> NetOptimizeHelper::mapConf() {
    const auto& dic = map_list::dic();
    auto it = dic.find(H().mapId);
    return it == dic.end() ? nullptr : it->second;
}

std::pair<std::int32_t, std::int32_t> NetOptimizeHelper::MapTiles() {
    const auto row = mapConf();
    if (!row) return {0, 0};
    return {row->width, row->height};
}

float NetOptimizeHelper::tileSize() {
    return KVConfTable::Conf()->map_conf.cell_size;
}

// The frame is a copy: take a new one after the map id, the grid or the tables change.
NetOptimizeHelper::Frame NetOptimizeHelper::CurrentFrame() {
    Frame f;
    f.grid = H().grid;
    if (f.grid.IsUsable()) std::tie(f.halfWidth, f.halfHeight) = HalfExtent();
    return f;
}

std::int32_t NetOptimizeHelper::Translate2D(float x, float y) {
    return Translate2D(CurrentFrame(), x, y);
}

eng::Vector2 NetOptimizeHelper::UnTranslate2D(std::int32_t index) {
    return UnTranslate2D(CurrentFrame(), index);
}

eng::Vector3 NetOptimizeHelper::UnTranslate3D(std::int32_t code) {
    return UnTranslate3D(CurrentFrame(), code);
}

// With half extents 10, Dxy 0.5 and DWidth 40, (0.2, -9.9) falls in column 20, row 0, index 20.
// The column is not limited to the row: x = 10 gives column 40, the same index as column 0 of the
// next row.
std::int32_t NetOptimizeHelper::Translate2D(const Frame& f, float x, float y) {
    const auto& g = f.grid;
    if (!g.IsUsable()) return 0;
    const std::int64_t col = FloorToInt32((x + f.halfWidth) / g.Dxy);
    const std::int64_t row = FloorToInt32((y + f.halfHeight) / g.Dxy);
    // Summed in 64 bits, since row times DWidth can exceed int32 before saturation.
    return SaturateToInt32(col + row * g.DWidth);
}

eng::Vector2 NetOptimizeHelper::UnTranslate2D(const Frame& f, std::int32_t index) {
    const auto& g = f.grid;
    if (!g.IsUsable()) return {0, 0};
    const std::int32_t col = index % g.DWidth;
    const std::int32_t row = index / g.DWidth;
    // Adding 0.5 returns the centre of the cell, so a round trip can move a point by up to half a
    // cell per axis. In the example of Translate2D, index 20 gives (0.25, -9.75).
    return {static_cast<float>(g.Dxy * (col + 0.5) - f.halfWidth),
            static_cast<float>(g.Dxy * (row + 0.5) - f.halfHeight)};
}

eng::Vector3 NetOptimizeHelper::UnTranslate3D(const Frame& f, std::int32_t code) {
    const auto& g = f.grid;
    if (!g.IsUsable()) return {0, 0, 0};
    // Number of cells in one level, in 64 bits because the product can exceed int32. For a 40 by
    // 40 grid it is 1600, so code 1620 is level 1, column 20, row 0, and its height is 1.5 times
    // Dz.
    const std::int64_t plane = static_cast<std::int64_t>(g.DWidth) * g.DHeight;
    const std::int64_t level = code / plane;
    const std::int64_t rest = code % plane;
    const std::int64_t col = rest % g.DWidth;
    const std::int64_t row = rest / g.DWidth;
    return {static_cast<float>(g.Dxy * (col + 0.5) - f.halfWidth),
            static_cast<float>(g.Dxy * (row + 0.5) - f.halfHeight), static_cast<float>(g.Dz * (level + 0.5))};
}

// The offset numbers the cells of a square around src, row by row from its lowest x and y. Scope 2
// gives side 5 and offsets 0 to 24, with 12 meaning no move. With DWidth 40, offset 17 is dx 0, dy
// 1 and takes cell 100 to 140. Steps past a row's end run on into the neighbouring row, and a
// saturated result still counts as success.
std::pair<std::int32_t, bool> NetOptimizeHelper::DAdd(std::int32_t src, std::int32_t offset) {
    const auto& g = H().grid;
    if (!g.IsUsable() || g.Scope < 0) return {0, false};
    const std::int64_t side = 2 * static_cast<std::int64_t>(g.Scope) + 1;
    // offset < side², without forming the square (it overflows for a Scope above 1518500249).
    if (offset < 0 || offset / side >= side) return {0, false};
    const std::int64_t dx = offset % side - g.Scope;
    const std::int64_t dy = offset / side - g.Scope;
    const std::int64_t r = src % g.DWidth + dx + (src / g.DWidth + dy) * g.DWidth;
    return {SaturateToInt32(r), true};
}

// Takes x, y and z from the three low bytes, each shifted by 127 to cover -127 to 128; the top
// byte is ignored. 0x807F7F gives (1, 0, 0). The result is not normalised.
eng::Vector3 NetOptimizeHelper::UnTranslateForward3D(std::int32_t code) {
    const auto u = static_cast<std::uint32_t>(code);
    const auto b = [u](int shift) { return static_cast<float>((u >> shift) & 0xFFu) - 127.0f; };
    return {b(16), b(8), b(0)};
}

void NetOptimizeHelper::PutInt(std::span<std::uint8_t> bytes, std::int32_t value) {
    if (bytes.size() != 4) return;
    // The unsigned copy keeps the two's complement bits, so -2 is written as 255, 255, 255, 254.
    const auto u = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<std::uint8_t>(u >> 24);
    bytes[1] = static_cast<std::uint8_t>(u >> 16);
    bytes[2] = static_cast<std::uint8_t>(u >> 8);
    bytes[3] = static_cast<std::uint8_t>(u);
}

void NetOptimizeHelper::ResetForTest() {
    H() = Holder{};
}

} // namespace skarn
