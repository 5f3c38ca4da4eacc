// The match room screen on the shipped layout: room states and the operation of each change, the slot
// layout and refresh from group updates, owner transfer, the kicked and failed dialogs, the friend panel,
// the updates it ignores, and the two ways out (home and battle).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"
#include "tests/game/rooms/MatchRoomTestSupport.h"

namespace skarn::test {
namespace {

using Hook = MatchRoomAnimEvtHook;

// Puts a group into the model, opens the match room, then changes it through pushed updates,
// direct calls on the logic or raised events. Outcomes are read back from the logic's state and
// flags, the log lines, the widgets and the HTTP requests. The local player is u1, so u1 does not
// fill a slot, and a group led by u1 makes this screen the owner's. A push takes effect within the
// call, while fades, dialogs, requests and closing need steps or pumping before they can be
// checked.
class MatchRoomScreenTest : public MatchRoomTest {
protected:
    // Kick button, ready mark, preparing mark of a slot: "KRP", '-' when hidden.
    std::string SlotMarks(const std::string& c) {
        std::string s;
        s += Shown(c + "/info_player/btn_kick") ? 'K' : '-';
        s += Shown(c + "/content_player/status_ready") ? 'R' : '-';
        s += Shown(c + "/content_player/status_prepare") ? 'P' : '-';
        return s;
    }
    // Match, cancel match, ready, cancel ready, car buttons, status text.
    std::string BarLook() {
        std::string s;
        // The order of these paths is the order of the digits: "01000" means that only the cancel
        // match button is shown. The status text follows after a blank.
        for (const char* p : {"bottom_container/btn_match", "bottom_container/btn_cancel_match",
                              "bottom_container/btn_ready", "bottom_container/btn_cancel_ready",
                              "center_container/btn_pre_car"})
            s += Shown(p) ? '1' : '0';
        return s + " " + TextOf("txt_status");
    }
    // Steps until the bottom bar's fade-out has raised its clip event.
    void StepThroughFadeOut() { th().Step(20); }
};

TEST_F(MatchRoomScreenTest, FirstShowLogsTheStateShiftAndBuildsBarAndSlots) {
    Enter({{"u1"}, {"u2"}});
    EXPECT_EQ(CountLines("set st:None,Idle"), 1);
    EXPECT_EQ(Logic()->PreState(), State::None);
    EXPECT_EQ(Logic()->CurState(), State::Idle);
    ASSERT_NE(Bar(), nullptr);
    ASSERT_NE(Left(), nullptr);
    ASSERT_NE(Right(), nullptr);
    EXPECT_EQ(Left()->UID(), "u2");
    EXPECT_TRUE(Right()->IsEmpty());
    EXPECT_TRUE(Logic()->IsRoomOwner());
    EXPECT_TRUE(Logic()->IsHandlerRegistered());
    EXPECT_EQ(Logic()->FriendListGo(), Obj("friends_list"));
    // A second visit shifts from the last state of the first.
    fm().Close(ID);
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    EXPECT_EQ(Bar(), nullptr);
    Open();
    // The shift is logged even though both states are equal, because the logic keeps its last
    // state across the close.
    EXPECT_EQ(CountLines("set st:Idle,Idle"), 1);
}

TEST_F(MatchRoomScreenTest, StateFollowsTheTable) {
    struct Row {
        bool readyToStart, matching, leader, memberReady;
        State want;
    };
    // The rows fix a priority: start beats matching, matching beats the rest, and a leader is Idle
    // whatever the own ready flag says. Only a member who is not the leader can be Ready, and
    // without that flag is Idle too.
    const std::vector<Row> rows = {
        {true, false, false, false, State::StartingBattle}, {true, true, true, true, State::StartingBattle},
        {false, true, false, false, State::Matching},       {false, true, true, true, State::Matching},
        {false, false, true, false, State::Idle},           {false, false, true, true, State::Idle},
        {false, false, false, true, State::Ready},          {false, false, false, false, State::Idle},
    };
    Enter({{"u1"}, {"u2"}});
    for (const Row& r : rows) {
        model->UpdateTableByMatchGroupInfo(
            MakeGroup({{"u1", r.memberReady}, {"u2"}}, r.leader ? "u1" : "u2", r.matching, r.readyToStart));
        // Set by hand because an update does not take ownership away: once u1 has led a row, a
        // later row led by u2 would otherwise still count as the leader's.
        Logic()->SetIsRoomOwner(r.leader);
        Logic()->UpdateState();
        EXPECT_EQ(Logic()->CurState(), r.want) << "row " << (&r - rows.data());
    }
}

TEST_F(MatchRoomScreenTest, OperationOfEachStateChange) {
    Enter({{"u1"}});
    const State all[] = {State::None, State::Idle, State::Matching, State::Ready, State::StartingBattle};
    // The order of the checks matters: equal states come first, so StartingBattle to
    // StartingBattle is "none", while any other state going there is "start_battle". What reaches
    // the end, such as None to Idle, has no operation.
    auto want = [](State from, State to) -> std::string {
        if (from == to) return "none";
        if (to == State::StartingBattle) return "start_battle";
        if (from == State::Idle && to == State::Matching) return "start_match";
        if (from == State::Ready && to == State::Matching) return "member_matching_start";
        if (from == State::Matching && to == State::Idle) return "cancel_match";
        if (from == State::Idle && to == State::Ready) return "start_ready";
        if (from == State::Ready && to == State::Idle) return "cancel_ready";
        if (from == State::Matching && to == State::Ready) return "member_matching_cancel";
        return "none";
    };
    // Counts what the logic returned rather than what the table expects. Of 25 pairs, 5 have equal
    // ends and 4 lead into StartingBattle; 6 of the other 16 are named, which gives 6 + 4 = 10.
    int named = 0;
    for (State from : all)
        for (State to : all) {
            // The first call only makes `from` the current state; the second turns it into the
            // previous one, and the operation belongs to that last pair.
            Logic()->SetState(from);
            Logic()->SetState(to);
            const std::string op(Logic()->GetMyOperation());
            EXPECT_EQ(op, want(from, to)) << static_cast<int>(from) << "->" << static_cast<int>(to);
            if (op != "none") ++named;
        }
    EXPECT_EQ(named, 10) << "six named pairs and four into StartingBattle";
}

TEST_F(MatchRoomScreenTest, LeaderStartsMatchingOnceAndAnIdenticalUpdateChangesNothing) {
    Enter({{"u1"}, {"u2", true}});
    Push({{"u1"}, {"u2", true}});
    ASSERT_EQ(SlotMarks("left_container"), "KR-");
    Push({{"u1"}, {"u2", true}}, "u1", true);
    EXPECT_EQ(CountLines("my operation is:start_match"), 1);
    EXPECT_EQ(Logic()->CurState(), State::Matching);
    const std::string bar = BarLook();
    // Only cancel match is shown. The 60 is the time-out served in SetUp, filled into the text
    // that SetUp gives this label.
    EXPECT_EQ(bar, "01000 IN_MATCHING 60");
    EXPECT_EQ(SlotMarks("left_container"), "-R-");
    Push({{"u1"}, {"u2", true}}, "u1", true);
    EXPECT_EQ(CountLines("my operation is:none"), 2) << "the idle repeat and the matching repeat";
    EXPECT_EQ(BarLook(), bar);
    EXPECT_EQ(SlotMarks("left_container"), "-R-") << "the kick button stays hidden while matching";
    // Matching stops: the kick button comes back.
    Push({{"u1"}, {"u2", true}}, "u1", false);
    EXPECT_EQ(CountLines("my operation is:cancel_match"), 1);
    EXPECT_EQ(SlotMarks("left_container"), "KR-");
}

TEST_F(MatchRoomScreenTest, AReadyMemberFollowsTheLeadersMatching) {
    Enter({{"u2"}, {"u1"}}, "u2");
    Push({{"u2"}, {"u1", true}}, "u2");
    EXPECT_EQ(CountLines("my operation is:start_ready"), 1);
    Push({{"u2"}, {"u1", true}}, "u2", true);
    EXPECT_EQ(CountLines("my operation is:member_matching_start"), 1);
    EXPECT_TRUE(Bar()->Matching());
    // The ready flag of u1 is still set, so the end of matching leads back to Ready and not to
    // Idle, and the operation is the member's cancel instead of cancel_match.
    Push({{"u2"}, {"u1", true}}, "u2", false);
    EXPECT_EQ(CountLines("my operation is:member_matching_cancel"), 1);
    EXPECT_FALSE(Bar()->Matching());
    EXPECT_EQ(TextOf("txt_status"), "<ID_MATCH_ROOM_WAIT_CAPTAIN_START>");
}

TEST_F(MatchRoomScreenTest, SlotsSkipTheLocalPlayerAndShowTwoOthers) {
    Enter({{"u2"}, {"u1"}, {"u3"}, {"u4"}}, "u2");
    EXPECT_EQ(Left()->UID(), "u2");
    EXPECT_EQ(Right()->UID(), "u3");
    Push({{"u2"}, {"u1"}, {"u3"}, {"u4"}}, "u2");
    EXPECT_EQ(Left()->UID(), "u2");
    EXPECT_EQ(Right()->UID(), "u3");
}

TEST_F(MatchRoomScreenTest, ALeaverGetsTheBubbleAndANewcomerWaitsForTheNextUpdate) {
    Enter({{"u1"}, {"u2"}, {"u3"}});
    // u2 is gone and u4 is new in the same update. The left slot is emptied but not filled again
    // at once, and u3 keeps the right slot although it is now the first other member in the list.
    Push({{"u1"}, {"u3"}, {"u4"}});
    EXPECT_TRUE(Left()->IsEmpty());
    EXPECT_EQ(Right()->UID(), "u3");
    EXPECT_TRUE(Shown("bubble_left"));
    EXPECT_FALSE(Shown("bubble_right"));
    EXPECT_EQ(TextOf("bubble_left/Text"),
              "<color=#F08C16FF>n_u2</color>\n<color=#F08C16FF><ID_MATCH_ROOM_FRIEND_LEFT></color>");
    Push({{"u1"}, {"u3"}, {"u4"}});
    EXPECT_EQ(Left()->UID(), "u4");
    EXPECT_EQ(Right()->UID(), "u3");
}

TEST_F(MatchRoomScreenTest, OneUpdateFillsBothEmptySlotsInOrder) {
    Enter({{"u1"}});
    ASSERT_TRUE(Left()->IsEmpty());
    ASSERT_TRUE(Right()->IsEmpty());
    Push({{"u5"}, {"u1"}, {"u6"}});
    EXPECT_EQ(Left()->UID(), "u5");
    EXPECT_EQ(Right()->UID(), "u6");
}

TEST_F(MatchRoomScreenTest, BecomingLeaderRedrawsOnceAndNeverTurnsBack) {
    Enter({{"u2"}, {"u1"}, {"u3"}}, "u2");
    ASSERT_FALSE(Logic()->IsRoomOwner());
    ASSERT_FALSE(Shown("bottom_container/btn_match"));
    ASSERT_FALSE(Shown("left_container/info_player/btn_kick"));
    // The old leader leaves in the same update that names u1, so the left slot turns to its empty
    // look with the invite icon, while the right one, still holding u3, gains the kick button.
    Push({{"u1"}, {"u3"}}, "u1");
    EXPECT_TRUE(Logic()->IsRoomOwner());
    EXPECT_TRUE(Shown("bottom_container/btn_match"));
    EXPECT_TRUE(Shown("btn_friend_container/btn_friend"));
    EXPECT_TRUE(Shown("right_container/info_player/btn_kick")) << "the slots redraw for the leader";
    EXPECT_TRUE(Shown("left_container/content_empty/btn_invite/icon"));
    Logic()->TransferredToBeOwner();
    EXPECT_EQ(CountLines("I am room owner already"), 1);
    // The group names u3 as leader now, yet the flag stays true: ownership is gained by an update
    // and not lost by one.
    Push({{"u1"}, {"u3"}}, "u3");
    EXPECT_TRUE(Logic()->IsRoomOwner());
}

TEST_F(MatchRoomScreenTest, KickedDialogLeavesThroughTheServer) {
    OpenHome();
    Enter({{"u1"}});
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_ROOM_KICKED)));
    auto d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Title, "<ID_MATCH_ROOM_KICKED_DIALOG_TITLE>");
    EXPECT_EQ(d->Content, "<ID_MATCH_ROOM_KICKED_DIALOG_CONTENT>");
    ASSERT_NE(d->CancelButtonData, nullptr);
    EXPECT_EQ(d->ConfirmButtonData, nullptr);
    EXPECT_EQ(d->CancelButtonData->ButtonText, "<ID_MATCH_ROOM_KICKED_DIALOG_BUTTON>");
    ui::FindComp<eng::Button>(fm().GetFrame(CommonDialogLogic::RES_ID)->Root(), "BottomButtons/Cancel")
        ->onClick.Invoke();
    ASSERT_TRUE(Pump([&] { return Logic()->IsMatchQuit(); }));
    EXPECT_EQ(RequestPaths(), (std::vector<std::string>{"/match/leave"}));
    StepThroughFadeOut();
    EXPECT_TRUE(StepTo("ui_home", FS::Ready));
}

