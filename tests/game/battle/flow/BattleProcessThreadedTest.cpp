// The battle process controller over the loopback stage peer and the local test server: one log-in per
// announcement, losses before and during the battle, the match-over answer, the end of the match in every
// order its signals can come in, the result retry and the tutorial request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/flow/ProcessKit.h"
#include "tests/game/battle/flow/ResultContinue.h"

namespace skarn::test {
namespace {

// Op codes of frames the tests look for in what the peer has received; kResolved below goes the
// other way, sent by the peer to the client.
constexpr std::int32_t kStageLogin = -10, kMatchLogin = 10200, kFetchInfo = 11084, kEnterTutorial = 10222;
constexpr std::int32_t kResolved = 10221;
constexpr const char* kRestart = "ID_BATTLE_RESTART_TXT_TITLE";
constexpr const char* kRetry = "ID_BATTLE_FETCH_MATCH_RT_FAILED_TXT_TITLE";

class BattleProcessThreadedTest : public ProcessKit {
protected:
    // Serialized body for a "/match/stat" answer. False lets a reconnection go on, true turns it
    // into the way to the result.
    static std::string Stat(bool over) {
        proto::MatchStatResult s;
        s.set_matchover(over);
        return s.SerializeAsString();
    }
    // The scores 1 and 2 are mere filler, but "quick" matters: the any-order test below relies on
    // a quick match's result leading back to HomeState.
    static std::string ResultBody() {
        proto::MatchRtAndRdResult r;
        r.mutable_campa()->set_score(1);
        r.mutable_campb()->set_score(2);
        r.set_matchtype("quick");
        return r.SerializeAsString();
    }
    // Emits the event directly, so a test picks the moment the end animation counts as over
    // without playing one.
    void AnimEnd() {
        orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::BATTLE_END_ANIM_END);
    }
    // The peer's close of the stage connection, as the client sees it.
    void LoseStage() {
        // The count is taken before the close, so the wait below needs a new log line; one left by
        // an earlier loss cannot satisfy it.
        const int before = LogCount(eng::LogKind::Info, "log out and resume stage service.");
        peer->Close();
        ASSERT_TRUE(PumpUntil(
            [&] { return LogCount(eng::LogKind::Info, "log out and resume stage service.") > before; }));
    }
};

// Both announcements are emitted before a single pump, so the second meets a log-in that has
// barely begun and must not add another.
TEST_F(BattleProcessThreadedTest, TwoAnnouncementsLogInOnceWithTheStageTokenAndSetTheMatchUp) {
    Install();
    // The event carries nothing but its name, so the match has to be in the model before it is
    // emitted.
    model->UpdateMatchInfo(Match());
    gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.MATCH_ACTIVATED"));
    gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.MATCH_ACTIVATED"));
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "BattleState"; }));
    // Extra frames after the state is entered give a surplus log-in time to reach the peer;
    // counting at once could miss it.
    PumpFor(300);
    EXPECT_EQ(Frames(kStageLogin), 1);
    EXPECT_EQ(Frames(kMatchLogin), 1);
    // One flag per match log-in the peer saw: false for a fresh one, true for one made after a
    // loss in battle.
    EXPECT_EQ(peer->MatchLogins(), std::vector<bool>{false});
    const auto frames = peer->Frames();
    for (const auto& f : frames)
        if (f.op == kStageLogin) {
            EXPECT_NE(f.payload.find(kStageToken), std::string::npos);
            EXPECT_NE(f.payload.find(kMatchId), std::string::npos);
        }
    EXPECT_EQ(battle->starts, 1);
    EXPECT_EQ(model->LocalPlayerId, 1);
    ASSERT_NE(model->MapData, nullptr);
    EXPECT_GT(model->MatchTime, 0);
    EXPECT_TRUE(net->BattleMsgEnable());
    EXPECT_FALSE(bpc->WaitingFirstConnectedToMatch());
    EXPECT_EQ(bpc->ResumingNum(), 0);
    for (const auto& l : th().Lines(eng::LogKind::Info))
        EXPECT_EQ(l.find(kStageToken), std::string::npos) << l;
    // The first match log-in hides an overlay that was never shown: there is nothing to close.
    EXPECT_EQ(LogCount(eng::LogKind::Warning, "u should not close"), 0);
}

