// The match-result state, view and controller against the local test server's rooms world.
#include "platform/engine/anim/Animator.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

// Turns a request body into protobuf's one-line text form, so a test compares all the printed
// fields with one literal. A body that doesn't parse gives a marker that equals no expected text.
template <typename T> std::string Decode(const std::string& body) {
    T m;
    if (!m.ParseFromString(body)) return "<undecodable>";
    return m.ShortDebugString();
}

// ---- the state ----

TEST_F(MatchResultTest, PreloadAnswersOnceTheScreenIsLoadedAndHidden) {
    // Answers are collected in a list rather than a flag, so a second answer during the extra
    // steps below would show up as a second element.
    std::vector<bool> answers;
    state->Preload([&](orn::State* s, bool ok) {
        EXPECT_EQ(s, state);
        answers.push_back(ok);
    });
    ASSERT_TRUE(th().StepUntil([&] { return !answers.empty(); }, 60));
    th().Step(3);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(CountLines("frame is loaded"), 1);
    EXPECT_EQ(StateOf(MatchResultView::RESULT_FRAME), FS::Loaded);
    EXPECT_NE(fm().GetFrame(MatchResultView::DIALOG_FRAME), nullptr) << "the dialog loads with it";
    // Preloading alone starts no collection; the next journal entry belongs to entering the state.
    EXPECT_TRUE(gc->journal.empty());
}

TEST_F(MatchResultTest, PreloadReportsAMissingScreenAfterTwoFramesAndTheStateThenOpensItItself) {
    // With no view there is nothing to load the screen, so the poll runs out: steps one and two
    // see counters 0 and 1 and wait, and step three answers false.
    gm().RemoveView("MatchResultView");
    std::vector<bool> answers;
    state->Preload([&](orn::State*, bool ok) { answers.push_back(ok); });
    th().Step(2);
    EXPECT_TRUE(answers.empty()) << "polls at counter 0 and 1 wait";
    th().Step();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(CountLines("frame is missing"), 1);
    th().Step(3);
    EXPECT_EQ(answers.size(), 1u) << "the poll stopped";

    // The failed preload must not block the state: once a view exists again, entering opens the
    // screen without another Preload.
    view = gm().AddView(std::make_unique<MatchResultView>());
    EnterResult();
    EXPECT_NE(Screen(), nullptr);
}

TEST_F(MatchResultTest, StartCollectsBeforeOpeningAndEndClosesBeforeCollecting) {
    EnterResult();
    // A journal entry tells how the screen stood when the collection ran. "gc:none" on entry means
    // it was not there yet; the same entry after BackHome means it was already gone.
    EXPECT_EQ(gc->journal, std::vector<std::string>{"gc:none"});
    ctl->BackHome();
    EXPECT_EQ(Active(), "HomeState");
    ASSERT_EQ(gc->journal.size(), 2u);
    EXPECT_EQ(gc->journal[1], "gc:none") << "closed and destroyed before the collection";
    th().Step(30);
    EXPECT_EQ(fm().GetFrame(MatchResultView::RESULT_FRAME), nullptr);
    // The chest dialog, loaded with the screen and never shown: leaving and the view's end close nothing.
    EXPECT_EQ(StateOf(MatchResultView::DIALOG_FRAME), FS::Loaded);
    // Removing the view is the second chance for a wrong close of the dialog, which was loaded but
    // not shown; the log line checked below would betray it.
    gm().RemoveView("MatchResultView");
    th().Step();
    EXPECT_EQ(CountLines("u should not close"), 0);
}

TEST_F(MatchResultTest, ReadyShowsTheIndicatorPreloadsHomeAndFadesTheButtonsInAtTheEndOfTheFrame) {
    // Runs once with the home preload succeeding and once with it failing. The indicator must go
    // and the buttons must fade in both times; the failure adds just a log line.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        home->fail = fail;
        EnterResult();
        MatchResultFrameLogic* screen = Screen();
        ASSERT_NE(screen, nullptr);
        const int preloads = home->preloads;
        eng::SceneObject* root = fm().GetFrame(MatchResultView::RESULT_FRAME)->Root();
        eng::SceneObject* buttons = ui::FindObj(root, "bottom_buttons");
        auto* anim = buttons->GetComponent<eng::Animator>();
        // Drops the calls recorded while the screen opened, so that front() below is the first
        // call caused by OnMatchResultReady.
        anim->ClearCalls();
        view->OnMatchResultReady();
        EXPECT_EQ(home->preloads, preloads + 1);
        EXPECT_FALSE(ui::FindObj(root, "player_detail_state/loading_status")->activeSelf())
            << "shown, then hidden by the home state's answer";
        // Nothing is triggered inside the callback itself; the fade-in waits for the end of the
        // frame, which the following Step reaches.
        EXPECT_TRUE(anim->calls().empty());
        th().Step();
        EXPECT_TRUE(buttons->activeSelf());
        EXPECT_EQ(anim->calls().front(), "SetTrigger:fade_in");
        EXPECT_EQ(CountLines("HomeState Preload failed"), fail ? 1 : 0);
        ctl->BackHome();
        th().Step(30);
    }
}