TEST_F(MatchRoomScreenTest, FailedDialogContentByCodeAndItsButtonLeavesWithoutARequest) {
    struct Row {
        std::int32_t code;
        const char* content;
        const char* log;
    };
    const Row rows[] = {
        {2, "<ID_MATCH_ROOM_FAILED_DIALOG_CONTENT_DATA_NOT_MATCH>", "match failed:2,ID_MATCH_ROOM_FAILED_DIALOG_CONTENT_DATA_NOT_MATCH"},
        {0, "<>", "match failed:0,"},
        {7, "", "unknown match failed errcode:7"},
    };
    Enter({{"u1"}});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_ROOM_FAILED), std::int32_t{r.code}));
        auto d = Dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Title, "<ID_MATCH_ROOM_FAILED_DIALOG_TITLE>");
        EXPECT_EQ(d->Content, r.content);
        EXPECT_EQ(d->CancelButtonData->ButtonText, "<ID_MATCH_ROOM_FAILED_DIALOG_BUTTON>");
        EXPECT_EQ(CountLines(r.log), 1);
        // Hides this dialog so that the next round waits for its own and does not read the data of
        // this one.
        CloseDialog();
    }
    // The last dialog is already closed, but its data is still held by the logic, so the callback
    // can be run without a button on screen.
    auto d = CommonDialogLogic::GetLogic()->Data();
    d->CancelButtonData->ButtonCallback();
    EXPECT_TRUE(Logic()->IsMatchQuit());
    // The condition is never true, so the pump uses its whole allowance and a late request would
    // still be recorded before the list is checked.
    Pump([] { return false; }, 100);
    EXPECT_TRUE(RequestPaths().empty());
}