// Trace: the first try and three more are refused, each refusal logs one log-out, and the fourth
// finds the count already at 3, so it opens the dialog instead of trying again.
TEST_F(BattleProcessThreadedTest, AStageThatCannotBeOpenedInTheLobbyIsTriedThreeMoreTimesThenRestarts) {
    Install();
    peer->RefuseNext(4);
    Announce();
    ASSERT_TRUE(DialogTitled(kRestart));
    // Three tries, and the fourth failure's log-out gives up.
    EXPECT_EQ(LogCount(eng::LogKind::Info, "log out and resume stage service."), 4);
    EXPECT_EQ(bpc->ResumingNum(), 3);
    EXPECT_FALSE(OverlayShown());
    // A loss in the lobby is retried without asking whether the match goes on; that query belongs
    // to losses in battle.
    EXPECT_EQ(Posts("/match/stat"), 0);
    const auto d = Dialog();
    EXPECT_EQ(d->Content, Text("ID_BATTLE_RESTART_TXT_MAIN_BODY"));
    EXPECT_EQ(d->ConfirmButtonData->ButtonText, Text("ID_BATTLE_RESTART_TXT_BUTTON"));
    Confirm();
    // The restart is awaited by pumping, so it need not happen inside the confirm call itself.
    ASSERT_TRUE(PumpUntil([&] { return listener.restarts == 1; }));
}

// Holding back the match log-in's answer keeps the client in the gap between the two log-ins for
// as long as the test needs.
TEST_F(BattleProcessThreadedTest, ALossBetweenStageAndMatchLogInOpensTheRestartDialogAndEntersNoMatch) {
    Install([](StageMatchPeerConfig& c) { c.answer_match_login = false; });
    Announce();
    // The frame's arrival shows that the stage log-in is done. WaitFor is polled inside PumpUntil
    // so that the client's frames keep running while the peer is watched.
    ASSERT_TRUE(PumpUntil([&] { return peer->WaitFor(kMatchLogin, nullptr, 1).has_value(); }));
    EXPECT_TRUE(bpc->WaitingFirstConnectedToMatch());
    // LoseStage cannot be used here: it waits for the resume log line, and this loss writes none,
    // since it is not retried.
    peer->Close();
    ASSERT_TRUE(DialogTitled(kRestart));
    EXPECT_EQ(battle->starts, 0);
    EXPECT_EQ(LogCount(eng::LogKind::Info, "log out and resume stage service."), 0);
    Confirm();
    ASSERT_TRUE(PumpUntil([&] { return listener.restarts == 1; }));
}

// A stage that accepts and never answers the -10 log-in is lost after 10 s, as a dropped one: tried three
// more times, then the restart dialog.
TEST_F(BattleProcessThreadedTest, AnUnansweredStageLogInTimesOutIntoTheStageLossPath) {
    Install([](StageMatchPeerConfig& c) { c.answer_stage_login = false; });
    // The service's own constant is set, so the limit below can be computed from it: with 10 s
    // each, four time-outs take 40 s and the wait allows 60 s.
    stage->SetLoginTimeoutMs(StageService::LOGIN_TIMEOUT_MS);
    Announce();
    // Four time-outs of host time, however many frames a loaded machine manages in wall time.
    ASSERT_TRUE(DialogTitled(kRestart, {4 * StageService::LOGIN_TIMEOUT_MS + 20000, 10000}));
    // Same count as for refused connections: the first try plus three more, each ending in its own
    // time-out.
    EXPECT_EQ(LogCount(eng::LogKind::Error, "stage log-in timed out"), 4);
    EXPECT_EQ(bpc->ResumingNum(), 3);
    // The match log-in is sent after the stage has answered, so here it never goes out.
    EXPECT_EQ(Frames(kMatchLogin), 0);
    EXPECT_EQ(battle->starts, 0);
}

// An unanswered match log-in is lost after 10 s like a stage lost before it: the restart dialog.
TEST_F(BattleProcessThreadedTest, AnUnansweredMatchLogInTimesOutIntoTheStageLossPath) {
    Install([](StageMatchPeerConfig& c) { c.answer_match_login = false; });
    bpc->SetMatchLoginTimeoutMs(BattleProcessController::MATCH_LOGIN_TIMEOUT_MS);
    Announce();
    // One time-out of 10 s plus a margin of 20 s. There is no factor of four, because this loss
    // leads straight to the dialog.
    ASSERT_TRUE(DialogTitled(kRestart, {BattleProcessController::MATCH_LOGIN_TIMEOUT_MS + 20000, 10000}));
    EXPECT_EQ(LogCount(eng::LogKind::Error, "match log-in timed out"), 1);
    EXPECT_EQ(battle->starts, 0);
}

