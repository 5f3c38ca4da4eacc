// Battle helpers, debug geometry and the server-state component: camp colours, colour texts, colour
// areas, grass vision, directions, the paint grid, resource name formats, rotations and the debug boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "game/battle/flow/ServerStateComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/map/GroundGeometry.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "protocol/misc.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn::test {
namespace {

// Logs in with the standard match, which fills the model that the helpers read: camps, skills,
// spawn points and map size. The check is EXPECT because gtest's fatal ASSERT macros return from
// the function and cannot be used in a constructor.
class HelpersTest : public BattleFlowTest {
protected:
    HelpersTest() {
        auto b = MatchBuilder::Standard();
        EXPECT_NE(Login(b.Build()), nullptr);
    }
};

// Blue means the local player's camp, not a fixed camp number. Colours are worked out on each
// call, so changing the local player to 5, who is in camp 2, swaps them at once.
TEST_F(HelpersTest, CampColoursFollowTheLocalCamp) {
    EXPECT_EQ(BattleHelper::GetColorByCamp(1), "blue");
    EXPECT_EQ(BattleHelper::GetColorByCamp(2), "red");
    model->UpdateLocalPlayerId(5);
    EXPECT_EQ(BattleHelper::GetColorByCamp(2), "blue");
    EXPECT_EQ(BattleHelper::GetColorByCamp(1), "red");
    EXPECT_TRUE(BattleHelper::GetIsLocalPlayerEnemyByCamp(1));
    EXPECT_FALSE(BattleHelper::GetIsLocalPlayerEnemyByCamp(2));
}

// The text is read as RGBA, two hex digits per channel divided by 255: f1 is 241, 3c is 60, and a
// final 99 gives an alpha of 153 / 255. The prefix is optional and its x may be in either case.
TEST_F(HelpersTest, ColourTextsWithOrWithoutPrefix) {
    const eng::Color a = BattleHelper::ConvertColorString("0xf13c3cff");
    const eng::Color b = BattleHelper::ConvertColorString("f13c3cff");
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(a.r, 241 / 255.0f);
    EXPECT_FLOAT_EQ(a.g, 60 / 255.0f);
    EXPECT_FLOAT_EQ(a.a, 1);
    const eng::Color w = BattleHelper::ConvertColorString("0XFFFFFF99");
    EXPECT_FLOAT_EQ(w.a, 153 / 255.0f);
    EXPECT_EQ(w, BattleHelper::ConvertColorString("FFFFFF99"));
    // Text that is not hex, a prefix without digits and nine digits, one more than four channels
    // hold, all fall back to white with one error.
    for (const char* bad : {"zz", "0x", "", "0x123456789"}) {
        SCOPED_TRACE(bad);
        th().ClearLines();
        EXPECT_EQ(BattleHelper::ConvertColorString(bad), eng::Color::white());
        EXPECT_EQ(Errors("invalid colour text:"), 1);
    }
}

TEST_F(HelpersTest, ColourAreasAndGrassVision) {
    EXPECT_EQ(BattleHelper::GetColorAreaByColor({0.5f, 0.5f, 0.5f}), 0);
    EXPECT_EQ(BattleHelper::GetColorAreaByColor({0.6f, 0.6f, 0.2f}), 1);
    EXPECT_EQ(BattleHelper::GetColorAreaByColor({0.2f, 0.6f, 0.4f}), 2);
    EXPECT_EQ(BattleHelper::GrassVis(), 2);
    // Each axis is compared on its own with the range of 2: (7, 3) is 2 away on both and is seen,
    // while (8, 5) is 3 away on x and is not.
    EXPECT_TRUE(BattleHelper::VisToTile(5, 5, 7, 3));
    EXPECT_FALSE(BattleHelper::VisToTile(5, 5, 8, 5));
    EXPECT_TRUE(BattleHelper::VisToTile(INT32_MIN, 0, INT32_MIN, 2));
    // In 32 bits this distance would wrap round to -1 and look close, so it needs a wider type.
    EXPECT_FALSE(BattleHelper::VisToTile(INT32_MIN, 0, INT32_MAX, 0)) << "no overflow";
}

// The grass fade in 33 ms steps from the table's duration: a hostile one saturates, never a bare cast.
TEST_F(HelpersTest, GrassFadeLevelsSaturateTheTablesDuration) {
    // The shared configuration is copied for each case and the original put back at the end, so
    // other tests see no change. A duration of 0.1 s holds three whole steps of 0.033 s.
    const auto keep = KVConfTable::Conf();
    const struct {
        float duration;
        std::int32_t levels;
    } cases[] = {
        {0.1f, 3},
        {0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), INT32_MAX},
        {1e30f, INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        auto conf = std::make_shared<KVConfTable>(*keep);
        conf->battle_conf.grass_hidden_duration = c.duration;
        conf->battle_conf.grass_hidden_start_time = 0.5f;
        KVConfTable::SetForTest(conf);
        EXPECT_EQ(BattleHelper::GrassFadeLevels(), c.levels);
        EXPECT_EQ(BattleHelper::GrassHiddenStart(), 0.5f);
    }
    KVConfTable::SetForTest(keep);
}

TEST_F(HelpersTest, DirectionsAndVectors) {
    // Angles here are in radians, with 0 for up and positive values turning anticlockwise, so
    // right is minus a quarter turn.
    EXPECT_FLOAT_EQ(BattleHelper::ScreenDirVecToWorldRotation({0, 1}), 0);
    EXPECT_FLOAT_EQ(BattleHelper::ScreenDirVecToWorldRotation({1, 0}), -std::numbers::pi_v<float> / 2);
    EXPECT_TRUE(BattleHelper::IsSkillDirParamIgnored({0.1f, -0.1f}));
    EXPECT_FALSE(BattleHelper::IsSkillDirParamIgnored({0.2f, 0}));
    proto::Vector3 v;
    v.set_x(1);
    v.set_y(2);
    v.set_z(3);
    // The two systems swap y and z, so (1, 2, 3) becomes (1, 3, 2), and the same swap leads back.
    EXPECT_EQ(BattleHelper::ProtoPhxVector3ToEngineVector3(v), eng::Vector3(1, 3, 2));
    const proto::Vector3 back = BattleHelper::EngineVector3ToProtoPhxVector3({1, 3, 2});
    EXPECT_EQ(back.y(), 2);
    EXPECT_EQ(back.z(), 3);
}

// Radii of 30 and 14 make a map of 60 by 28 units, and paint cells of 0.5 give 120 by 56. Index
// 121 is 1 * 120 + 1, so row 1, column 1, whose rectangle starts at -30 + 0.5 and -14 + 0.5.
TEST_F(HelpersTest, MapSizesAndPaintGrid) {
    EXPECT_EQ(BattleHelper::GetMapRadiusH(), 30);
    EXPECT_EQ(BattleHelper::GetMapRadiusV(), 14);
    EXPECT_EQ(BattleHelper::GetGameMode(), "game_mode_football");
    EXPECT_EQ(BattleHelper::GetGridXNumber(), 120);
    EXPECT_EQ(BattleHelper::GetGridYNumber(), 56);
    EXPECT_EQ(BattleHelper::GetMeshPosByGridIndex(121), eng::Vector2(1, 1));
    const eng::Rect r = BattleHelper::GetEngineRectByGridIndex(121);
    EXPECT_EQ(r.min(), eng::Vector2(-29.5f, -13.5f));
    EXPECT_EQ(r.max(), eng::Vector2(-29, -13));
    EXPECT_EQ(BattleHelper::TexXYToInitMeshGrid(99, 0, 100, 100), 120) << "the last column is one past";
    const auto corners = BattleHelper::GetMapCornerWithOffset(1);
    ASSERT_TRUE(corners.has_value());
    // The offset of 1 is added as it is on the vertical axis, 14 + 1 = 15, but scaled by the map's
    // aspect ratio of 60 / 28 on the horizontal one.
    EXPECT_NEAR((*corners)[0].x, -30 - 60.0f / 28, 1e-5);
    EXPECT_EQ((*corners)[3].z, 15);
    // UnwrapMeshGrid enlarges the rectangle passed to it until it also covers the given cell: the
    // minimum of cell 0 stays and the maximum moves to that of cell 121.
    eng::Rect grow = BattleHelper::GetEngineRectByGridIndex(0);
    BattleHelper::UnwrapMeshGrid(121, grow);
    EXPECT_EQ(grow.min(), eng::Vector2(-30, -14));
    EXPECT_EQ(grow.max(), eng::Vector2(-29, -13));
}

TEST_F(HelpersTest, SkillsAndTiles) {
    const BattlePlayerData& p = model->GetPlayerDataByActorId(2);
    EXPECT_EQ(BattleHelper::GetSkillBySkillId(p, 21).SkillConfId, "skill_gun");
    EXPECT_EQ(BattleHelper::GetSkillConfIdBySkillId(p, 22), "skill_missile");
    // An unknown skill id gives a default SkillData and logs an error, so callers get a usable
    // object but must not take it for a real skill.
    EXPECT_EQ(BattleHelper::GetSkillBySkillId(p, 5), SkillData{});
    EXPECT_EQ(Errors("invalid skill id"), 1);
    EXPECT_TRUE(BattleHelper::IsSkillUsingAvatarPoint("skill_gun"));
    EXPECT_FALSE(BattleHelper::IsSkillUsingAvatarPoint("skill_missile")) << "case-sensitive";
    // Player 1 spawns at (-24.75, -3.75) in server axes: tile (2, 5).
    EXPECT_EQ(BattleHelper::GetPlayerTileIndex(1), orn::Int2(2, 5));
    // Player 1 is also the local player, so both calls agree. With tiles 2 wide, (-24.75 + 30) / 2
    // = 2.6 and (-3.75 + 14) / 2 = 5.1, both rounded down.
    EXPECT_EQ(BattleHelper::LocalPlayerTileIndex(), orn::Int2(2, 5));
}

// Before a stage is set the helpers return null, so callers must check. SetStage takes ownership,
// which is why the raw pointer is taken before the move. The local player's actor is looked up by
// its id as text.
TEST_F(HelpersTest, StageObjectsThroughTheSeam) {
    EXPECT_EQ(BattleHelper::Stage(), nullptr);
    EXPECT_EQ(BattleHelper::PhxWorld(), nullptr);
    auto stage = std::make_unique<FakeBattleStage>();
    FakeBattleStage* raw = stage.get();
    raw->playing = true;
    orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
    EXPECT_EQ(BattleHelper::Stage(), raw);
    EXPECT_TRUE(BattleHelper::Stage()->IsPlaying());
    EXPECT_EQ(BattleHelper::LocalPlayerActor(), nullptr);
    auto a = std::make_unique<orn::Actor>();
    a->SetID("1");
    orn::Actor* actor = orn::App::GameMgr().SceneMgr().AddActor(std::move(a));
    EXPECT_EQ(BattleHelper::LocalPlayerActor(), actor);
}

// Placeholders need an explicit index, and doubled braces stand for literal ones. An index without
// an argument, a missing index or one too large for an integer gives an empty name and one
// warning, not an exception.
TEST_F(HelpersTest, ResourceNameFormatsCheckTheirArguments) {
    EXPECT_EQ(BattleHelper::FormatResName("tank_{0}_{1}", std::string("blue"), 3), "tank_blue_3");
    EXPECT_EQ(BattleHelper::FormatResName("fx_{{x}}_{0}", std::string("red")), "fx_{x}_red");
    for (const char* bad : {"tank_{1}", "tank_{}", "tank_{99999999999999999999}"}) {
        SCOPED_TRACE(bad);
        th().ClearLines();
        EXPECT_EQ(BattleHelper::FormatResName(bad, std::string("blue")), "");
        EXPECT_EQ(Warnings("bad resource name format:"), 1);
    }
}

// These helpers work in degrees, unlike the screen direction above, and turn anticlockwise from
// the x axis. The length of a forward does not matter, and a zero vector, which has no angle,
// gives 0.
TEST_F(HelpersTest, RotationsOnTheGroundPlane) {
    const auto near = [](eng::Vector2 a, eng::Vector2 b) {
        EXPECT_NEAR(a.x, b.x, 1e-5);
        EXPECT_NEAR(a.y, b.y, 1e-5);
    };
    near(Util::RotPoint({1, 0}, 90), {0, 1});
    near(Util::RotPoint({0, 1}, 90), {-1, 0});
    EXPECT_NEAR(Util::ForwardToRotation({0, 2}), 90, 1e-4);
    EXPECT_NEAR(Util::ForwardToRotation({-1, 0}), 180, 1e-4);
    EXPECT_EQ(Util::ForwardToRotation({0, 0}), 0);
    near(Util::RotationToForward(180), {-1, 0});
    const float r = Util::Random();
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 1);
}