TEST_F(MatchRoomScreenTest, FriendPanelOpensOnlyWhenIdle) {
    Enter({{"u1"}, {"u2", true}});
    Push({{"u1"}, {"u2", true}}, "u1", true);
    // Reading the triggers also clears them, which drops what opening and matching have set; the
    // empty list below then speaks for SwitchFriendList alone.
    Triggers("friends_list");
    Logic()->SwitchFriendList();
    EXPECT_EQ(CountLines("can not open friend list when matching"), 1);
    EXPECT_FALSE(Logic()->ShowFriendList());
    EXPECT_TRUE(Triggers("friends_list").empty());
    Push({{"u1"}, {"u2", true}}, "u1", false);
    Click("btn_friend_container/btn_friend");
    EXPECT_TRUE(Logic()->ShowFriendList());
    EXPECT_EQ(Triggers("friends_list"), (std::vector<std::string>{"fade_in"}));
    // Matching starts with the panel open: it fades out.
    Push({{"u1"}, {"u2", true}}, "u1", true);
    EXPECT_FALSE(Logic()->ShowFriendList());
    EXPECT_EQ(Triggers("friends_list"), (std::vector<std::string>{"fade_out"}));
}

TEST_F(MatchRoomScreenTest, UpdatesAfterGoingHomeAreIgnored) {
    Enter({{"u1"}});
    Logic()->BackHome();
    // No step runs after BackHome, so the slot items still exist and can be read; u2 would fill
    // the left slot if the update were taken.
    Push({{"u1"}, {"u2"}}, "u1", true);
    EXPECT_EQ(CountLines("my operation is:"), 0);
    EXPECT_TRUE(Left()->IsEmpty());
    EXPECT_EQ(Logic()->CurState(), State::Idle);
}