TEST_F(MatchResultTest, ScreenCallbacksWithoutTheScreenOrOutsideTheStateDoNothing) {
    // Called before the state is entered, so there is neither a screen to fade nor a reason to
    // preload home.
    view->OnMatchResultReady();
    view->OnNextStateReady();
    th().Step();
    EXPECT_EQ(home->preloads, 0);
    // The view's fade-in finds the screen gone at the end of the frame.
    EnterResult();
    view->OnNextStateReady();
    // Leaves before the frame ends, while the fade-in is still pending, so the deferred part has
    // to look for the screen again and accept that it is missing.
    ctl->BackHome();
    th().Step(2);
    EXPECT_EQ(Active(), "HomeState");
}

// ---- quit and match again ----

TEST_F(MatchResultTest, QuitLeavesTheGroupFirstOnlyForQuickAndRank) {
    struct Case {
        const char* type;
        bool leaves;
    };
    // The empty type stands for a match whose type isn't known: it goes straight home like "room"
    // and "practice".
    for (const Case& c : {Case{"room", false}, Case{"practice", false}, Case{"", false}, Case{"quick", true},
                          Case{"rank", true}}) {
        SCOPED_TRACE(c.type);
        Match(c.type);
        EnterResult();
        // A baseline taken per pass, so the check below measures just this quit: one more request
        // for "quick" and "rank", none for the rest.
        const std::size_t before = Count("/match/leave");
        ctl->DoQuitMatchResult();
        if (c.leaves) {
            EXPECT_EQ(Active(), MatchResultState::STATE_ID) << "home only once the leave succeeded";
            ASSERT_TRUE(Pump([&] { return Active() == "HomeState"; }));
        }
        // For the types that don't leave a group, no Pump has run by now, so this also proves that
        // they reach home within the DoQuitMatchResult call.
        EXPECT_EQ(Active(), "HomeState");
        EXPECT_EQ(Count("/match/leave"), before + (c.leaves ? 1 : 0));
        EXPECT_FALSE(home->EnterToMatch);
        th().Step(30);
    }
}

// Going home ends the match's counterpart table, whichever road leads there.
TEST_F(MatchResultTest, GoingHomeClearsTheCurrentTable) {
    for (const char* type : {"room", "practice", "quick"}) {
        SCOPED_TRACE(type);
        Match(type);
        model->UpdateTableByMatchGroupInfo(Group("g9", {{"u1", 0}}));
        model->SetMatchType(type);
        EnterResult();
        // Guards the test itself: without a table at this point, the null check after going home
        // would prove nothing.
        ASSERT_NE(Current(), nullptr);
        ctl->DoQuitMatchResult();
        ASSERT_TRUE(Pump([&] { return Active() == "HomeState"; }));
        EXPECT_EQ(Current(), nullptr);
        th().Step(30);
    }
}

TEST_F(MatchResultTest, AFailedLeaveRunsTheSharedHandlingOnceAndTheButtonWorksAgain) {
    Match("rank");
    EnterResult();
    // The leave request now answers with code 1234 until the code is set back to 0 further down.
    world->FailPath("/match/leave", 1234);
    ctl->DoQuitMatchResult();
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    // The condition never holds, so Pump uses up its whole limit. That gives a second toast time
    // to appear before the count is checked.
    Pump([] { return false; }, 100);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    world->FailPath("/match/leave", 0);
    // Works only if the failed attempt released whatever keeps a quit from running twice.
    ctl->DoQuitMatchResult();
    ASSERT_TRUE(Pump([&] { return Active() == "HomeState"; }));
}

