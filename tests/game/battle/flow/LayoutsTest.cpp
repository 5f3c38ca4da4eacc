// Map layouts and the auxiliary records: tile keys, the "mapconf" rebuild, the JSON map description and
// its three refusals, the spawner record.
#include <gtest/gtest.h>

#include "game/battle/flow/BattleParams.h"
#include "game/battle/map/BattleConstants.h"
#include "game/battle/map/MapInfo.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn::test {
namespace {

using LayoutsTest = BattleFlowTest;

// A key is y + x * height, so (2, 4) with height 15 gives 4 + 2 * 15 = 34, and the way back is 34
// / 15 = 2 and 34 % 15 = 4. The 99 leaves no trace in either result.
TEST_F(LayoutsTest, TileKeysRoundTrip) {
    EXPECT_EQ(MapInfoV2Helper::TileIndexToTileKey(2, 4, 99, 15), 34);
    EXPECT_EQ(MapInfoV2Helper::TileKeyToTileIndex(34, 99, 15), orn::Int2(2, 4));
    // With a height of 0 there is nothing to divide by, and the answer is (0, 0) instead of a
    // crash.
    EXPECT_EQ(MapInfoV2Helper::TileKeyToTileIndex(34, 99, 0), orn::Int2(0, 0));
}

TEST_F(LayoutsTest, TheMapconfRebuildFillsAndReplacesLayouts) {
    ASSERT_EQ(layouts->Maps.size(), 2u);
    const MapInfoV2& tut = layouts->Maps.find(BattleTables::TUTORIAL_MAP_ID)->second;
    struct Case {
        int x, y;
        const char* conf; // null: no tile
    };
    // The grass and barrier tiles have to be present in the tutorial map. (3, 5) is a wall in the
    // other map, checked below, so finding nothing here shows that the two layouts do not share
    // tiles.
    for (const Case& c : {Case{BattleTables::TUTORIAL_GRASS_X, BattleTables::TUTORIAL_GRASS_Y, "me_grass"},
                          Case{BattleTables::TUTORIAL_BARRIER_X, BattleTables::TUTORIAL_BARRIER_Y, "me_box"},
                          Case{3, 5, nullptr}}) {
        const MapTile* t = MapInfoV2Helper::GetMapTile(tut, c.x, c.y);
        if (c.conf == nullptr) {
            EXPECT_EQ(t, nullptr) << "the tutorial map has its own layout, not map_test's";
            continue;
        }
        // The assert ends the test here, because the next line dereferences the tile.
        ASSERT_NE(t, nullptr) << c.conf;
        EXPECT_EQ(t->TileConfId, c.conf);
    }
    const MapInfoV2& map = layouts->Maps.find(BattleTables::MAP_ID)->second;
    EXPECT_EQ(map.Tiles.size(), BattleTables::LayoutTiles().size());
    const MapTile* t = MapInfoV2Helper::GetMapTile(map, 3, 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->TileConfId, "me_wall");
    EXPECT_EQ(t->Data, "d3_5");
    EXPECT_EQ(t->TileIndex, orn::Int2(3, 5));
    // The same tile looked up by its raw key: 5 + 3 * 14 = 47, with 14 as this map's height.
    EXPECT_EQ(map.Tiles.find(5 + 3 * 14)->second.TileConfId, "me_wall") << "key y + x * height";
    EXPECT_EQ(MapInfoV2Helper::GetMapTile(map, 1, 1), nullptr);

    // The new blob names only the tutorial map. Delivering it replaces the whole set instead of
    // merging, so one layout is left. The reference `map` points into an entry that this delivery
    // removes and must not be read after it.
    auto next = BattleTables::MapConf();
    next.clear_maps();
    auto* other = next.add_maps();
    other->set_mapid(BattleTables::TUTORIAL_MAP_ID);
    tables->DeliverMapConf(next);
    EXPECT_EQ(layouts->Maps.size(), 1u);
    EXPECT_FALSE(layouts->Maps.contains(BattleTables::MAP_ID)) << "a blob without the map drops its layout";
    layouts->OnDestroy();
    EXPECT_TRUE(layouts->Maps.empty());
}

TEST_F(LayoutsTest, MapInfoReadsWritesAndRefuses) {
    EXPECT_EQ(MapInfo::DeserializeFromJson(""), nullptr);
    EXPECT_EQ(MapInfo::DeserializeFromJson("[1"), nullptr);
    // Each of the two refused inputs logs the line once, hence 2. A refusal is a null result, not
    // an exception.
    EXPECT_EQ(Errors("illeagal json string"), 2);
    auto m = MapInfo::DeserializeFromJson(
        R"({"sceneName":"s","type":"t","width":3,"height":4,"spawners":[{"spawnerId":"a","name":"n",)"
        R"("position":{"x":1,"y":2}}],"players":[{"name":"p1","camp":1,"campIndex":0},)"
        R"({"name":"p2","camp":2},{"name":"p3","camp":1,"campIndex":1}]})");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSpawnerInfo("a")->position.y, 2);
    EXPECT_EQ(m->GetSpawnerInfo("b"), nullptr);
    EXPECT_EQ(m->GetSpawnerInfo(""), nullptr);
    // The two failed lookups above both return null, but only one of them logs this line.
    EXPECT_EQ(Errors("illeagal spawner id"), 1);
    // The players are filtered by camp and keep their order in the JSON: p1 and p3 are in camp 1,
    // p2 is skipped, so index 1 is p3.
    const auto camp1 = m->GetStartingPoints(1);
    ASSERT_TRUE(camp1.has_value());
    ASSERT_EQ(camp1->size(), 2u);
    EXPECT_EQ((*camp1)[1].name, "p3");
    // Camp 0 is refused with nullopt and an error line, which a caller can tell apart from an
    // empty list.
    EXPECT_EQ(m->GetStartingPoints(0), std::nullopt);
    EXPECT_EQ(Errors("illeagal camp: 0"), 1);
    // The round trip is checked on text: what was written is read back and written again, and both
    // texts must match. Player p2 came without a campIndex, so fields left at their defaults go
    // through this too.
    auto again = MapInfo::DeserializeFromJson(m->SerializeToJson());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->SerializeToJson(), m->SerializeToJson());
}