// A quick group opens no working lobby here: no slots, and every update is ignored.
TEST_F(MatchRoomScreenTest, AQuickGroupGetsNoSlotsAndNoUpdates) {
    Enter({{"u1"}, {"u2"}}, "u1", "quick");
    // Null here means that no slot item was built, which differs from an item that is empty;
    // Left() must not be followed for this type.
    EXPECT_EQ(Left(), nullptr);
    EXPECT_EQ(Right(), nullptr);
    ASSERT_NE(Bar(), nullptr);
    Push({{"u1"}, {"u2"}}, "u1", true);
    EXPECT_EQ(CountLines("my operation is:"), 0);
    EXPECT_EQ(Logic()->CurState(), State::Idle);
    // The bar reads missing slots as empty.
    Click("back_button");
    ASSERT_TRUE(Pump([&] { return Sent("/match/leave").size() == 1; }));
}

TEST_F(MatchRoomScreenTest, EnterBattleRunsTheContinuationOnceAfterTheBottomFadeOut) {
    Enter({{"u1"}});
    int runs = 0;
    int nested = 0;
    // The continuation is held back until the bottom bar's out event. It must be cleared before it
    // is run, or the event raised inside would call it again and again. `nested` reaching 1 shows
    // that the outer run got past that inner event.
    Ctl().EnterBattle([&] {
        ++runs;
        // Raised from inside: runs nothing more.
        EmitHook(Hook::BOTTOM_OUT);
        ++nested;
    });
    EXPECT_TRUE(Logic()->IsMatchStart());
    EXPECT_EQ(runs, 0);
    StepThroughFadeOut();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(Logic()->EnterBattleCb());
    EmitHook(Hook::BOTTOM_OUT);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(CountLines("arguments do not match"), 0);
}