TEST_F(MatchResultTest, MatchAgainReusesTheServersGroupOrCreatesARankedOne) {
    // With a group on the server, match again goes home using it and creates nothing. Without one,
    // it sends a single create request carrying the current car and the type "rank".
    for (bool group : {true, false}) {
        SCOPED_TRACE(group);
        Match("rank", group);
        EnterResult();
        // A successful pass leaves this flag true, so it is reset; otherwise the second pass could
        // succeed on the first one's value.
        home->EnterToMatch = false;
        const std::size_t creates = Count("/match/create");
        ctl->MatchAgain();
        ASSERT_TRUE(Pump([&] { return Active() == "HomeState"; }));
        EXPECT_TRUE(home->EnterToMatch);
        EXPECT_EQ(Count("/match/leave"), 0u);
        if (group) {
            EXPECT_EQ(Count("/match/create"), creates);
        } else {
            const auto sent = world->Requests("/match/create");
            ASSERT_EQ(sent.size(), creates + 1);
            EXPECT_EQ(Decode<proto::MatchCreateGroupRequest>(sent.back().body),
                      R"(Car: "car_7" MatchType: "rank")");
        }
        th().Step(30);
        // Takes the player out of the group, so the next pass starts with the membership its own
        // Match call sets up.
        world->RemoveMember(gid, "u1");
    }
}

TEST_F(MatchResultTest, MatchAgainIsRefusedOutsideRankAndStopsOnAFailedStatus) {
    Match("quick");
    EnterResult();
    ctl->MatchAgain();
    Pump([] { return false; }, 100);
    EXPECT_EQ(CountLines("can not match again in non rank type"), 1);
    EXPECT_EQ(Count("/match/status"), 0u);
    // Every type but rank is refused at once, and the caller hears it.
    for (const char* type : {"room", "practice", "", "rank2"}) {
        SCOPED_TRACE(type);
        // Clears the log per pass; otherwise the refusals would add up and the expected count of 1
        // would fail.
        th().ClearLines();
        Match(type);
        int failed = 0;
        ctl->MatchAgain([&failed] { ++failed; });
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(CountLines("can not match again in non rank type"), 1);
        Pump([] { return false; }, 20);
        EXPECT_EQ(Count("/match/status"), 0u);
        EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    }

    // The screen stays open while the type changes. The call now gets as far as the status
    // request, so the type is read when MatchAgain runs, not when the state is entered.
    Match("rank");
    world->FailPath("/match/status", 1234);
    ctl->MatchAgain();
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    EXPECT_FALSE(home->EnterToMatch);
}

TEST_F(MatchResultTest, MatchAgainWithoutACarMakesNoGroup) {
    // The car is needed only for creating a group, so the status request still goes out once. The
    // flow then stops with a log line and stays on the result.
    Garage().car.reset();
    Match("rank", false);
    EnterResult();
    ctl->MatchAgain();
    ASSERT_TRUE(Pump([&] { return Count("/match/status") == 1; }));
    Pump([] { return false; }, 100);
    EXPECT_EQ(CountLines("no current car"), 1);
    EXPECT_EQ(Count("/match/create"), 0u);
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
}

// ---- the chest dialog ----