TEST_F(HelpersTest, DebugBoxesAreRecordedOnlyInDebugBuilds) {
    // The recorded lines are shared between tests, so they are emptied before the count.
    eng::Debug::ClearRecords();
    orn::SysUtil::SetIsDebug(false);
    Util::DrawDebugBox({{5, 5}, {2, 2}}, 0, eng::Color::red());
    EXPECT_TRUE(eng::Debug::Lines().empty());
    orn::SysUtil::SetIsDebug(true);
    Util::DrawDebugBox({{5, 5}, {2, 2}}, 0, eng::Color::red());
    const auto& lines = eng::Debug::Lines();
    ASSERT_EQ(lines.size(), 4u);
    // P1 to P3, P2 to P4, P4 to P3, P2 to P1.
    const eng::Vector3 p1{4, 0, 6}, p2{6, 0, 6}, p3{4, 0, 4}, p4{6, 0, 4};
    // The box is centred on (5, 5) with size (2, 2), so its corners lie 1 away, at 4 and 6; the
    // second 2D coordinate becomes world z. Order and direction of the four edges are checked as
    // well.
    const std::pair<eng::Vector3, eng::Vector3> want[] = {{p1, p3}, {p2, p4}, {p4, p3}, {p2, p1}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].start, want[i].first);
        EXPECT_EQ(lines[i].end, want[i].second);
        EXPECT_FALSE(lines[i].depthTest);
        EXPECT_EQ(lines[i].duration, 0);
        EXPECT_EQ(lines[i].color, eng::Color::red());
    }
}

