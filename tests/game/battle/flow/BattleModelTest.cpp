// Battle model: the match set-up decoded from a built log-in, the refused set-ups, scores, user cards, the
// team results, snapshots, and the model as the loading screen's seam.
#include <gtest/gtest.h>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn::test {
namespace {

// Feeds the battle model with built messages and checks the records, scores and error lines that
// result. Most tests call Standard to log in with the standard match, then change the model and
// read it back through its look-ups. A refused log-in returns null and logs one error, so error
// counts are checked as closely as values. Match builds a different message, the one with users
// and the stage address, which fills the user cards and not the map data. Turf events are counted
// only from the call to CountTurf onwards.
class BattleModelTest : public BattleFlowTest {
protected:
    std::shared_ptr<BattleMapData> Standard() {
        auto d = Login(MatchBuilder::Standard().Build());
        EXPECT_NE(d, nullptr);
        return d;
    }
    int turfEvents = 0;
    void CountTurf() {
        orn::App::GameMgr().EventMgr().RegisterHandler(
            std::string(orn::GameGeneralEvents::TURF_SCORE_CHANGE),
            orn::EventMgr::EventHandler(this, &BattleModelTest::OnTurf));
    }
    void OnTurf(const orn::Event&) { ++turfEvents; }

    // Camp A gets users u1 to u3 and camp B u4 to u6, and a user's place in the list is the camp
    // index. Only camp B has pictures: i = 1 gives u5 with nick5 and pic5.
    static proto::MatchInfo Match(const std::string& addr) {
        proto::MatchInfo m;
        m.set_stageaddr(addr);
        for (int i = 0; i < 3; ++i) {
            auto* a = m.add_campa();
            a->set_memid("u" + std::to_string(i + 1));
            a->set_nickname("nick" + std::to_string(i + 1));
            auto* b = m.add_campb();
            b->set_memid("u" + std::to_string(i + 4));
            b->set_nickname("nick" + std::to_string(i + 4));
            b->set_picture("pic" + std::to_string(i + 4));
        }
        return m;
    }
};

TEST_F(BattleModelTest, ALoginDecodesToTheExactRecords) {
    const auto b = MatchBuilder::Standard();
    auto d = Standard();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(model->IsReady());
    EXPECT_EQ(model->LocalPlayerId, 1);
    EXPECT_FLOAT_EQ(model->MatchTime, 180);
    EXPECT_EQ(d->mapId, "map_test");
    EXPECT_EQ(d->sceneName, "battle_test");
    EXPECT_FLOAT_EQ(d->width, 60);
    EXPECT_FLOAT_EQ(d->height, 28);
    EXPECT_EQ(d->gameModeParams.tank_respawn_cd, (std::vector<float>{3, 5}));
    EXPECT_FALSE(d->IsTutorial());
    ASSERT_EQ(d->playerDatas.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const BattlePlayerData& p = d->playerDatas[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.actorId, i + 1);
        EXPECT_EQ(p.camp, i < 3 ? 1 : 2);
        // Indexes restart in each camp: i = 4 is actor 5, camp 2, index 1.
        EXPECT_EQ(p.campIndex, i % 3);
        // Column 10 + 10 i, row 20 of cells 0.5 from (-30, -14); the level is dropped.
        EXPECT_FLOAT_EQ(p.spawnPostion.x, 0.5f * (10 + i * 10 + 0.5f) - 30);
        // The added 0.5 puts the tank in the middle of its cell. For i = 0 the position is x = 0.5
        // * 10.5 - 30 = -24.75 and y = 0.5 * 20.5 - 14 = -3.75.
        EXPECT_FLOAT_EQ(p.spawnPostion.y, 0.5f * 20.5f - 14);
        EXPECT_EQ(p.spawnPostion.z, 0);
        // The camps face each other along x, and the forward vector keeps its length of 100
        // instead of being normalized.
        EXPECT_EQ(p.spawnForward, eng::Vector3(i < 3 ? 100.0f : -100.0f, 0, 0));
        // The third player of each camp, actors 3 and 6, starts fully loaded. The seam test below
        // relies on this for actor 3.
        EXPECT_EQ(p.loadingPercent, i % 3 == 2 ? 100.0f : 0.0f);
        EXPECT_EQ(p.uid, "u" + std::to_string(i + 1));
        EXPECT_EQ(p.skin.Skin, "skin_a");
        EXPECT_EQ(p.paint.Paint, "paint_a");
        EXPECT_EQ(p.maxHp, 1000);
        ASSERT_EQ(p.skills.size(), 2u);
        // Skill ids are the actor id times 10 plus the slot, so actor 5's second skill is 52. The
        // look-up test uses the same scheme.
        EXPECT_EQ(p.skills[1], (SkillData{(i + 1) * 10 + 2, "skill_missile", 1}));
    }
    ASSERT_EQ(d->mapElementDatas.size(), 8u);
    const auto tiles = BattleTables::LayoutTiles();
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto& e = d->mapElementDatas[i];
        // Map elements keep their ids as text, 100 to 107, and their starting HP also becomes
        // their maximum.
        EXPECT_EQ(e.ActorId, std::to_string(100 + i));
        EXPECT_FLOAT_EQ(e.HP, 50.0f * (i + 1));
        EXPECT_EQ(e.MAX_HP, e.HP);
        ASSERT_TRUE(e.TileInfo.has_value());
        EXPECT_EQ(e.TileInfo->TileIndex, e.TileRect.LB) << "the layout tile at the rectangle's LB";
        EXPECT_EQ(e.TileInfo->TileConfId, tiles[i].second);
    }
    EXPECT_EQ(d->mapElementDatas[0].TileRect.RT, orn::Int2(4, 6));
    ASSERT_TRUE(d->ballData.has_value());
    EXPECT_EQ(d->ballData->ActorId, 200);
    // Unlike a tank's spawn point, whose z is set to 0, the ball keeps its height.
    EXPECT_FLOAT_EQ(d->ballData->RespawnPos.z, 3.5f) << "height kept";
    EXPECT_EQ(d->ballData->RespawnForward, eng::Vector3(0, 127, -127));
    EXPECT_EQ(d->ballData->CatcherId, 0);
    (void)b;
}