TEST_F(MatchResultTest, OpenNowAfterContinueLeavesOpensTheChestAndItsCloseGoesHome) {
    Match("rank");
    WinChest();
    holdings->diamonds = 6; // exactly the price
    proto::OpenChestRes res;
    res.set_boxid("chest_wood");
    // Two trades that share an item: gold 10 in the first, diamond 1 and gold 5 in the second. The
    // rewards shown are merged by id, so gold becomes 10 + 5 = 15 and diamond stays 1.
    auto* t1 = res.mutable_base()->add_trades();
    auto* g = t1->add_redeemresult();
    g->set_id("resource_gold");
    g->set_quantity(10);
    auto* t2 = res.mutable_base()->add_trades();
    auto* d = t2->add_redeemresult();
    d->set_id("resource_diamond");
    d->set_quantity(1);
    auto* g2 = t2->add_redeemresult();
    g2->set_id("resource_gold");
    g2->set_quantity(5);
    world->SetAnswer("/chest/open", 0, Bytes(res));
    EnterResult();
    ctl->DoOpenChestAndQuit();
    ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 30));
    Press("Ok");
    // The second press must be swallowed: the counts below allow one leave and one open request
    // for both presses together.
    Press("Ok"); // a second click while the first is in flight
    ASSERT_TRUE(Pump([&] { return !chests->shown.empty(); }));
    EXPECT_EQ(Count("/match/leave"), 1u);
    const auto opened = world->Requests("/chest/open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Decode<proto::OpenChestReq>(opened[0].body), R"(ChestId: "c1" Type: 3 Cost: 6 UnitPrice: 600)");
    const ChestShown& s = chests->shown[0];
    EXPECT_EQ(s.box, "chest_wood");
    EXPECT_EQ(s.purchase, "");
    EXPECT_EQ(s.rewards, (std::vector<std::pair<std::string, std::int32_t>>{{"resource_gold", 15},
                                                                            {"resource_diamond", 1}}));
    EXPECT_TRUE(s.backwardForbidden);
    EXPECT_FALSE(s.honor);
    EXPECT_NE(StateOf(MatchResultView::DIALOG_FRAME), FS::Ready) << "closed";
    // Showing the chest doesn't leave the result. Home is entered by the chest screen's close
    // callback, which the test fires by hand next.
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    chests->close();
    EXPECT_EQ(Active(), "HomeState");
    EXPECT_FALSE(home->EnterToMatch);
}

TEST_F(MatchResultTest, TooFewDiamondsToastsWithoutARequestAndKeepsTheDialog) {
    Match("rank");
    WinChest();
    // One short of the price of 6. The balance is checked before the group is left, so a refusal
    // sends neither request and the player can still choose in the open dialog.
    holdings->diamonds = 5;
    EnterResult();
    ctl->DoOpenChestAndQuit();
    ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 30));
    Press("Ok");
    Pump([] { return false; }, 100);
    EXPECT_EQ(hooks.toast.shown, std::vector<std::string>{"<ID_RESULT_NOT_ENOUGH_GEMS>"});
    EXPECT_EQ(Count("/match/leave"), 0u);
    EXPECT_EQ(Count("/chest/open"), 0u);
    EXPECT_EQ(StateOf(MatchResultView::DIALOG_FRAME), FS::Ready);
    EXPECT_FALSE(ctl->Purchasing());
}

TEST_F(MatchResultTest, AFailedOpenRunsTheSharedHandlingAndOpenNowWorksAgain) {
    Match("rank");
    WinChest();
    holdings->diamonds = 100;
    // The leave succeeds here and the open itself fails with 1234. No chest may be shown, and the
    // purchasing mark must be dropped so that the dialog can be used again.
    world->SetAnswer("/chest/open", 1234);
    EnterResult();
    ctl->DoOpenChestAndQuit();
    ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 30));
    Press("Ok");
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_TRUE(chests->shown.empty());
    EXPECT_FALSE(ctl->Purchasing());
    EXPECT_EQ(StateOf(MatchResultView::DIALOG_FRAME), FS::Ready);
}

// Opening is a chain: leave the group first, then open the chest. A failed leave has to stop the
// chain before the chest request and also clear the purchasing mark, or the second press would be
// ignored.
TEST_F(MatchResultTest, AFailedLeaveBeforeTheOpenLetsOpenNowActAgain) {
    Match("rank");
    WinChest();
    holdings->diamonds = 100;
    world->FailPath("/match/leave", 1234);
    EnterResult();
    ctl->DoOpenChestAndQuit();
    ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 30));
    Press("Ok");
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_FALSE(ctl->Purchasing());
    EXPECT_EQ(Count("/chest/open"), 0u);
    world->FailPath("/match/leave", 0);
    proto::OpenChestRes res;
    res.set_boxid("chest_wood");
    world->SetAnswer("/chest/open", 0, Bytes(res));
    Press("Ok");
    ASSERT_TRUE(Pump([&] { return !chests->shown.empty(); }));
    // Two leaves, the failed one and the retry, but a single open, because the first attempt never
    // got that far.
    EXPECT_EQ(Count("/match/leave"), 2u);
    EXPECT_EQ(Count("/chest/open"), 1u);
}

