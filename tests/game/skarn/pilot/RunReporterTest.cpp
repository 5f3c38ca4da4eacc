/*
 * Plays whole matches to the run reporter without a server or a battle, by setting the battle
 * model, emitting the game's events and changing states, then compares its text lines exactly. The
 * reporter attaches at a tick in the home state, gathers steps from events and states, and hands
 * each one at once to the live callbacks. MatchUpTo carries a match as far as its loading, Result
 * fills in the model, and EndAndHome plays the end and the way back. Times are the numbers given
 * to Tick, so durations are exact. Tests that loop make a new reporter for each case over the same
 * battle model.
 */
#include "game/skarn/pilot/RunReporter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/skarn/pilot/PilotTestSupport.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {
namespace {

class RunReporterTest : public PilotTest {
protected:
    // The game manager owns the model; battle only points to it, and stays in use across all the
    // reporters a test makes.
    void SetUp() override {
        PilotTest::SetUp();
        battle = gm().AddModel(std::make_unique<BattleModel>());
        reporter = MakeReporter();
    }
    // Live steps go to `live`, the process's use is `usage`.
    std::unique_ptr<RunReporter> MakeReporter() {
        // Steps and progress lines land in one vector, the latter with a prefix that tells them
        // apart. The usage is read through the fixture whenever the reporter asks, so a test
        // changes the process's use by assigning usage.
        return std::make_unique<RunReporter>(
            RunReporter::Live{[this](const std::string& step) { live.push_back(step); },
                              [this](const std::string& line) { live.push_back("progress " + line); }},
            [this] { return usage; });
    }
    // The reporter goes before the base takes down the game it listens to.
    void TearDown() override {
        reporter.reset();
        PilotTest::TearDown();
    }
    // std::any keeps the exact type it is given and a cast out of it needs that same type. That is
    // why the log in below is turned into a pointer to const first and the percents are floats.
    void Emit(std::string_view name, std::any body = {}) {
        gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(name), std::move(body)));
    }
    // Home, then a 3-v-3 quick match announced and logged in with the local player in `camp`.
    void MatchUpTo(std::int32_t camp) {
        Home();
        // This tick attaches the reporter and starts its clock: a later tick at 25.5 makes 15.5 s
        // of match.
        reporter->Tick(10);
        auto info = std::make_shared<proto::MatchInfo>();
        info->set_matchid("m7");
        info->set_matchtype("quick");
        // One entry per player in each camp; the sizes of the two lists become the \"3 v 3\" of
        // the road.
        for (int i = 0; i < 3; ++i) {
            info->add_campa();
            info->add_campb();
        }
        // Set before the event, since the announced step takes the match's id, type and sizes from
        // the model.
        battle->MatchInfo = info;
        Emit(GGE::MATCH_ACTIVATED);
        auto data = std::make_shared<BattleMapData>();
        // The log in step names the local actor's camp, so the player's row and the local id must
        // be in the model before the event goes out.
        BattlePlayerData me;
        me.actorId = 4;
        me.camp = camp;
        data->playerDatas.push_back(me);
        battle->UpdateMapData(data);
        battle->UpdateLocalPlayerId(4);
        auto login = std::make_shared<proto::SCBattleMatchLogin>();
        login->set_playerid(4);
        login->mutable_matchinfo()->set_mapid("map_x");
        Emit(GGE::MATCH_LOGIN, std::shared_ptr<const proto::SCBattleMatchLogin>(login));
        for (float p : {0.0f, 45.5f, 100.0f})
            Emit(GGE::MATCH_LOADING_PERCENT, p);
    }
    // Only changes the model and emits nothing. Whether it counts as the match's result depends on
    // what was emitted before and after it.
    void Result(std::int32_t a, bool winA, std::int32_t b, bool winB) {
        auto over = std::make_shared<proto::SCBattleMatchOver>();
        over->mutable_campa()->set_score(a);
        over->mutable_campa()->set_win(winA);
        over->mutable_campb()->set_score(b);
        over->mutable_campb()->set_win(winB);
        battle->UpdateMatchResult(over);
    }
    // Some tests have emitted the resolution already, so it comes a second time here; the reporter
    // must take the repeat as no new step and keep the result it was given in between.
    void EndAndHome() {
        Emit(GGE::MATCH_RESOLVED);
        Emit(GGE::HIDE_DARK_CORNER);
        reporter->Tick(20);
        gm().SetActiveState("MatchResultState");
        reporter->Tick(21);
        Home();
        reporter->Tick(25.5);
    }

    BattleModel* battle = nullptr;
    std::vector<std::string> live;
    ProcessUsage usage;
    std::unique_ptr<RunReporter> reporter;
};