// Each case spoils one thing in a fresh standard match. The log-in must then return null, log its
// reason exactly once and leave the model without map data and not ready.
TEST_F(BattleModelTest, RefusedSetUpsKeepNoMapData) {
    struct Case {
        const char* what;
        std::function<void(MatchBuilder&)> edit;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown map", [](MatchBuilder& b) { b = MatchBuilder("no_map"); }, "unknown map id no_map"},
        {"narrow grid",
         [](MatchBuilder& b) {
             // 100 cells of 0.5 span only 50 of the map's 60 units. The standard 120 by 56 cells
             // cover 60 by 28 exactly.
             b.Grid({100, 56, 0.5f, 1, 2});
         },
         "grid does not cover the map"},
        {"low grid",
         [](MatchBuilder& b) {
             // Just one row short: 55 * 0.5 = 27.5, below the height of 28.
             b.Grid({120, 55, 0.5f, 1, 2});
         },
         "grid does not cover the map"},
        {"zero cell",
         [](MatchBuilder& b) {
             // With a cell size of 0 the grid spans nothing, whatever its cell counts are.
             b.Grid({120, 56, 0, 1, 2});
         },
         "grid does not cover the map"},
        {"negative scope",
         [](MatchBuilder& b) {
             b.Grid({120, 56, 0.5f, 1, -1});
         },
         "grid scope -1"},
        {"scope past a 2-byte offset",
         [](MatchBuilder& b) {
             // The first scope that is too large, if the square's side is 2 * scope + 1: 257 * 257
             // = 66049 does not fit in two bytes, while 127 gives 255 * 255 = 65025, which does.
             b.Grid({120, 56, 0.5f, 1, 128});
         },
         "grid scope 128"},
        {"scope whose square overflows",
         [](MatchBuilder& b) {
             // Here the side is 3037000501, and its square is just past the largest signed 64-bit
             // number. A check that squared first could wrap round and accept it.
             b.Grid({120, 56, 0.5f, 1, 1518500250});
         },
         "grid scope 1518500250"},
        {"a second player 2",
         [](MatchBuilder& b) {
             MatchBuilder::Player p;
             p.actorId = 2;
             b.AddPlayer(p);
         },
         "repeated actor id 2"},
        {"a map actor with a tank's id",
         [](MatchBuilder& b) {
             // Tanks, map actors and the ball share one set of ids, so a map actor may not reuse a
             // tank's id even though the two are stored in separate lists.
             b.AddMapActor({5, {{8, 8}}, 50});
         },
         "repeated actor id 5"},
        {"two map actors with one id",
         [](MatchBuilder& b) {
             b.AddMapActor({101, {{8, 8}}, 50});
         },
         "repeated actor id 101"},
        {"a ball with a tank's id", [](MatchBuilder& b) { b.Ball(3, 60, 28, 3, 0, 127, -127); },
         "repeated actor id 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the lines of the previous case, since several cases expect the same reason and
        // each must count exactly one.
        th().ClearLines();
        MatchBuilder b = MatchBuilder::Standard();
        c.edit(b);
        EXPECT_EQ(Login(b.Build()), nullptr);
        EXPECT_EQ(Errors(std::string("bad match set-up: ") + c.reason), 1);
        EXPECT_EQ(model->MapData, nullptr);
        EXPECT_FALSE(model->IsReady());
    }
    th().ClearLines();
    // Delivers a configuration without map_conf. It comes last because the standard log-in, which
    // is otherwise accepted, is refused from here on.
    tables->DeliverKvconf(R"({"battle_conf":{"grass_vision":2}})");
    EXPECT_EQ(Login(MatchBuilder::Standard().Build()), nullptr);
    EXPECT_EQ(Errors("bad match set-up: no map_conf cell_size"), 1);
}

// A bad element does not refuse the log-in: it is dropped with one error and the rest is kept.
// Actor 300 has no tiles, 301 has one tile inside at column 29 and one outside at 30, and 302
// starts at -1. Only 303 joins the eight standard elements, which makes nine.
TEST_F(BattleModelTest, ElementsOutsideTheMapOrEmptyAreDropped) {
    MatchBuilder b = MatchBuilder::Standard();
    b.AddMapActor({300, {}, 5});
    b.AddMapActor({301, {{29, 13}, {30, 13}}, 5});
    b.AddMapActor({302, {{-1, 0}}, 5});
    b.AddMapActor({303, {{28, 12}, {29, 13}}, 5});
    auto d = Login(b.Build());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mapElementDatas.size(), 9u);
    EXPECT_EQ(d->mapElementDatas.back().ActorId, "303");
    EXPECT_FALSE(d->mapElementDatas.back().TileInfo.has_value()) << "no layout tile there";
    for (const char* id : {"300", "301", "302"})
        EXPECT_EQ(Errors(std::string("bad map actor rect: ") + id), 1);
}

