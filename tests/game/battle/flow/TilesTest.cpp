// Tiles: world positions to tile indices and rectangles on the 30 x 14 map, tile rectangles from the
// server, empty and hostile rectangles.
#include <gtest/gtest.h>

#include "game/battle/map/TileHelper.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn::test {
namespace {

// Checks the arithmetic that turns world positions into tile indices and tile rectangles into
// ground rectangles. TileHelper keeps the map's half sizes and tile size as static state, so the
// constructor loads them again for each test. World coordinates run from minus half to plus half
// on x and z, and tile (0, 0) starts at the negative corner.
class TilesTest : public BattleFlowTest {
protected:
    TilesTest() { EXPECT_TRUE(TileHelper::SetStaticParamsBy(BattleTables::MAP_ID)); }
};

TEST_F(TilesTest, PositionsToTiles) {
    EXPECT_EQ(TileHelper::halfMapWidth(), 30);
    EXPECT_EQ(TileHelper::halfMapHeight(), 14);
    EXPECT_EQ(TileHelper::tileSize(), 2);
    struct Case {
        eng::Vector3 pos;
        orn::Int2 tile;
    };
    // The index is the floor of (position + half size) / 2, and y is ignored. x = 0 gives 30 / 2 =
    // 15, while x = -30.01 gives -0.005 and so -1, where truncation would give 0. Values beyond
    // the int range saturate.
    const Case cases[] = {
        {{-30, 0, -14}, {0, 0}},
        {{29.99f, 5, 13.99f}, {29, 13}},
        {{0, 0, 0}, {15, 7}},
        {{-30.01f, 0, 0}, {-1, 7}},
        {{1e30f, 0, -1e30f}, {INT32_MAX, INT32_MIN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile.ToString());
        EXPECT_EQ(TileHelper::EnginePosToTileIndex(c.pos), c.tile);
    }
}

TEST_F(TilesTest, TileRectanglesOnTheGround) {
    // Tile 15 starts at 15 * 2 - 30 = 0 and tile 7 at 7 * 2 - 14 = 0.
    const eng::Rect r = TileHelper::TileIndexToRect({15, 7});
    EXPECT_EQ(r.min(), eng::Vector2(0, 0));
    EXPECT_EQ(r.max(), eng::Vector2(2, 2));
    const TileRect t({3, 5}, {4, 6});
    // Both corner tiles are included, so the far edge uses index + 1: (4 + 1) * 2 - 30 = -20 and
    // (6 + 1) * 2 - 14 = 0.
    const eng::Rect g = TileHelper::TileRectToRect(t);
    EXPECT_EQ(g.min(), eng::Vector2(-24, -4));
    EXPECT_EQ(g.max(), eng::Vector2(-20, 0));
    EXPECT_EQ(TileHelper::GetTileRectCellSize(t), orn::Int2(2, 2));
    EXPECT_EQ(TileHelper::GetTileRectSize(t), eng::Vector2(4, 4));
    EXPECT_FALSE(TileHelper::IsSingle(t));
    EXPECT_TRUE(TileHelper::IsSingle(TileRect({3, 3}, {3, 3})));
}

TEST_F(TilesTest, ServerRectanglesAreBoundingBoxes) {
    proto::TileRect m;
    // Three cells of a 2 x 2 block; the box also takes in the missing (4, 6).
    for (auto [x, y] : {std::pair{3, 5}, {4, 5}, {3, 6}}) {
        auto* i = m.add_indexs();
        i->set_x(x);
        i->set_y(y);
    }
    const TileRect t(m);
    EXPECT_EQ(t.LB, orn::Int2(3, 5));
    EXPECT_EQ(t.RT, orn::Int2(4, 6));
    const TileRect empty{proto::TileRect()};
    // With no indices the corners stay inverted, which is what marks the rectangle as empty; its
    // cell size is 0, not a negative number.
    EXPECT_EQ(empty.LB, orn::Int2(INT32_MAX, INT32_MAX));
    EXPECT_EQ(empty.RT, orn::Int2(INT32_MIN, INT32_MIN));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(TileHelper::GetTileRectCellSize(empty), orn::Int2(0, 0));
    // Far corners count in 64 bits and saturate.
    const TileRect huge({INT32_MIN, 0}, {INT32_MAX, 0});
    // INT32_MAX - INT32_MIN + 1 = 2^32, one more than 32 bits can hold.
    EXPECT_EQ(huge.Width(), 4294967296LL);
    EXPECT_EQ(TileHelper::GetTileRectCellSize(huge), orn::Int2(INT32_MAX, 1));
    EXPECT_FALSE(huge.IsInside(30, 14));
    EXPECT_TRUE(TileRect({0, 0}, {29, 13}).IsInside(30, 14));
    EXPECT_FALSE(TileRect({0, 0}, {30, 13}).IsInside(30, 14));
}

TEST_F(TilesTest, AMapWithoutRowOrCellSizeChangesNothing) {
    EXPECT_FALSE(TileHelper::SetStaticParamsBy("no_such_map"));
    EXPECT_EQ(TileHelper::halfMapWidth(), 30);
    // The map row exists this time but the cell size is 0. The call must fail before it stores
    // anything, so the old size of 2 remains.
    tables->DeliverKvconf(BattleTables::Kvconf(0));
    EXPECT_FALSE(TileHelper::SetStaticParamsBy(BattleTables::MAP_ID));
    EXPECT_EQ(TileHelper::tileSize(), 2);
}

} // namespace
} // namespace skarn::test