// Both log-ins succeed; the unknown map id travels in the match log-in's answer, so it is the
// set-up that fails.
TEST_F(BattleProcessThreadedTest, ARefusedSetUpOpensTheRestartDialogAndNeverEntersTheBattle) {
    Install([](StageMatchPeerConfig& c) { c.matchLogin.mutable_matchinfo()->set_mapid("no_such_map"); });
    Announce();
    ASSERT_TRUE(DialogTitled(kRestart));
    EXPECT_EQ(battle->starts, 0);
    // A refused set-up leaves no map in the model and the battle message gate closed, so nothing
    // of the match takes effect.
    EXPECT_EQ(model->MapData, nullptr);
    EXPECT_FALSE(net->BattleMsgEnable());
}

// In battle: each lost connection is tried again with the overlay; after the first failed try each further
// one follows a "/match/stat" that says the match goes on; the need for a fourth restarts.
TEST_F(BattleProcessThreadedTest, InBattleThreeReconnectionsThenTheRestartDialog) {
    Install();
    server->Route("POST", "/match/stat", Reply::Code(0, Stat(false)));
    IntoBattle();
    // Trace: the loss starts try 1, refused, stat 1; try 2, refused, stat 2; try 3, refused, stat
    // 3. That answer calls for a fourth try, which the limit turns into the dialog, hence 3 posts
    // and a count of 3.
    peer->RefuseNext(3);
    LoseStage();
    EXPECT_TRUE(OverlayShown());
    ASSERT_TRUE(DialogTitled(kRestart));
    EXPECT_EQ(Posts("/match/stat"), 3);
    EXPECT_EQ(bpc->ResumingNum(), 3);
    EXPECT_EQ(LogCount(eng::LogKind::Info, "post match stat"), 3);
    // Pumped rather than checked at once, because the overlay may still be closing when the dialog
    // is already up.
    EXPECT_TRUE(PumpUntil([&] { return !OverlayShown(); }));
}

// Nothing is refused here, so the first reconnection gets through and no "/match/stat" is needed.
TEST_F(BattleProcessThreadedTest, AReconnectionThatLogsInAgainFetchesTheSnapshotAndResetsTheCount) {
    Install();
    IntoBattle();
    LoseStage();
    EXPECT_TRUE(bpc->Resuming());
    EXPECT_EQ(bpc->ResumingNum(), 1);
    // The snapshot request is the last step of a reconnection, so once it has arrived the second
    // match log-in and the reset can be checked.
    ASSERT_TRUE(PumpUntil([&] { return peer->WaitFor(kFetchInfo, nullptr, 1).has_value(); }));
    EXPECT_EQ(peer->MatchLogins(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(bpc->Resuming());
    // Back at 0, a later loss has the full three tries again.
    EXPECT_EQ(bpc->ResumingNum(), 0);
    EXPECT_TRUE(PumpUntil([&] { return !OverlayShown(); }));
    // The client goes on with the battle it is in; a reconnection must not start it a second time.
    EXPECT_EQ(battle->starts, 1);
    EXPECT_EQ(LogCount(eng::LogKind::Warning, "u should not close"), 0);
}

TEST_F(BattleProcessThreadedTest, AFailingMatchStatOpensTheRestartDialog) {
    Install();
    server->Route("POST", "/match/stat", Reply::Code(7));
    IntoBattle();
    // One refusal is needed to reach the query: the first try after a loss is made without asking.
    peer->RefuseNext(1);
    LoseStage();
    ASSERT_TRUE(DialogTitled(kRestart));
    // A failing answer is final; the query is not repeated before the dialog.
    EXPECT_EQ(Posts("/match/stat"), 1);
}

// AnimEnd is never called here: a match found to be over by the query goes to its result without
// waiting for the animation.
TEST_F(BattleProcessThreadedTest, MatchOverDuringAReconnectionGoesToTheResultWithoutTheEndAnimation) {
    Install();
    server->Route("POST", "/match/stat", Reply::Code(0, Stat(true)));
    server->Route("POST", "/match/result", Reply::Code(0, ResultBody()));
    IntoBattle();
    peer->RefuseNext(1);
    LoseStage();
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }));
    EXPECT_EQ(Posts("/match/result"), 1);
    EXPECT_EQ(LogCount(eng::LogKind::Info, "exit battle"), 1);
    EXPECT_FALSE(OverlayShown());
    ASSERT_NE(result->Result(), nullptr);
    // The stage was stopped: its close starts nothing.
    PumpFor(300);
    // The one line comes from LoseStage; a second would mean that the stop was taken for another
    // loss.
    EXPECT_EQ(LogCount(eng::LogKind::Info, "log out and resume stage service."), 1);
}