TEST_F(BattleModelTest, LookUpsAnswerEmptyRecordsAndLoadingReports) {
    Standard();
    EXPECT_EQ(model->LocalPlayerData().actorId, 1);
    // An unknown actor gives an empty record with id 0, so callers can read it without a null
    // check but have to look at the id.
    EXPECT_EQ(model->GetPlayerDataByActorId(42).actorId, 0);
    EXPECT_EQ(model->GetPlayerDatasByCamp(2).size(), 3u);
    EXPECT_EQ(model->GetCampIndexCount(1), 3);
    // Camp 2 holds actors 4, 5 and 6, so index 1 is actor 5. Camp 3 has no players and gives 0.
    EXPECT_EQ(model->GetActorIdByCampAndCampIndex(2, 1), 5);
    EXPECT_EQ(model->GetActorIdByCampAndCampIndex(3, 1), 0);
    EXPECT_EQ(model->GetCasterIdBySkillId(52), 5);
    EXPECT_EQ(model->GetCasterIdBySkillId(99), BattleModel::NONE);
    EXPECT_EQ(model->GetPlayerDataByActorId(2).GetSkillData(21).SkillConfId, "skill_gun");
    EXPECT_EQ(model->GetPlayerDataByActorId(2).GetSkillData("skill_missile", 1).SkillId, 22);
    EXPECT_EQ(model->GetPlayerDataByActorId(2).GetSkillData(99), SkillData{});

    proto::SCBattleMatchLoading report;
    report.set_playerid(1);
    report.set_loadingpercent(40);
    // The local percentage changes only through UpdateLocalPlayerLoadingPercent, so a report of 40
    // about player 1 leaves it at 0. The same report about player 4 is taken.
    model->UpdatePlayerLoadingInfo(report);
    EXPECT_EQ(model->LocalPlayerData().loadingPercent, 0) << "reports about the local player are ignored";
    report.set_playerid(4);
    model->UpdatePlayerLoadingInfo(report);
    EXPECT_EQ(model->LoadingPercentOf(4), 40);
    model->UpdateLocalPlayerLoadingPercent(70);
    EXPECT_EQ(model->LoadingPercentOf(1), 70);
    EXPECT_EQ(model->LoadingPercentOf(99), 0);

    MapElementChange change;
    change.ActorId = 101;
    change.HP = 12;
    model->UpdateMapElement(change);
    EXPECT_FLOAT_EQ(model->GetMapElementData(101)->HP, 12);
    // A change for an unknown element is ignored and does not create one. This look-up returns a
    // pointer, so a missing element is null and not an empty record.
    change.ActorId = 999;
    model->UpdateMapElement(change);
    EXPECT_EQ(model->GetMapElementData(999), nullptr);

    // No player has id 77, so the local look-up returns the empty record and logs one error.
    model->UpdateLocalPlayerId(77);
    th().ClearLines();
    EXPECT_EQ(model->LocalPlayerData().actorId, 0);
    EXPECT_EQ(Errors("can not get local player data"), 1);
    model->Reset();
    EXPECT_EQ(model->LocalPlayerId, BattleModel::NONE);
    EXPECT_EQ(model->MapData, nullptr);
}