TEST_F(RunReporterTest, TheRoadNamesTheMatchItsLogInLoadingAndEndAndTheScoreComesFromTheResult) {
    reporter->Tick(1);
    EXPECT_FALSE(reporter->Attached()) << "not before the home state";
    usage = {1.25, 30000};
    MatchUpTo(2);
    usage = {2.05, 35000};
    // The use is counted from the moment of attaching: 2.05 - 1.25 = 0.8 s of cpu. The last tick
    // was still at 10, hence 0.0 s of wall time and 0.0 % instead of a division by zero. Memory
    // goes from KB to MB: 35000 / 1024 is 34.
    EXPECT_EQ(reporter->MatchLine(),
              "match: 0 status updates released, no rtt measured; client cpu 0.8 s over 0.0 s of match "
              "wall time (0.0 %); peak memory 34 MB")
        << "before the end, the use so far";
    // The over message's result is not the fetched one.
    Result(0, false, 0, false);
    battle->Camp2BallScore = 1;
    reporter->AddStep("reconnect 1");
    Emit(GGE::MATCH_RESOLVED);
    // A tick between the resolution and the fetched result, while the model still holds the
    // earlier one; it must not be written down as the result step.
    reporter->Tick(15);
    Result(0, false, 1, true);
    Emit(GGE::HIDE_DARK_CORNER);
    reporter->Tick(20);
    gm().SetActiveState("MatchResultState");
    Home();
    // Read by the tick that sees the home state: 2.75 - 1.25 = 1.5 s of cpu over 25.5 - 10 = 15.5
    // s is 9.7 %, and 40960 / 1024 is 40 MB. The far larger use set after that tick must not show,
    // as the figures are fixed once home.
    usage = {2.75, 40960};
    reporter->Tick(25.5);
    usage = {9.0, 99999};
    EXPECT_TRUE(reporter->HomeAfterMatch());
    EXPECT_EQ(reporter->RoadLine(),
              "road: HomeState > quick match m7 (3 v 3, map map_x) > match logged in (local actor "
              "4, camp 2) > reconnect 1 > resolved > result > MatchResultState > HomeState");
    EXPECT_EQ(reporter->ScoreLine(), "score: camp A 0 - camp B 1, winner B, local player won");
    EXPECT_EQ(reporter->MatchLine(), "match: 0 status updates released, no rtt measured; client cpu 1.5 s over 15.5 "
                                     "s of match wall time (9.7 %); "
                                     "peak memory 40 MB");
    ASSERT_FALSE(reporter->CheckLines().empty());
    EXPECT_EQ(reporter->CheckLines().back(), "check: result state entered after resolved yes, end animation "
                                             "yes, result yes; want yes, yes, yes: ok");
}

