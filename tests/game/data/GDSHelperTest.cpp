/*
 * Feeds small table blobs to the generated tables and checks what GDSHelper makes of them. Rows
 * are written with TableBlobWriter and loaded with a table's Reset, and only then can the cue
 * caches be refreshed, because the refresh reads the loaded tables. Skill level rows are looked up
 * directly by a key built from name and level. Colour parsing is tested here too, apart from the
 * tables.
 */
#include "game/data/ColorText.h"
#include "game/data/LevelKeys.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/data/DataTestSupport.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;

TableValue S(std::string s) {
    // Picks the variant's alternative by position, so a change in the order of its types would
    // change what this builds.
    return TableValue(std::in_place_index<3>, std::move(s));
}

class GDSHelperTest : public DataTest {};

TEST_F(GDSHelperTest, ElementCuesFollowTheTypeAndUnreadableTextsAreSkipped) {
    // The rows differ in one point each: "base" and "Base" test that the type is case-sensitive,
    // one row has broken JSON, one has no cue text, and the last has a text where a bool belongs.
    auto elements = W::fromSchema("map_element");
    elements.row({{"id", S("me_base")},
                  {"type", S("base")},
                  {"afx_config", S(R"({"afx_destroyed":{"name":"boom"}})")}});
    elements.row({{"id", S("me_Base")},
                  {"type", S("Base")},
                  {"afx_config", S(R"({"afx_destroyed":{"name":"crash"}})")}});
    elements.row({{"id", S("me_bad")}, {"type", S("barrier_hard")}, {"afx_config", S("{not json")}});
    elements.row({{"id", S("me_grass")}, {"type", S("grass")}});
    elements.row(
        {{"id", S("me_wall")},
         {"type", S("barrier_normal")},
         {"afx_config", S(R"({"afx_destroyed":{"name":"w","volume":0.5,"delay":0.25,"loop":"yes"}})")}});
    ASSERT_EQ(map_element::Reset(Span(elements.bytes())), 0);
    auto maps = W::fromSchema("map_list");
    maps.row({{"id", S("m_quiet")}});
    maps.row({{"id", S("m_loud")}, {"bgm_config", S(R"({"name":"theme","loop":true,"volume":0.8})")}});
    ASSERT_EQ(map_list::Reset(Span(maps.bytes())), 0);

    // Has to come after both tables are loaded, since the caches are filled from the rows present
    // at this moment.
    GDSHelper::RefreshMapConfAFXParam();

    const auto base = std::dynamic_pointer_cast<const BaseAFX>(GDSHelper::GetMapElementAFXParam("me_base"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->afx_destroyed.name, "boom");
    EXPECT_EQ(base->afx_shock.name, "");
    EXPECT_EQ(base->afx_shock.volume, 1.0f);
    const auto cap = GDSHelper::GetMapElementAFXParam("me_Base");
    // Only the exact type "base" gives BaseAFX; the capitalised one falls to the barrier cues.
    EXPECT_NE(std::dynamic_pointer_cast<const DestructibleBarrierAFX>(cap), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<const BaseAFX>(cap), nullptr);
    const auto wall =
        std::dynamic_pointer_cast<const DestructibleBarrierAFX>(GDSHelper::GetMapElementAFXParam("me_wall"));
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->afx_destroyed.volume, 0.5f);
    EXPECT_EQ(wall->afx_destroyed.delay, 0.25f);
    EXPECT_FALSE(wall->afx_destroyed.loop) << "a member of the wrong type keeps its value";
    EXPECT_EQ(Count("json type mismatch:loop"), 1);

    EXPECT_EQ(Count("parse afx config failed:me_bad"), 1);
    EXPECT_EQ(GDSHelper::mapElementAFXParamDic().size(), 3u) << "base, Base and wall; not bad nor grass";
    // A failed parse, a row without cues and an unknown id all give an object that is neither
    // kind, so callers can use the pointer but must check the cast.
    for (const char* none : {"me_bad", "me_grass", "unknown"}) {
        const auto cues = GDSHelper::GetMapElementAFXParam(none);
        ASSERT_NE(cues, nullptr);
        EXPECT_EQ(dynamic_cast<const BaseAFX*>(cues.get()), nullptr);
        EXPECT_EQ(dynamic_cast<const DestructibleBarrierAFX*>(cues.get()), nullptr);
    }

    // A map without music has no cache entry, yet the getter still answers with default values
    // such as volume 1.
    EXPECT_FALSE(GDSHelper::mapAFXControlParamDic().contains("m_quiet"));
    const AFXControlParam quiet = GDSHelper::GetMapAFXControlParam("m_quiet");
    EXPECT_EQ(quiet.name, "");
    EXPECT_FALSE(quiet.loop);
    EXPECT_EQ(quiet.volume, 1.0f);
    EXPECT_EQ(quiet.delay, 0.0f);
    EXPECT_EQ(GDSHelper::GetMapAFXControlParam("m_loud").volume, 0.8f);
}