TEST_F(MatchRoomScreenTest, GoingHomeOpensTheTopBarThenHomeWithBackwardForbidden) {
    auto* bar = gm().AddView(std::make_unique<RecordingTopBarView>());
    OpenHome();
    Enter({{"u1"}});
    EXPECT_EQ(bar->styles, (std::vector<std::string>{"ui_match_room:0:"}));
    Logic()->BackHome();
    EXPECT_TRUE(Logic()->IsMatchQuit());
    StepThroughFadeOut();
    EXPECT_EQ(bar->opens, 1);
    ASSERT_TRUE(StepTo("ui_home", FS::Ready));
    EXPECT_TRUE(fm().GetFrame("ui_home")->FrameInfo()->BackwardForbidden);
    EXPECT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
}

TEST_F(MatchRoomScreenTest, PreShowShowsTheOwnCarAndWaitsForTheCamera) {
    auto* garage = gm().AddModel(std::make_unique<CarsGarage>(3));
    garage->cur = 1;
    std::vector<std::string> calls;
    auto map = std::make_unique<RecordingShowroomMap>(&calls);
    // Holding keeps the camera's callback in `pending` instead of running it, which stops the
    // screen short of Ready until the test releases it.
    map->hold = true;
    RecordingShowroomMap* showroom = map.get();
    gm().SceneMgr().SetMap(std::move(map));
    // Enter cannot be used here: it waits for Ready, which does not come while the callback is
    // held.
    model->SetMatchType("rank");
    bool loaded = false;
    View().LoadFrame(ID, [&] { loaded = true; });
    ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
    fm().Open(ID);
    th().Step(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"EnableCarModel:100", "UpdateCarModel:p1,s1,avatar_1,,0",
                                               "Focus:1:0"}));
    EXPECT_NE(StateOf(ID), FS::Ready);
    ASSERT_TRUE(showroom->pending);
    auto cb = std::move(showroom->pending);
    cb();
    EXPECT_TRUE(StepTo(ID, FS::Ready));
}