// Four types draw a box in their own colour, effect and spawner_content are known but draw
// nothing, and other types warn. Outside debug mode Update neither draws nor warns, whatever the
// type.
TEST_F(HelpersTest, ServerStateBoxesByActorType) {
    struct Case {
        const char* type;
        std::size_t lines;
        bool warns;
        eng::Color color;
    };
    const Case cases[] = {{"tank", 4, false, eng::Color::red()},
                          {"skill_summon", 4, false, eng::Color::black()},
                          {"spawner", 4, false, eng::Color::blue()},
                          {"drops", 4, false, eng::Color(0, 1, 1, 1)},
                          {"effect", 0, false, {}},
                          {"spawner_content", 0, false, {}},
                          {"robot", 0, true, {}},
                          {"", 0, true, {}}};
    for (bool debug : {true, false}) {
        orn::SysUtil::SetIsDebug(debug);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.type) + (debug ? " debug" : " release"));
            orn::Actor actor;
            if (*c.type) actor.SetType(std::string(c.type));
            auto* comp = actor.CompMgr().AddComp(std::make_unique<ServerStateComp>());
            ASSERT_NE(comp, nullptr);
            comp->SetPosition({3, 4});
            comp->Forward = {0, 1};
            EXPECT_NEAR(comp->Rotation(), 90, 1e-4);
            eng::Debug::ClearRecords();
            th().ClearLines();
            comp->Update();
            EXPECT_EQ(eng::Debug::Lines().size(), debug ? c.lines : 0u);
            EXPECT_EQ(Warnings("unknown actor type:"), debug && c.warns ? 1 : 0);
            // The guard keeps index 0 from being read when nothing was drawn.
            if (debug && c.lines) EXPECT_EQ(eng::Debug::Lines()[0].color, c.color);
        }
    }
    // The debug flag is global, so it is switched off again for the tests that follow.
    orn::SysUtil::SetIsDebug(false);
}

} // namespace
} // namespace skarn::test
