#pragma once
// The position codec of the current match: cells of the announced grid to server-frame positions and back,
// the offset step of the move block and packed directions.
// - Server frame: x, y on the ground from the map centre, z the height. The map covers W x T by H x T, W and
//   H the tiles of the map's map_list row, T the map_conf cell size.
// - Every float-to-int step floors, then saturates to the int32 range. A grid that is not usable (DWidth,
//   DHeight or Dxy not positive) converts to the origin and Translate2D to 0: nothing divides by zero.
// - Process-wide, one holder; the match log-in sets it. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "game/battle/map/GridInfo.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

struct map_list;

class NetOptimizeHelper {
public:
    static const std::string& MapId();
    static void SetMapId(std::string mapId);
    static const skarn::GridInfo& GridInfo();
    static void SetGridInfo(const skarn::GridInfo& grid);
    // The map_list row of MapId, or null.
    static std::shared_ptr<const map_list> mapConf();
    // The map's tiles (W, H) from its map_list row, (0, 0) without one.
    static std::pair<std::int32_t, std::int32_t> MapTiles();
    // T: map_conf.cell_size.
    static float tileSize();

    static std::int32_t Translate2D(float x, float y);
    static eng::Vector2 UnTranslate2D(std::int32_t index);
    static eng::Vector3 UnTranslate3D(std::int32_t code);
    // The grid and the map's half extent read once (each read of the extent is two table lookups), for the
    // many positions of one move block; the same conversions as above while the tables stay as they were.
    struct Frame {
        skarn::GridInfo grid;
        double halfWidth = 0;
        double halfHeight = 0;
    };
    static Frame CurrentFrame();
    static std::int32_t Translate2D(const Frame& f, float x, float y);
    static eng::Vector2 UnTranslate2D(const Frame& f, std::int32_t index);
    static eng::Vector3 UnTranslate3D(const Frame& f, std::int32_t code);
    // {index, success}; a failed step gives {0, false}.
    static std::pair<std::int32_t, bool> DAdd(std::int32_t src, std::int32_t offset);
    static eng::Vector3 UnTranslateForward3D(std::int32_t code);
    static std::int32_t GetBulletId(std::int32_t number) { return number | 16384; }
    // Big-endian into exactly four bytes; any other length is left unchanged.
    static void PutInt(std::span<std::uint8_t> bytes, std::int32_t value);

    static void ResetForTest();
};

// Floors and saturates to the int32 range (NaN gives 0).
std::int32_t FloorToInt32(double v);
std::int32_t SaturateToInt32(std::int64_t v);

} // namespace skarn