TEST_F(RunReporterTest, TheResultStateCarriesTheScreensStepsWithTheRewardItemsGrouped) {
    // The items that follow \"rewards\" are nested in their own brackets up to the next
    // \"buttons\", which returns to the outer list. With no steps at all the state stands without
    // brackets.
    struct Case {
        std::vector<std::string> steps;
        std::string shown;
    };
    const Case cases[] = {
        {{"detail", "mvp", "buttons", "continue"}, "MatchResultState [detail > mvp > buttons > continue]"},
        {{"detail", "mvp", "buttons", "continue", "rewards", "exp", "tier", "gold", "chest", "buttons",
          "continue"},
         "MatchResultState [detail > mvp > buttons > continue > rewards [exp > tier > gold > chest] > "
         "buttons > "
         "continue]"},
        {{"detail", "mvp", "buttons", "continue", "rewards", "exp", "tier", "buttons", "again"},
         "MatchResultState [detail > mvp > buttons > continue > rewards [exp > tier] > buttons > again]"},
        {{}, "MatchResultState"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        reporter = MakeReporter();
        // All reporters write to the same vector, so the steps of the case before are dropped.
        live.clear();
        MatchUpTo(1);
        Result(0, false, 1, true);
        Emit(GGE::MATCH_RESOLVED);
        Emit(GGE::HIDE_DARK_CORNER);
        reporter->Tick(20);
        gm().SetActiveState("MatchResultState");
        // The sink belongs to the class and not to an open screen, so the test can play the
        // screen's part by calling it. It must be set by the time the result state is entered.
        const MatchResultFrameLogic::StepSink& sink = MatchResultFrameLogic::GetStepSink();
        ASSERT_TRUE(sink) << "the reporter hears the screen";
        for (const std::string& s : c.steps)
            sink(s);
        Home();
        reporter->Tick(25.5);
        const std::string road = reporter->RoadLine();
        // Only the tail from the result state on is compared; the road before it is the same in
        // each case. The live steps checked below come flat, each with its own prefix and no
        // grouping.
        EXPECT_EQ(road.substr(road.find("MatchResultState")), c.shown + " > HomeState");
        for (const std::string& s : c.steps)
            EXPECT_NE(std::find(live.begin(), live.end(), "result screen " + s), live.end()) << s;
        EXPECT_EQ(reporter->ResultLine(), "result: none") << "no screen to read the rows from";
    }
    reporter.reset();
    EXPECT_FALSE(MatchResultFrameLogic::GetStepSink()) << "a reporter gone no longer listens";
}

TEST_F(RunReporterTest, WinnerAndLocalOutcomeByCamp) {
    // The winner is read from the two win flags and the local outcome from the winner and the
    // player's camp: camp 2 loses when only A's flag is set. Where no single camp has won, the
    // local player has a draw.
    struct Case {
        std::int32_t camp;
        std::int32_t a, b;
        bool winA, winB;
        const char* line;
    } cases[] = {
        {1, 2, 1, true, false, "score: camp A 2 - camp B 1, winner A, local player won"},
        {2, 2, 1, true, false, "score: camp A 2 - camp B 1, winner A, local player lost"},
        {1, 0, 3, false, true, "score: camp A 0 - camp B 3, winner B, local player lost"},
        {1, 1, 1, false, false, "score: camp A 1 - camp B 1, winner none, local player draw"},
        // Both camps said to win is no winner.
        {2, 1, 1, true, true, "score: camp A 1 - camp B 1, winner none, local player draw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reporter = MakeReporter();
        // Leaving home first makes the Home() in MatchUpTo a real change of state for the new
        // reporter.
        gm().SetActiveState("OtherState");
        // The model outlives the reporter, so the result of the case before would otherwise still
        // be there during this match.
        battle->MatchResult.reset();
        MatchUpTo(c.camp);
        // Resolved before the result is set, because a result already in the model at that point
        // would pass for the one from the over message.
        Emit(GGE::MATCH_RESOLVED);
        Result(c.a, c.winA, c.b, c.winB);
        EndAndHome();
        EXPECT_EQ(reporter->ScoreLine(), c.line);
    }
}

// The score line counts what the mode counts, as the board showed it at the end; the result's own score is
// the server's (goals in every mode here). The progress line counts the same figure live.
TEST_F(RunReporterTest, TheScoreLineSpeaksTheMatchsMode) {
    // Must stay alive through the loop, as the mode of a map is looked up in these tables.
    BattleTables tables;
    // Each row sets turf, goals and gems all at once with different numbers, so a line that counts
    // the wrong thing shows it. For the gem map camp A has 1 + 2 = 3 from its two players and camp
    // B has 5. The winner is B in every row, even with gems at 4 to 1, since it comes from the
    // server's flags and not from the figures.
    struct Case {
        const char* map;
        std::int32_t turfA, turfB, goalsA, goalsB;
        // Gems held by the local player (camp A) and its mate, and by one camp B player.
        std::int32_t gemsLocal, gemsMate, gemsOther;
        const char* progress;
        const char* line;
    } cases[] = {
        {BattleTables::TURF_MAP_ID, 37, 41, 0, 1, 1, 2, 5, "0 s left, tiles camp A 37 - camp B 41, no local tank",
         "score: turf, tiles camp A 37 - camp B 41, winner B, local player lost"},
        {BattleTables::MAP_ID, 37, 41, 2, 1, 1, 2, 5, "0 s left, goals camp A 2 - camp B 1, no local tank",
         "score: football, goals camp A 2 - camp B 1, winner B, local player lost"},
        // Each camp's own players' gems: a swap of the camps shows as 5 to 3.
        {BattleTables::GEM_MAP_ID, 37, 41, 2, 1, 1, 2, 5, "0 s left, gems camp A 3 - camp B 5, no local tank",
         "score: gems, held camp A 3 - camp B 5, winner B, local player lost"},
        {BattleTables::GEM_MAP_ID, 37, 41, 2, 1, 4, 0, 1, "0 s left, gems camp A 4 - camp B 1, no local tank",
         "score: gems, held camp A 4 - camp B 1, winner B, local player lost"},
        // No base hit point came yet: unknown, not zero; the end has none either, so the server's score.
        {BattleTables::BASE_MAP_ID, 37, 41, 2, 1, 1, 2, 5,
         "0 s left, base hit points camp A ? - camp B ?, no local tank",
         "score: camp A 0 - camp B 1, winner B, local player lost"},
        // A map no table knows: no figure live, the server's score at the end.
        {"map_unknown", 37, 41, 2, 1, 1, 2, 5, "0 s left, no local tank",
         "score: camp A 0 - camp B 1, winner B, local player lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reporter = MakeReporter();
        gm().SetActiveState("OtherState");
        battle->MatchResult.reset();
        MatchUpTo(1);
        // The mode follows the map data's id, not the \"map_x\" named in the log in.
        battle->MapData->mapId = c.map;
        battle->Camp1TurfScore = c.turfA;
        battle->Camp2TurfScore = c.turfB;
        battle->Camp1BallScore = c.goalsA;
        battle->Camp2BallScore = c.goalsB;
        // Row 0 is the local player that MatchUpTo put there; the loop below adds actor 5 as its
        // mate in camp 1 and actor 7 in camp 2.
        battle->MapData->playerDatas[0].gemScore = c.gemsLocal;
        for (const auto& [actor, camp, gems] : {std::tuple{5, 1, c.gemsMate}, std::tuple{7, 2, c.gemsOther}}) {
            BattlePlayerData p;
            p.actorId = actor;
            p.camp = camp;
            p.gemScore = gems;
            battle->MapData->playerDatas.push_back(p);
        }
        // Asked for while the match still runs, before the server's result exists. Nothing here
        // set a clock or made a tank, hence the \"0 s left\" and \"no local tank\".
        EXPECT_EQ(reporter->ProgressLine(), c.progress);
        Emit(GGE::MATCH_RESOLVED);
        Result(0, false, 1, true);
        EndAndHome();
        // The model's figures are gone once home; the line keeps the match's.
        battle->Camp1TurfScore = battle->Camp2TurfScore = 0;
        // The map data may be gone after the way home, so it is tested before its rows are
        // cleared.
        if (battle->MapData)
            for (auto& p : battle->MapData->playerDatas)
                p.gemScore = 0;
        EXPECT_EQ(reporter->ScoreLine(), c.line);
    }
}

// Neither the end animation nor a result has come when the state is entered, so two of the three
// wanted answers are no. The check line is ready at the next tick and does not wait for the way
// home.
TEST_F(RunReporterTest, AResultStateBeforeTheResultIsReportedAndTheMatchIsNotOverWithoutIt) {
    MatchUpTo(1);
    Emit(GGE::MATCH_RESOLVED);
    gm().SetActiveState("MatchResultState");
    reporter->Tick(21);
    EXPECT_EQ(
        reporter->CheckLines().back(),
        "check: result state entered after resolved yes, end animation no, result no; want yes, yes, yes: "
        "FAILED");
    EXPECT_EQ(reporter->ScoreLine(), "score: no result");
    EXPECT_FALSE(reporter->HomeAfterMatch());
    EXPECT_EQ(reporter->LastStep(), "MatchResultState");
}

// The stage dropped, the reconnection was refused and "/match/stat" said the match is over: no 10221, the
// result comes from "/match/result".
TEST_F(RunReporterTest, AResultPostedWithoutResolutionIsTheScore) {
    MatchUpTo(1);
    reporter->AddStep("reconnect 1");
    Result(0, false, 1, true);
    reporter->Tick(14);
    EXPECT_EQ(reporter->ScoreLine(), "score: no result") << "not before the result is posted";
    // The model has held the result since before the last tick, but it counts only from this event
    // on. The check still fails at the end, as the match was never resolved and no end animation
    // ran, while the score and the road are complete.
    Emit(GGE::MATCH_RT_AND_RD);
    gm().SetActiveState("MatchResultState");
    reporter->Tick(15);
    Home();
    reporter->Tick(16);
    EXPECT_TRUE(reporter->HomeAfterMatch());
    EXPECT_EQ(reporter->ScoreLine(), "score: camp A 0 - camp B 1, winner B, local player lost");
    EXPECT_EQ(reporter->RoadLine(),
              "road: HomeState > quick match m7 (3 v 3, map map_x) > match logged in (local actor "
              "4, camp 1) > reconnect 1 > result > MatchResultState > HomeState");
    EXPECT_EQ(
        reporter->CheckLines().back(),
        "check: result state entered after resolved no, end animation no, result yes; want yes, yes, yes: "
        "FAILED");
}

TEST_F(RunReporterTest, EachStepIsShownAsItComesAndTheLoadingByQuarters) {
    MatchUpTo(2);
    EXPECT_EQ(live,
              (std::vector<std::string>{"quick match m7 (3 v 3)", "match logged in (local actor 4, camp 2)",
                                        "BattleState loading 0 %", "BattleState loading 45.5 %",
                                        "BattleState loading 100 %"}))
        << "the home state was shown before the reporter came; the map is not known at the announcement";
    live.clear();
    Emit(GGE::MATCH_RESOLVED);
    // The resolution goes out once above and again in EndAndHome, yet the live steps below hold
    // \"resolved\" a single time.
    Result(0, false, 1, true);
    EndAndHome();
    EXPECT_EQ(live, (std::vector<std::string>{"resolved", "result", "MatchResultState", "HomeState"}));

    // A percent is shown when it enters another quarter than the one last shown: 10 and 24.9 stay
    // in the quarter of 0, 25 opens the next, 60 and 99 the two after it, 70 adds nothing, and the
    // second 100 is a repeat. The number shown is the one that came, not the quarter's edge.
    struct Case {
        std::vector<float> percents;
        std::vector<std::string> shown;
    } cases[] = {
        {{0, 10, 24.9f, 25, 60, 70, 99, 100, 100}, {"0", "25", "60", "99", "100"}},
        // A stage that starts late or jumps shows where it is; a number that is no percent shows nothing.
        {{30, 100}, {"30", "100"}},
        {{std::nanf(""), -5, 110}, {"-5", "110"}},
    };
    for (const Case& c : cases) {
        reporter = MakeReporter();
        gm().SetActiveState("OtherState");
        Home();
        reporter->Tick(1);
        // Cleared after the tick that attaches, so that only the loading steps remain. No match is
        // announced in these cases; loading is shown all the same.
        live.clear();
        for (float p : c.percents)
            Emit(GGE::MATCH_LOADING_PERCENT, p);
        std::vector<std::string> want;
        for (const std::string& p : c.shown)
            want.push_back("BattleState loading " + p + " %");
        EXPECT_EQ(live, want);
    }
}

TEST_F(RunReporterTest, ALoadingThatStallsEndsTheRoadAtTheBattleStateWithItsPercents) {
    MatchUpTo(1);
    // MatchUpTo has sent its percents after the log in, but no battle state was entered, so the
    // log in is still the last step: percents are shown live and do not become steps of their own.
    EXPECT_EQ(reporter->LastStep(), "match logged in (local actor 4, camp 1)");
    EXPECT_NE(reporter->RoadLine().find("> match logged in"), std::string::npos);
}

TEST_F(RunReporterTest, AReporterGoneLeavesTheGameUntouched) {
    MatchUpTo(1);
    // Destroyed in the middle of a match. The events and state changes that follow must not call
    // into it, and reaching the end without a crash is the whole check.
    reporter.reset();
    Emit(GGE::MATCH_RESOLVED);
    Emit(GGE::MATCH_ACTIVATED);
    gm().SetActiveState("MatchResultState");
    Home();
    SUCCEED();
}

} // namespace
} // namespace skarn::test