TEST_F(GDSHelperTest, TheFirstEntryStaysAndARefreshStartsAfresh) {
    AFXControlParam a;
    a.name = "a";
    AFXControlParam b;
    b.name = "b";
    GDSHelper::AddMapAFXControlParam("m", a);
    GDSHelper::AddMapAFXControlParam("m", b);
    EXPECT_EQ(GDSHelper::GetMapAFXControlParam("m").name, "a");
    auto first = std::make_shared<BaseAFX>();
    GDSHelper::AddMapElementAFXParam("e", first);
    GDSHelper::AddMapElementAFXParam("e", std::make_shared<DestructibleBarrierAFX>());
    // Compares pointers: the second add neither replaced the entry nor changed its type.
    EXPECT_EQ(GDSHelper::GetMapElementAFXParam("e"), first);
    GDSHelper::RemoveMapElementAFXParam("e");
    EXPECT_FALSE(GDSHelper::mapElementAFXParamDic().contains("e"));
    // The tables are empty in this test, so the refresh also drops the "m" entry that was added by
    // hand.
    GDSHelper::RefreshMapConfAFXParam();
    EXPECT_TRUE(GDSHelper::mapAFXControlParamDic().empty()) << "the caches follow the (empty) tables";
}

TEST_F(GDSHelperTest, SkillLevelRowsAreFoundByTheLevelKey) {
    auto w = W::fromSchema("skill_level_up");
    // The ids are out of order on purpose, so a lookup by row position would find the wrong level.
    w.row({{"id", S("s_lv12")}}).row({{"id", S("s_lv0")}}).row({{"id", S("s_lv1")}});
    ASSERT_EQ(skill_level_up::Reset(Span(w.bytes())), 0);
    ASSERT_NE(GDSHelper::GetSkillLevelUp("s", 12), nullptr);
    EXPECT_EQ(GDSHelper::GetSkillLevelUp("s", 12)->id, "s_lv12");
    EXPECT_EQ(GDSHelper::GetSkillLevelUp("s", 0)->id, "s_lv0");
    // Level 2 lies between stored levels, but there is no fallback to a neighbour: the result is
    // null and the missing key is logged.
    EXPECT_EQ(GDSHelper::GetSkillLevelUp("s", 2), nullptr);
    EXPECT_EQ(Count("unknown skill_level_up id:s_lv2"), 1);

    EXPECT_EQ(LevelKey("tank_a", 10), "tank_a_lv10");
    EXPECT_EQ(LevelKey("t", -1), "t_lv-1");
    EXPECT_EQ(PlayerLevelKey(3), "player_level_3");
}

TEST_F(GDSHelperTest, ColourTextsAreOneHexNumber) {
    struct Case {
        const char* text;
        eng::Color colour;
        bool error;
    };
    // The text is read as one 32-bit number with red in the highest byte and alpha in the lowest.
    // "FF0000" is therefore 00FF0000, which means green 1 and alpha 0, and "1" sets only alpha to
    // 1/255. Nine digits, an empty text or any character that isn't a hex digit gives white and an
    // error.
    const Case cases[] = {
        {"FF000080", {1, 0, 0, 128.0f / 255.0f}, false},
        {"ff000080", {1, 0, 0, 128.0f / 255.0f}, false},
        {"FF0000", {0, 1, 0, 0}, false},
        {"1", {0, 0, 0, 1.0f / 255.0f}, false},
        {"00FF00FF", {0, 1, 0, 1}, false},
        {"zz", {1, 1, 1, 1}, true},
        {"", {1, 1, 1, 1}, true},
        {"FF0000801", {1, 1, 1, 1}, true},
        {"#FF0000", {1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing the log for every case makes the count below belong to this text alone.
        th.ClearLines();
        const eng::Color got = ParseColorText(c.text);
        EXPECT_FLOAT_EQ(got.r, c.colour.r);
        EXPECT_FLOAT_EQ(got.g, c.colour.g);
        EXPECT_FLOAT_EQ(got.b, c.colour.b);
        EXPECT_FLOAT_EQ(got.a, c.colour.a);
        EXPECT_EQ(Count(std::string("invalid colour text:") + c.text), c.error ? 1 : 0);
    }
}

} // namespace
} // namespace skarn::test