TEST_F(BattleModelTest, ScoresAndGems) {
    Standard();
    CountTurf();
    EXPECT_EQ(model->GetBallScoreByCamp(0), 0);
    model->AddBallScoreByCamp(2);
    // Camp 3 does not exist, so this adds nothing and camp 2 stays at 1.
    model->AddBallScoreByCamp(3);
    EXPECT_EQ(model->GetBallScoreByCamp(2), 1);
    model->SetTurfScoreByCamp(3, 5);
    EXPECT_EQ(model->GetTurfScoreByCamp(3), 0);
    EXPECT_EQ(model->Camp1TurfScore + model->Camp2TurfScore, 0);
    EXPECT_EQ(turfEvents, 1) << "emitted for another camp too";
    // Actors 4 and 5 are both in camp 2, whose total is the sum over its players: 2 + 1 = 3.
    model->ChangeGemScoreByActorId(4, 2);
    model->ChangeGemScoreByActorId(5, 1);
    EXPECT_EQ(model->GetGemScoreByCamp(2), 3);
    // Taken by reference, so the change reaches the model's own record. 1 - 3 would be -2; the
    // score stops at 0 and logs an error.
    auto& p = model->GetPlayerDataByActorId(5);
    p.ChangeGemScore(-3);
    EXPECT_EQ(p.gemScore, 0);
    EXPECT_EQ(Errors("gem score is less then zero"), 1);
}