TEST_F(MatchRoomScreenTest, NoShowroomGoesOnAtOnceWithAWarning) {
    Enter({{"u1"}});
    // Enter has already checked that the frame became Ready, so only the warning is left to count.
    EXPECT_EQ(CountLines("no showroom map"), 1);
}

TEST_F(MatchRoomScreenTest, StartImmediatelyPostsTheFootballModeOnce) {
    model->StartImmediately = true;
    Enter({{"u1"}});
    EXPECT_FALSE(model->StartImmediately);
    ASSERT_TRUE(Pump([&] { return Sent("/match/start").size() == 1; }));
    proto::MatchStartReq body;
    ASSERT_TRUE(body.ParseFromString(Sent("/match/start")[0].body));
    // The mode sent is the football one and not the "mode_a" that Enter stores, while the match
    // type does come from Enter.
    EXPECT_EQ(body.matchmode(), "game_mode_football");
    EXPECT_EQ(body.matchtype(), "rank");
}

TEST_F(MatchRoomScreenTest, TheEndOfTheOutTransitionLeavesNothingBehind) {
    Enter({{"u1"}, {"u2"}});
    auto& d = orn::AnimationEventDispatcher::Instance();
    for (const char* e : {Hook::BOTTOM_OUT, Hook::FRIEND_OUT}) EXPECT_EQ(d.ListenerCount(e), 1u) << e;
    // These events have one listener per slot, the two above one in total. The dispatcher is a
    // single shared instance, so a listener left over would still be called in later tests of the
    // same run.
    for (const char* e : {Hook::BUBBLE_IN, Hook::CONTENT_PLAYER_IN}) EXPECT_EQ(d.ListenerCount(e), 2u) << e;
    // Stores a continuation first, so that finding none after the close is a real result.
    Logic()->EnterBattle([] {});
    fm().Close(ID);
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    EXPECT_FALSE(Logic()->IsHandlerRegistered());
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(Left(), nullptr);
    EXPECT_EQ(Right(), nullptr);
    EXPECT_FALSE(Logic()->EnterBattleCb());
    for (const char* e : {Hook::BOTTOM_OUT, Hook::FRIEND_OUT, Hook::BUBBLE_IN, Hook::CONTENT_PLAYER_IN})
        EXPECT_EQ(d.ListenerCount(e), 0u) << e;
    EXPECT_EQ(gm().EventMgr().HandlerCount(GGE::MATCH_GROUP_INFO_UPDATED), 1u) << "only the event log's";
}

} // namespace
} // namespace skarn::test