// Declining the chest resumes what the player had asked for: a plain quit, or a new match.
// EnterToMatch tells the two apart, as both end in HomeState.
TEST_F(MatchResultTest, GiveUpClosesTheDialogAndQuitsOrMatchesAgain) {
    for (bool again : {false, true}) {
        SCOPED_TRACE(again);
        Match("rank");
        WinChest();
        EnterResult();
        home->EnterToMatch = false;
        if (again) {
            ctl->DoOpenChestAndMatchAgain();
        } else {
            ctl->DoOpenChestAndQuit();
        }
        ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 60));
        Press("Close");
        ASSERT_TRUE(Pump([&] { return Active() == "HomeState"; }));
        EXPECT_EQ(home->EnterToMatch, again);
        EXPECT_EQ(Count("/chest/open"), 0u);
        th().Step(30);
        world->RemoveMember(gid, "u1");
    }
}

TEST_F(MatchResultTest, OpenNowAfterMatchAgainLeavesTheKeptGroupAndGoesHomeWithoutMatching) {
    Match("rank");
    WinChest();
    holdings->diamonds = 6;
    proto::OpenChestRes res;
    res.set_boxid("chest_wood");
    world->SetAnswer("/chest/open", 0, Bytes(res));
    EnterResult();
    ctl->DoOpenChestAndMatchAgain();
    ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 60));
    // Match again asks for the status before it offers the chest, so the request is already
    // counted when the dialog is ready.
    EXPECT_EQ(Count("/match/status"), 1u);
    Press("Ok");
    ASSERT_TRUE(Pump([&] { return !chests->shown.empty(); }));
    // Buying the chest overrides the match again: the group that was kept for it is left, and
    // closing the chest goes home with EnterToMatch still false.
    EXPECT_EQ(Count("/match/leave"), 1u);
    // The answer carried no trades, which gives an empty reward list rather than stopping the
    // chest from being shown.
    EXPECT_TRUE(chests->shown[0].rewards.empty());
    chests->close();
    EXPECT_EQ(Active(), "HomeState");
    EXPECT_FALSE(home->EnterToMatch);
}

// ---- push ----

TEST_F(MatchResultTest, APushLogOutClearsTheTableOnlyDuringTheResult) {
    Match("rank");
    model->UpdateTableByMatchGroupInfo(Group("g9", {{"u1", 0}}));
    // Puts the game outside the result first, since the same log-out must leave the table alone
    // there. Code 0 is the log-out and code 1 the log-in.
    gm().SetActiveState("HomeState");
    push->SetStatusCode(0);
    EXPECT_NE(Current(), nullptr) << "home: untouched";
    EXPECT_EQ(CountLines("push service disconnected in match result"), 0);
    EnterResult();
    push->SetStatusCode(1);
    EXPECT_NE(Current(), nullptr) << "a log-in does nothing";
    push->SetStatusCode(0);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(CountLines("push service disconnected in match result"), 1);
}

// A controller stopped and started again (its object kept) listens once: one log-out, one handling.
TEST_F(MatchResultTest, ARestartedControllerHearsALogOutOnce) {
    Match("rank");
    // Called directly, so the controller object survives while its listening ends. Both halves
    // matter: a log-out between stop and start goes unheard, and after OnStart a leftover
    // subscription would log the line twice instead of once.
    ctl->OnDestroy();
    EnterResult();
    model->UpdateTableByMatchGroupInfo(Group("g9", {{"u1", 0}}));
    push->SetStatusCode(0);
    EXPECT_NE(Current(), nullptr) << "stopped: not listening";
    EXPECT_EQ(CountLines("push service disconnected in match result"), 0);
    ctl->OnStart();
    push->SetStatusCode(0);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(CountLines("push service disconnected in match result"), 1);
}

TEST_F(MatchResultTest, ADestroyedControllerNoLongerListensNorAnswers) {
    Match("rank");
    EnterResult();
    // Holds the leave answer back so that the controller is removed while its request is still
    // pending. The late answer must then not take the game home.
    world->HoldPath("/match/leave");
    ctl->DoQuitMatchResult();
    gm().RemoveController("MatchResultController");
    world->ReleaseHeld();
    Pump([&] { return Count("/match/leave") == 1; });
    // Runs the full limit after the release, giving the late answer time to arrive before the
    // state is checked.
    Pump([] { return false; }, 200);
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    // A table is set up again so the log-out has something to clear; it survives because the
    // removed controller no longer hears the push service.
    model->UpdateTableByMatchGroupInfo(Group("g9", {{"u1", 0}}));
    push->SetStatusCode(0);
    EXPECT_NE(Current(), nullptr);
}

} // namespace
} // namespace skarn::test