TEST_F(BattleModelTest, SnapshotSetsBallGemsAndTurf) {
    Standard();
    CountTurf();
    // Gives player 2 gems beforehand, so that the snapshot has something to reset.
    model->ChangeGemScoreByActorId(2, 4);
    auto snap = std::make_shared<proto::SCBattleFetchMatchInfo>();
    auto* ball = snap->mutable_ballinfo();
    ball->set_holding(true);
    ball->set_holderactorid(3);
    ball->set_campascore(2);
    ball->set_campbscore(1);
    // Gems are counted per holder: two for player 4 and one for player 6. The entry for player 2
    // is not held, so it adds nothing.
    for (auto [holding, holder] : {std::pair{true, 4}, {true, 4}, {false, 2}, {true, 6}}) {
        auto* g = snap->mutable_geminfo()->add_gems();
        g->set_holding(holding);
        g->set_holder(holder);
    }
    snap->mutable_colorinfo()->set_campa(11);
    snap->mutable_colorinfo()->set_campb(12);
    model->SetInfo(MatchInfoFetchedEvent(snap));
    EXPECT_EQ(model->MapData->ballData->CatcherId, 3);
    EXPECT_EQ(model->Camp1BallScore, 2);
    EXPECT_EQ(model->Camp2BallScore, 1);
    EXPECT_EQ(model->GetPlayerDataByActorId(4).gemScore, 2);
    EXPECT_EQ(model->GetPlayerDataByActorId(6).gemScore, 1);
    EXPECT_EQ(model->GetPlayerDataByActorId(2).gemScore, 0) << "not holding resets to 0";
    EXPECT_EQ(model->Camp1TurfScore, 11);
    EXPECT_EQ(model->Camp2TurfScore, 12);
    // One snapshot with turf scores emits twice, once for each camp.
    EXPECT_EQ(turfEvents, 2);

    // The message still names actor 3 as the holder, but the holding flag decides, so the ball has
    // no catcher. Without colour info the turf scores are left alone and no event is sent, while
    // an empty gem list sets the players' gems back to 0.
    ball->set_holding(false);
    snap->clear_colorinfo();
    snap->mutable_geminfo()->clear_gems();
    model->SetInfo(MatchInfoFetchedEvent(snap));
    EXPECT_EQ(model->MapData->ballData->CatcherId, BattleModel::NONE);
    EXPECT_EQ(model->GetPlayerDataByActorId(4).gemScore, 0);
    EXPECT_EQ(turfEvents, 2);
}

TEST_F(BattleModelTest, MatchInfoSplitsAllianceAndEnemyByTheLocalUser) {
    // Set before the match info arrives, because the split into alliance and enemy looks for this
    // user. As u5 is in camp B, that camp becomes the alliance.
    model->SetLocalUidSource([] { return std::string("u5"); });
    model->UpdateMatchInfo(Match("stage.example:1234"));
    ASSERT_EQ(model->AllianceQuickMatchUsers.size(), 3u);
    EXPECT_EQ(model->AllianceQuickMatchUsers[0].Mid, "u4") << "the user is in camp B";
    EXPECT_EQ(model->GetMatchAllianceCard(2)->Nick, "nick6");
    EXPECT_EQ(model->GetMatchEnemyCard(0)->Mid, "u1");
    // Each side has three cards, so index 3 is past the end and gives null.
    EXPECT_EQ(model->GetMatchEnemyCard(3), nullptr);
    EXPECT_EQ(model->GetStageUrl(), "stage.example");
    EXPECT_EQ(model->GetStagePort(), 1234);
    EXPECT_EQ(model->GetMatchPlayer("u6")->nickname(), "nick6");
    EXPECT_EQ(model->GetMatchPlayer("u9"), nullptr);
    EXPECT_TRUE(model->IsReadyForBattle());
    EXPECT_EQ(Errors("AllianceQuickMatchUsers:3"), 1);

    // Without exactly one colon the address is refused whole, and the host is empty. With one
    // colon the host is kept, but a port that is missing or above 65535 becomes 0. Each address
    // replaces the result of the one before.
    for (const char* addr : {"a:b:1", "host", "host:99999", "host:"}) {
        model->UpdateMatchInfo(Match(addr));
        EXPECT_EQ(model->GetStageUrl(),
                  addr == std::string("host:99999") || addr == std::string("host:") ? "host" : "");
        EXPECT_EQ(model->GetStagePort(), 0) << addr;
    }
    model->ClearAllianceAndEnemy();
    EXPECT_TRUE(model->AllianceQuickMatchUsers.empty());
    EXPECT_FALSE(model->IsReadyForBattle());
}