// The result is asked for at resolution, so it comes after it; the animation may come at any point.
TEST_F(BattleProcessThreadedTest, TheBattleIsLeftOnlyOnceResolvedAnimatedAndFetchedInAnyOrder) {
    enum Step { Resolve, Anim, Fetch };
    // Fetch can never come before Resolve, which leaves these three of the six orders. The trace
    // prints the enum values, so the second order shows as 021.
    const std::vector<std::vector<Step>> orders{
        {Resolve, Anim, Fetch}, {Resolve, Fetch, Anim}, {Anim, Resolve, Fetch}};
    Install();
    Reply stalled = Reply::Code(0, ResultBody());
    // A stalled reply is held until ReleaseStalled, so the test decides when the fetch ends.
    stalled.stall = true;
    server->Route("POST", "/match/result", stalled);
    int observed = 0;
    bpc->SetExitObserver([&] { ++observed; });
    for (const auto& order : orders) {
        SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
        if (ActiveId() != "HomeState") gm().SetActiveState("HomeState");
        // Log lines, observer calls and posts add up over the three rounds, so each round compares
        // with its own starting values.
        const int exits = LogCount(eng::LogKind::Info, "exit battle");
        const int seen = observed;
        const int fetches = Posts("/match/result");
        IntoBattle();
        for (Step s : order) {
            // Checked before each step, the last included: two of the three signals must not be
            // enough to leave the battle.
            EXPECT_EQ(ActiveId(), "BattleState");
            EXPECT_EQ(LogCount(eng::LogKind::Info, "exit battle"), exits);
            if (s == Resolve) {
                peer->SendEmpty(kResolved, 5);
                ASSERT_TRUE(PumpUntil([&] { return bpc->ServerMatchResolved(); }));
                // The request must have reached the server before a later step releases it;
                // otherwise there might be nothing to release yet.
                ASSERT_TRUE(PumpUntil([&] { return Posts("/match/result") == fetches + 1; }));
            } else if (s == Anim) {
                AnimEnd();
                // No flag is awaited here; the frames merely give the controller a chance to leave
                // too early, which the next check would catch.
                PumpFor(50);
            } else {
                server->ReleaseStalled();
                // When the fetch comes last, leaving the battle clears the fetched flag, perhaps
                // before it is polled; the change of state then ends the wait instead.
                ASSERT_TRUE(
                    PumpUntil([&] { return bpc->MatchResultFetched() || ActiveId() != "BattleState"; }));
            }
        }
        ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }));
        EXPECT_EQ(LogCount(eng::LogKind::Info, "exit battle"), exits + 1);
        EXPECT_EQ(observed, seen + 1) << "the exit observer hears each leave once";
        // All three signals are cleared on leaving. One kept from this round would let the next
        // match end too early.
        EXPECT_FALSE(bpc->ServerMatchResolved() || bpc->UiBattleEndAnimEnd() || bpc->MatchResultFetched());
        // The quick match's result goes home at the player's continue.
        ASSERT_TRUE(PumpUntil([&] {
            // Pressed again at each poll until the state changes, so a press that comes before the
            // screen can take it does no harm.
            PressResultContinue();
            return ActiveId() == "HomeState";
        }));
    }
}

// Back from the background after 10221, before the end animation ends: no query, no overlay, no second
// result; the battle is left once.
TEST_F(BattleProcessThreadedTest, AReturnAfterTheMatchIsResolvedRunsTheResultPathOnce) {
    Install();
    // The query has an answer ready that says the match is over, so a wrong query would run the
    // result path again instead of failing quietly.
    server->Route("POST", "/match/stat", Reply::Code(0, Stat(true)));
    server->Route("POST", "/match/result", Reply::Code(0, ResultBody()));
    IntoBattle();
    peer->SendEmpty(kResolved, 5);
    ASSERT_TRUE(PumpUntil([&] { return bpc->MatchResultFetched(); }));
    // What matters is that the gate stays as it is, so its present value is kept for comparison
    // rather than assumed.
    const bool gate = net->BattleMsgEnable();
    bpc->HandleResumeBattle();
    bpc->HandleResumeBattle();
    PumpFor(200);
    EXPECT_EQ(net->BattleMsgEnable(), gate);
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Posts("/match/stat"), 0);
    AnimEnd();
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }));
    // Time for a second result request or a second leave to show up before they are counted.
    PumpFor(200);
    EXPECT_EQ(Posts("/match/result"), 1);
    EXPECT_EQ(LogCount(eng::LogKind::Info, "exit battle"), 1);
}