TEST_F(LayoutsTest, SpawnerContentParametersAndConstants) {
    BattleSpawnerData s;
    // The content counts as valid when it carries the same spawner id as its record, and
    // ClearContent ends that.
    s.SpawnerId = "sp1";
    s.Content.SpawnerId = "sp1";
    EXPECT_TRUE(s.ContentValid());
    s.ClearContent();
    EXPECT_FALSE(s.ContentValid());
    EXPECT_EQ(BattleAimParams::Parse(R"({"camera_lift":1.5,"camera_delay":2})").camera_lift, 1.5f);
    EXPECT_EQ(BattleSpecialSkillParams::Parse("").mana_max, 0);
    // Text that is not valid JSON gives a record with zeroed fields instead of throwing, so
    // callers get a usable value either way.
    EXPECT_EQ(BattleSpecialSkillParams::Parse("{bad").mana_cost, 0);
    const auto gm = BattleGameModeParams::Parse(R"({"duration":90,"tank_respawn_cd":[1,2.5]})");
    EXPECT_EQ(gm.duration, 90);
    EXPECT_EQ(gm.tank_respawn_cd, (std::vector<float>{1, 2.5f}));
    EXPECT_EQ(Const::OUTLINE_COLOR_SKILL_AFFECTED.a, 0.2f);
    EXPECT_EQ(&UserData::Instance(), &UserData::Instance());
}

// Table numbers past the int range saturate with a warning instead of converting with undefined behaviour.
TEST_F(LayoutsTest, IntegerFieldsOutOfRangeSaturate) {
    // `cost` and `max` are the values expected after the conversion to 32 bits.
    struct Case {
        const char* json;
        std::int32_t cost, max;
    };
    // The cases take different number forms: floating point, 64-bit signed and 64-bit unsigned.
    // Plain truncation would turn 4294967296 (2^32) into 0 and 18446744073709551615 (2^64 - 1)
    // into -1, while saturation gives INT32_MAX for both. The 2.5 is in range and just loses its
    // fraction.
    for (const Case& c :
         {Case{R"({"mana_cost":1e300,"mana_max":-1e300})", INT32_MAX, INT32_MIN},
          Case{R"({"mana_cost":4294967296,"mana_max":-9223372036854775808})", INT32_MAX, INT32_MIN},
          Case{R"({"mana_cost":18446744073709551615,"mana_max":2.5})", INT32_MAX, 2}}) {
        SCOPED_TRACE(c.json);
        // The warning count below is taken over the recorded lines, so lines of an earlier case
        // would push it past 1.
        th().ClearLines();
        const auto p = BattleSpecialSkillParams::Parse(c.json);
        EXPECT_EQ(p.mana_cost, c.cost);
        EXPECT_EQ(p.mana_max, c.max);
        EXPECT_EQ(Warnings("number out of range:mana_cost"), 1);
    }
    // The map description saturates in the same way: 1e12 and -1e12 end at the two limits of the
    // range, and the player is kept, not dropped.
    auto m = MapInfo::DeserializeFromJson(
        R"({"width":3,"height":4,"players":[{"name":"p","camp":1e12,"campIndex":-1e12}]})");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->players.size(), 1u);
    EXPECT_EQ(m->players[0].camp, INT32_MAX);
    EXPECT_EQ(m->players[0].campIndex, INT32_MIN);
    EXPECT_EQ(Warnings("number out of range:campIndex"), 1);
}

} // namespace
} // namespace skarn::test