TEST_F(BattleModelTest, TeamResultsAndStatistics) {
    auto result = std::make_shared<proto::SCBattleMatchOver>();
    auto* a = result->mutable_campa()->add_statisdatas();
    a->set_uid("u1");
    a->set_actorid(1);
    auto* b = result->mutable_campb()->add_statisdatas();
    b->set_uid("u4");
    b->set_actorid(4);
    result->mutable_campb()->set_score(7);
    model->UpdateMatchResult(result);
    // The returned pointers point into the result message itself, so the model has to keep that
    // message alive. With no matching user there is also no personal result.
    EXPECT_EQ(model->GetMyTeamResult(), &result->campb()) << "a user in neither camp counts as camp B";
    EXPECT_EQ(model->GetOpponentTeamResult(), &result->campa());
    EXPECT_EQ(model->GetMyBattleResult(), nullptr);
    model->SetLocalUidSource([] { return std::string("u1"); });
    EXPECT_EQ(model->GetMyTeamResult(), &result->campb()) << "cached until a new result";
    // Passing the same message again is enough to drop the cached team. The new user u1 is then
    // found in camp A.
    model->UpdateMatchResult(result);
    EXPECT_EQ(model->GetMyTeamResult(), &result->campa());
    EXPECT_EQ(model->GetMyBattleResult()->actorid(), 1);
    EXPECT_EQ(model->GetMatchStatisByActorId("4")->uid(), "u4");
    EXPECT_EQ(model->GetMatchStatisByActorId("5"), nullptr);

    std::weak_ptr<eng::Texture2D> first;
    {
        // The inner scope and the move leave the model as the image's only owner, so the weak
        // pointer shows when the model lets go of it.
        auto img = std::make_shared<eng::Texture2D>(4, 4);
        first = img;
        model->SetBattleScreenSnapshot(std::move(img));
    }
    model->SetBattleScreenSnapshot(std::make_shared<eng::Texture2D>(2, 2));
    EXPECT_TRUE(first.expired()) << "the previous image is dropped";
}

TEST_F(BattleModelTest, TheModelIsTheLoadingScreensSeam) {
    model->SetLocalUidSource([] { return std::string("u1"); });
    // The seam draws on two sources: names and pictures come from the match info, camps and
    // loading percentages from the log-in. Both are needed before the checks.
    model->UpdateMatchInfo(Match("h:1"));
    Standard();
    IMatchLoadingModel* seam = seams::MatchLoadingModel();
    // Both sides are compared as interface pointers, which shows that the seam is the model itself
    // and not a copy.
    ASSERT_EQ(seam, static_cast<IMatchLoadingModel*>(model));
    EXPECT_FALSE(seam->IsTutorialMap());
    EXPECT_EQ(seam->LocalPlayerCamp(), 1);
    EXPECT_EQ(seam->GetCampIndexCount(2), 3);
    // The user u1 is in camp A, so the enemy at index 1 is u5.
    EXPECT_EQ(seam->GetMatchEnemyByCampIndex(1)->Pic, "pic5");
    EXPECT_EQ(seam->GetMatchAllianceByCampIndex(0)->Nick, "nick1");
    // Through the seam an index past the end gives an empty optional, where the model's own card
    // look-up gives null.
    EXPECT_EQ(seam->GetMatchAllianceByCampIndex(5), std::nullopt);
    EXPECT_EQ(seam->LoadingPercentOf(3), 100);
    EXPECT_EQ(seam->LoadingPercentOf(-5), 0);

    MatchBuilder tut(BattleTables::TUTORIAL_MAP_ID);
    tut.LocalPlayer(1);
    // A second log-in changes the map behind the same model, so the seam pointer taken earlier
    // reports the tutorial without being fetched again.
    Login(tut.Build());
    EXPECT_TRUE(seam->IsTutorialMap());
}

} // namespace
} // namespace skarn::test