TEST_F(BattleProcessThreadedTest, AFailedResultFetchIsRetriedAsOftenAsConfirmed) {
    Install();
    int calls = 0;
    server->RouteFn("POST", "/match/result", [&calls](const RecordedRequest&) {
        // Calls 1 and 2 fail and call 3 succeeds: two dialogs, two confirms and three posts in
        // all.
        return ++calls <= 2 ? Reply::Code(9) : Reply::Code(0, ResultBody());
    });
    IntoBattle();
    // With the animation already over and the match resolved, the missing result alone holds the
    // battle.
    AnimEnd();
    peer->SendEmpty(kResolved, 5);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(DialogTitled(kRetry));
        const auto d = Dialog();
        EXPECT_EQ(d->Content, Text("ID_BATTLE_FETCH_MATCH_RT_FAILED_MAIN_BODY"));
        EXPECT_EQ(d->ConfirmButtonData->ButtonText, Text("ID_BATTLE_REFETCH_MATCH_RT_TXT_BUTTON"));
        EXPECT_EQ(ActiveId(), "BattleState");
        Confirm();
        // The old dialog must be gone first, or the next round could take it for the new one.
        ASSERT_TRUE(PumpUntil([&] { return Dialog() == nullptr; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }));
    EXPECT_EQ(Posts("/match/result"), 3);
    // Each retry names the match again, not just the first request.
    for (const auto& r : server->Requests())
        if (r.path == "/match/result") EXPECT_NE(r.body.find(kMatchId), std::string::npos);
}

TEST_F(BattleProcessThreadedTest, AFailedResultPreloadStillEntersTheResultState) {
    // The false argument is what makes the preload fail here; the error is logged once and the
    // state is entered all the same.
    Install(nullptr, false);
    server->Route("POST", "/match/result", Reply::Code(0, ResultBody()));
    IntoBattle();
    AnimEnd();
    peer->SendEmpty(kResolved, 5);
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }, 30000));
    EXPECT_EQ(LogCount(eng::LogKind::Error, "preload match result state failed"), 1);
}

// The event goes out as a frame of its own on the connection opened at match log-in, so the test
// has to be in battle first.
TEST_F(BattleProcessThreadedTest, EnterTutorialSends10222) {
    Install();
    IntoBattle();
    gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.ENTER_TUTORIAL"));
    ASSERT_TRUE(PumpUntil([&] { return peer->WaitFor(kEnterTutorial, nullptr, 1).has_value(); }));
}

// Re-entry after log-in: a fresh stage log-in, the gate closed until a snapshot, and one snapshot request
// once loading reports 100.
TEST_F(BattleProcessThreadedTest, AReentryLogsInFreshKeepsTheGateClosedAndAsksForTheSnapshotAtFullLoad) {
    Install();
    proto::MatchStatus status;
    *status.mutable_match() = Match("quick");
    status.mutable_group()->set_gid("g-1");
    // The gate is opened by hand so that finding it closed later proves that the re-entry closed
    // it.
    net->SetBattleMsgEnable(true);
    bpc->HandleReconnectBattle(status);
    EXPECT_EQ(table->MatchType(), "quick");
    EXPECT_TRUE(bpc->Reconnected());
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "BattleState"; }));
    EXPECT_EQ(peer->MatchLogins(), std::vector<bool>{false});
    EXPECT_FALSE(net->BattleMsgEnable());
    // The mark set by the call above lasts until the battle is entered.
    EXPECT_FALSE(bpc->Reconnected());
    // 50 asks for nothing, the first 100 sends the request, and the repeated 100 must not send
    // another.
    for (float p : {50.0f, 100.0f, 100.0f})
        gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.MATCH_LOADING_PERCENT", p));
    PumpFor(300);
    EXPECT_EQ(Frames(kFetchInfo), 1);
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

TEST_F(BattleProcessThreadedTest, BackFromTheBackgroundWhileLoadingClosesTheGateAndStartsNoReconnection) {
    Install();
    IntoBattle();
    // The gate has to be open beforehand, or the check after the call would prove nothing.
    ASSERT_TRUE(net->BattleMsgEnable());
    bpc->HandleResumeBattle();
    EXPECT_FALSE(net->BattleMsgEnable());
    EXPECT_TRUE(bpc->ResumingLoading());
    // 60 is short of full load, so the client keeps waiting: no query, no overlay and no match
    // log-in beyond the first.
    gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.MATCH_LOADING_PERCENT", 60.0f));
    PumpFor(200);
    EXPECT_EQ(Posts("/match/stat"), 0);
    EXPECT_EQ(Frames(kMatchLogin), 1);
    EXPECT_FALSE(OverlayShown());
}

} // namespace
} // namespace skarn::test
