#pragma once
// The tile grid of the current match: square tiles of tileSize from the map corner (-halfMapWidth,
// -halfMapHeight), on the world x/z ground plane. Indices are not clamped.
// - A position far outside the map gives a saturated int32 index, never undefined behaviour.
// - Process-wide, one holder; the match log-in sets it. Main thread only.
#include <string_view>

#include "framework/core/math/Int2.h"
#include "game/battle/map/TileRect.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class TileHelper {
public:
    // False (nothing changed) when the map has no map_list row or the cell size is not positive: the caller
    // refuses the set-up instead of keeping a previous match's sizes.
    static bool SetStaticParamsBy(std::string_view mapId);
    static float halfMapWidth();
    static float halfMapHeight();
    static float tileSize();

    static orn::Int2 EnginePosToTileIndex(eng::Vector3 pos);
    static eng::Rect TileIndexToRect(orn::Int2 tileIndex);
    static eng::Rect TileRectToRect(const TileRect& tileRect);
    // (0, 0) for an empty rectangle; saturated to int32.
    static orn::Int2 GetTileRectCellSize(const TileRect& rect);
    static eng::Vector2 GetTileRectSize(const TileRect& rect);
    static bool IsSingle(const TileRect& rect) { return rect.LB == rect.RT; }

    static void ResetForTest();
};

} // namespace skarn
