// The match room's operation bar: the countdown, its looks per role and state, the leader's match button
// and status, role checks, car switching, the friend count, the back button, the searching icon, the exit
// into a battle and its teardown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"
#include "protocol/social.pb.h"
#include "tests/game/rooms/MatchRoomTestSupport.h"

namespace skarn::test {
namespace {

using Hook = MatchRoomAnimEvtHook;

// Drives the match room's operation bar through the room frame and reads the result from shown
// objects, texts, log lines and recorded requests. A test enters the room with a member list,
// where the local player is u1 and the second argument names the leader, then pushes group updates
// or calls the bar directly. Frames are stepped by hand, so fades and the countdown move only as
// far as a test asks. Requests and log lines add up over a test, so loops compare against a count
// taken beforehand.
class MatchRoomOpItemTest : public MatchRoomTest {
protected:
    // Visibility is tested first, so '-' wins whatever the button's interactable flag says.
    char Btn3(const char* path) {
        if (!Shown(path)) return '-';
        return Btn(path)->interactable() ? 'c' : 'n';
    }
    // Match, cancel match, ready, cancel ready, car buttons, friend button, back button, then the status:
    // '-' hidden, 's' shown, 'c' / 'n' shown clickable / not, 'o' faded out.
    std::string Look() {
        // A lone idle leader gives "c---sss": match clickable, the next three buttons hidden, then
        // car arrows, friend and back shown. The position carries the meaning, so a new button
        // shifts every expected string in these tests.
        std::string s;
        s += Btn3("bottom_container/btn_match");
        s += Shown("bottom_container/btn_cancel_match") ? 's' : '-';
        s += Shown("bottom_container/btn_ready") ? 's' : '-';
        s += Btn3("bottom_container/btn_cancel_ready");
        // Both arrows have to be shown for 's'; one arrow alone reads as '-', the same as none.
        s += Shown("center_container/btn_pre_car") && Shown("center_container/btn_next_car") ? 's' : '-';
        // Hidden and faded out are different states: 'o' means the object is still shown while the
        // bar's own flag says it is out.
        s += !Shown("btn_friend_container/btn_friend") ? '-' : Bar()->ShowFriendBtn() ? 's' : 'o';
        s += !Shown("back_button") ? '-' : Bar()->ShowBackBtn() ? 's' : 'o';
        return s + " " + (Shown("txt_status") ? TextOf("txt_status") : "(hidden)");
    }
    // Builds the serialized body of a friend list answer. The online friends come first:
    // Friends(2, 3) gives f0 and f1 online and f2 to f4 offline.
    static std::string Friends(int online, int offline) {
        proto::FriendListRes res;
        for (int i = 0; i < online + offline; ++i) {
            auto* f = res.add_list();
            f->set_uid("f" + std::to_string(i));
            f->set_status(i < online ? "online" : "offline");
        }
        return Bytes(res);
    }
};

// Checks the text against 60 minus the elapsed time, cut to whole seconds. A quarter second per
// frame has an exact binary form, so the sums carry no rounding error: after 4 frames 59.0 is left
// and shows 59, after 5 frames 58.75 shows 58.
TEST_F(MatchRoomOpItemTest, CountdownDropsFractionsAndStaysAtZeroWithoutARequest) {
    Enter({{"u1"}});
    th().SetFrameDelta(0.25);
    Push({{"u1"}}, "u1", true);
    EXPECT_EQ(TextOf("txt_status"), "IN_MATCHING 60") << "in the frame matching starts";
    // The frame numbers are totals since matching began, not steps between rows. At 237 frames
    // 0.75 s is left and already shows 0; by 400 frames the time is 40 s past the end and the text
    // stays 0.
    const std::vector<std::pair<int, const char*>> rows = {
        {1, "59"}, {4, "59"}, {5, "58"}, {8, "58"}, {9, "57"}, {236, "1"}, {237, "0"}, {240, "0"}, {400, "0"}};
    int stepped = 0;
    for (const auto& [frames, want] : rows) {
        // Only the difference to the previous row is stepped, which requires the rows to be in
        // ascending order.
        th().Step(frames - stepped);
        stepped = frames;
        EXPECT_EQ(TextOf("txt_status"), std::string("IN_MATCHING ") + want) << frames * 0.25 << " s";
    }
    // Reaching zero does not end matching: the state and its timer job both stay until something
    // else stops them.
    EXPECT_TRUE(Bar()->Matching());
    EXPECT_TRUE(Bar()->HasMatchingJob());
    // Four frames share each second, so a bar that wrote on every frame would give a count far
    // above 61.
    EXPECT_EQ(Bar()->CountdownWrites(), 61u) << "once per whole second, 60 down to 0";
    // The condition is never true, so the pump runs to its limit and a stop request sent late
    // would still be seen.
    Pump([] { return false; }, 100);
    EXPECT_TRUE(Sent("/match/stop").empty());
}

// The matching time is served before the room is entered. With none left at the start, the text
// has to be 0 at once and must not turn negative in the following frames.
TEST_F(MatchRoomOpItemTest, NoMatchingTimeShowsZeroFromTheStart) {
    ServeMatchingTime(0);
    Enter({{"u1"}});
    Push({{"u1"}}, "u1", true);
    EXPECT_EQ(TextOf("txt_status"), "IN_MATCHING 0");
    th().Step(30);
    EXPECT_EQ(TextOf("txt_status"), "IN_MATCHING 0");
}

// The clamp has to come before the conversion, because converting a double outside the integer's
// range is undefined in C++. So 1e12 and infinity give the largest 32-bit value, and negatives
// give 0. NaN compares false with every bound, yet has to end up as 0 too.
TEST_F(MatchRoomOpItemTest, SecondsLeftClampsThenTruncates) {
    const std::vector<std::pair<double, std::int32_t>> rows = {
        {60.0, 60}, {59.99, 59}, {0.5, 0}, {-0.5, 0}, {-3.0, 0}, {1e12, 2147483647}, {-1e12, 0},
        {std::numeric_limits<double>::infinity(), 2147483647}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [left, want] : rows) EXPECT_EQ(MatchRoomOpItem::SecondsLeft(left), want) << left;
}

// Walks both roles through idle, matching and back, comparing the whole bar each time so that a
// button left over from the previous state shows up.
TEST_F(MatchRoomOpItemTest, LooksPerRoleAndState) {
    Enter({{"u1"}, {"u2", true}});
    // On entry the status is the plain start text although u2 is ready; the team-ready text is
    // expected only after updates have been pushed.
    EXPECT_EQ(Look(), "c---sss <ID_MATCH_ROOM_CLICK_BUTTON_TO_START>") << "leader, idle";
    Push({{"u1"}, {"u2", true}}, "u1", true);
    EXPECT_EQ(Look(), "-s---oo IN_MATCHING 60") << "leader, matching";
    Push({{"u1"}, {"u2", true}}, "u1", false);
    EXPECT_EQ(Look(), "c---sss <ID_MATCH_ROOM_TEAM_READY>") << "leader, idle again";

    // The frame has to be fully closed before entering again, since the second half needs a room
    // opened with u1 as a member instead of the leader.
    fm().Close(ID);
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    Enter({{"u2"}, {"u1"}}, "u2");
    EXPECT_EQ(Look(), "--s-s-s <ID_MATCH_ROOM_CLICK_BUTTON_TO_BE_READY>") << "member, idle";
    Push({{"u2"}, {"u1", true}}, "u2");
    EXPECT_EQ(Look(), "---c--o <ID_MATCH_ROOM_WAIT_CAPTAIN_START>") << "member, ready";
    Push({{"u2"}, {"u1", true}}, "u2", true);
    // While matching, the cancel-ready button stays in place but is not clickable, so a member
    // cannot withdraw until matching ends.
    EXPECT_EQ(Look(), "---n--o IN_MATCHING 60") << "member, matching";
    Push({{"u2"}, {"u1", true}}, "u2", false);
    EXPECT_EQ(Look(), "---c--o <ID_MATCH_ROOM_WAIT_CAPTAIN_START>") << "member, ready again";
    Push({{"u2"}, {"u1"}}, "u2", false);
    EXPECT_EQ(Look(), "--s-s-s <ID_MATCH_ROOM_CLICK_BUTTON_TO_BE_READY>") << "member, idle again";
}

// The button needs every other member ready, not just one: with u2 ready and u3 not, it is
// disabled again. A leader alone has nobody to wait for and may start.
TEST_F(MatchRoomOpItemTest, LeaderMatchButtonWaitsForEveryMemberInASlot) {
    struct Row {
        std::vector<Mem> members;
        char button;
        const char* status;
        const char* log;
    };
    const std::vector<Row> rows = {
        {{{"u1"}}, 'c', "<ID_MATCH_ROOM_CLICK_BUTTON_TO_START>", "button match enable"},
        {{{"u1"}, {"u2"}}, 'n', "<ID_MATCH_ROOM_TEAM_NOT_READY>", "button match disable"},
        {{{"u1"}, {"u2", true}}, 'c', "<ID_MATCH_ROOM_TEAM_READY>", "button match enable"},
        {{{"u1"}, {"u2", true}, {"u3"}}, 'n', "<ID_MATCH_ROOM_TEAM_NOT_READY>", "button match disable"},
        {{{"u1"}, {"u2", true}, {"u3", true}}, 'c', "<ID_MATCH_ROOM_TEAM_READY>", "button match enable"},
    };
    Enter({{"u1"}});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.members.size());
        // Rows share the same log lines, so each one counts from here. The two pushes below log
        // once each, which makes the expected rise exactly 2.
        const int before = CountLines(r.log);
        Push(r.members);
        Push(r.members);  // a newcomer's ready mark follows on the next update
        EXPECT_EQ(Btn3("bottom_container/btn_match"), r.button);
        EXPECT_EQ(TextOf("txt_status"), r.status);
        EXPECT_EQ(CountLines(r.log), before + 2);
    }
}

// Calls each action in the role it is not meant for. The call has to end in one log line, with the
// look taken beforehand unchanged, so a rejected action leaves no half-switched buttons.
TEST_F(MatchRoomOpItemTest, WrongRoleLogsAndKeepsTheLook) {
    Enter({{"u2"}, {"u1"}}, "u2");
    const std::string look = Look();
    Bar()->StartMatch();
    Bar()->CancelMatch();
    EXPECT_EQ(CountLines("non-room-leader can not start match"), 1);
    EXPECT_EQ(CountLines("non-room-leader can not cancel match"), 1);
    EXPECT_EQ(Look(), look);
    EXPECT_FALSE(Bar()->Matching());
    // No cancel-ready button shown: a message, and the ready look all the same.
    Bar()->CancelReady();
    EXPECT_EQ(CountLines("cancel ready but not in ready state"), 1);
    EXPECT_EQ(Look(), look);

    fm().Close(ID);
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    Enter({{"u1"}});
    // The same check from the other side: a leader calls the three actions that belong to members.
    const std::string leader = Look();
    Bar()->StartReady();
    Bar()->MemberStartMatch();
    Bar()->MemberCancelMatch();
    for (const char* l : {"room-leader can not start ready", "room leader can not member start match",
                          "room leader can not member cancel match"})
        EXPECT_EQ(CountLines(l), 1) << l;
    EXPECT_EQ(Look(), leader);
}

// Stepping back from car 0 of 3 gives car 2, and stepping on from car 2 gives car 0. With a single
// car both arrows land on car 0 again, and the change is still posted and the model still updated.
TEST_F(MatchRoomOpItemTest, CarArrowsWrapAndPostTheChosenCar) {
    struct Row {
        int cars, cur;
        bool next;
        int want;
    };
    const std::vector<Row> rows = {{3, 0, false, 2}, {3, 2, true, 0}, {3, 1, true, 2},
                                   {3, 1, false, 0}, {1, 0, false, 0}, {1, 0, true, 0}};
    // The garage and the recording map are put in place before the room is entered; the test keeps
    // plain pointers to both the garage and the call list.
    auto* garage = gm().AddModel(std::make_unique<CarsGarage>(3));
    std::vector<std::string> calls;
    gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&calls));
    // The server knows the player's group, so it takes the changes.
    world->SetDefaultUser("u1");
    world->AddGroup("u1", "rank");
    Enter({{"u1"}});
    // Drops whatever entering the room recorded, so that only the clicks are judged.
    calls.clear();
    std::size_t posted = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.cars) + " cars, at " + std::to_string(r.cur));
        garage->cars.resize(static_cast<std::size_t>(r.cars));
        garage->cur = r.cur;
        calls.clear();
        Click(r.next ? "center_container/btn_next_car" : "center_container/btn_pre_car");
        EXPECT_EQ(garage->cur, r.want);
        // Waits for the request to be seen and for the waiting answers to be dispatched, so one
        // row's answer cannot spill into the next.
        ASSERT_TRUE(Pump([&] { return Sent("/match/changecar").size() == posted + 1 && router->PendingCount() == 0; }));
        ++posted;
        proto::MatchGroupUpdateRequest body;
        ASSERT_TRUE(body.ParseFromString(Sent("/match/changecar").back().body));
        EXPECT_EQ(body.carid(), "c" + std::to_string(r.want));
        // The showroom update follows the answer rather than the click, so it gets its own wait.
        // For car 2 the recorded call is "UpdateCarModel:p2,s2,avatar_1,,0".
        ASSERT_TRUE(Pump([&] { return !calls.empty(); }));
        const std::string w = std::to_string(r.want);
        EXPECT_EQ(calls, (std::vector<std::string>{"UpdateCarModel:p" + w + ",s" + w + ",avatar_1,,0"}));
    }
    // Refused: a toast, and the garage keeps the new choice.
    world->FailPath("/match/changecar", 1401);
    // The last row left a single car, where the next arrow would end at 0 again and prove nothing;
    // with three cars the choice visibly moves to 1.
    garage->cars.resize(3);
    garage->cur = 0;
    calls.clear();
    const std::size_t toasts = hooks.toast.shown.size();
    Click("center_container/btn_next_car");
    ASSERT_TRUE(Pump([&] { return Sent("/match/changecar").size() == posted + 1 && router->PendingCount() == 0; }));
    ASSERT_TRUE(Pump([&] { return hooks.toast.shown.size() > toasts; }));
    EXPECT_EQ(garage->cur, 1);
    // A refused change must not reach the showroom, even though the local choice has moved.
    EXPECT_TRUE(calls.empty());
}

// With an empty garage there is no index to wrap around, so each click has to stop at the log
// line, before any selection or request.
TEST_F(MatchRoomOpItemTest, NoCurrentCarSelectsAndPostsNothing) {
    auto* garage = gm().AddModel(std::make_unique<CarsGarage>(0));
    Enter({{"u1"}});
    Click("center_container/btn_next_car");
    Click("center_container/btn_pre_car");
    EXPECT_EQ(CountLines("no current car"), 2);
    EXPECT_TRUE(garage->selected.empty());
    Pump([] { return false; }, 100);
    EXPECT_TRUE(Sent("/match/changecar").empty());
}

TEST_F(MatchRoomOpItemTest, FriendCountShowsOnlineOverAll) {
    struct Row {
        const char* name;
        std::string payload;
        std::int32_t fail;
        const char* want;
    };
    // The failed row carries the same five friends as the first, so 0/0 there shows that the body
    // of a failed answer is not counted.
    const std::vector<Row> rows = {{"two of five", Friends(2, 3), 0, "2/5"},
                                   {"empty", Friends(0, 0), 0, "0/0"},
                                   {"failed", Friends(2, 3), 1401, "0/0"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The answer and its failure code are set before entering, because the room asks for the
        // friend list as it opens. Closing the previous room makes each row ask exactly once more.
        world->SetFriendList(r.payload);
        world->FailPath("/friend/list", r.fail);
        const std::size_t asked = world->Requests("/friend/list").size();
        if (fm().GetFrame(ID) != nullptr) {
            fm().Close(ID);
            ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
        }
        Enter({{"u1"}});
        // The router counts answers waiting for dispatch, not requests in flight: the server seeing the
        // request does not mean its answer was handled, so wait for the text as well.
        const bool answered = Pump([&] {
            return world->Requests("/friend/list").size() == asked + 1 && router->PendingCount() == 0 &&
                   TextOf("btn_friend_container/btn_friend/IconText/txt_count") == r.want;
        });
        // A timeout does not end the test here, so the next check can still report which text was
        // shown instead.
        EXPECT_TRUE(answered);
        EXPECT_EQ(TextOf("btn_friend_container/btn_friend/IconText/txt_count"), r.want);
        EXPECT_TRUE(Shown("btn_friend_container/btn_friend/IconText/txt_status"));
    }
}

// A leader with no other member leaves nobody behind, so the click has to post the leave request
// without asking.
TEST_F(MatchRoomOpItemTest, BackLeavesAtOnceForALeaderAlone) {
    OpenHome();
    Enter({{"u1"}});
    Click("back_button");
    ASSERT_TRUE(Pump([&] { return Sent("/match/leave").size() == 1; }));
    // Gives a dialog a few frames to open, so that finding none means something.
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(CommonDialogLogic::RES_ID), nullptr) << "no dialog";
}

TEST_F(MatchRoomOpItemTest, BackAsksFirstWithAMemberPresentOrAsAMember) {
    struct Row {
        const char* name;
        std::vector<Mem> members;
        std::string leader;
    };
    const Row rows[] = {{"leader with a member", {{"u1"}, {"u2"}}, "u1"}, {"member", {{"u2"}, {"u1"}}, "u2"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Enter(row.members, row.leader);
        // Leave requests from the earlier row stay in the record, hence the count relative to this
        // point.
        const std::size_t leaves = Sent("/match/leave").size();
        Click("back_button");
        auto d = Dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Title, "<ID_MATCH_ROOM_QUIT_DIALOG_TITLE>");
        EXPECT_EQ(d->Content, "<ID_MATCH_ROOM_QUIT_DIALOG_CONTENT>");
        EXPECT_EQ(d->CancelButtonData->ButtonText, "<ID_COMMON_CANCEL>");
        EXPECT_EQ(d->ConfirmButtonData->ButtonText, "<ID_COMMON_OK>");
        Pump([] { return false; }, 50);
        EXPECT_EQ(Sent("/match/leave").size(), leaves) << "nothing before OK";
        // OK, as the dialog runs it once it is closed.
        d->ConfirmButtonData->ButtonCallback();
        ASSERT_TRUE(Pump([&] { return Sent("/match/leave").size() == leaves + 1 && router->PendingCount() == 0; }));
        CloseDialog();
        fm().Close(ID);
        ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    }
}

// The icon is tied to the event at the end of the friend button's fade, not to the start of
// matching. It is therefore still hidden right after the update and appears within the next
// frames.
TEST_F(MatchRoomOpItemTest, SearchingIconAfterTheFriendButtonFadedOutUnlessLeaving) {
    Enter({{"u1"}});
    Push({{"u1"}}, "u1", true);
    EXPECT_FALSE(Shown("icon_searching"));
    th().Step(10);
    EXPECT_TRUE(Shown("icon_searching")) << "the friend button's fade-out raised its event";
    Logic()->BackHome();
    EXPECT_FALSE(Shown("icon_searching"));
    // Raises the fade-out event again after leaving has begun; a late event must not bring the
    // icon back.
    EmitHook(Hook::FRIEND_OUT);
    EXPECT_FALSE(Shown("icon_searching"));

    fm().Close(ID);
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(ID)); }, 60));
    Enter({{"u2"}, {"u1", true}}, "u2");
    Push({{"u2"}, {"u1", true}}, "u2", true);
    th().Step(10);
    EXPECT_FALSE(Shown("icon_searching")) << "a member has no friend button to fade out";
}

// The callback that enters the battle is held back until the bottom bar has faded out, and it runs
// once. Until then the success text stays up, which is possible only if the countdown has stopped
// writing.
TEST_F(MatchRoomOpItemTest, EnteringBattleWhileMatchingShowsSuccessUntilTheBottomFadedOut) {
    Enter({{"u1"}});
    // Short frames of 0.02 s keep the fade running over several steps, so the state halfway
    // through can be checked.
    th().SetFrameDelta(0.02);
    Push({{"u1"}}, "u1", true);
    th().Step(2);
    int runs = 0;
    Ctl().EnterBattle([&] { ++runs; });
    EXPECT_FALSE(Bar()->Matching());
    EXPECT_EQ(TextOf("txt_status"), "<ID_MATCH_ROOM_MATCH_SUCCESS>");
    th().Step(2);
    EXPECT_EQ(TextOf("txt_status"), "<ID_MATCH_ROOM_MATCH_SUCCESS>") << "the countdown no longer writes";
    EXPECT_TRUE(Shown("txt_status"));
    EXPECT_EQ(runs, 0);
    th().Step(10);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(Shown("txt_status"));
}

// Destroy has to undo everything that could call back into the bar: the timer job, the two
// animation listeners and the button handlers.
TEST_F(MatchRoomOpItemTest, DestroyCancelsTheTimerAndLeavesNoListener) {
    Enter({{"u1"}});
    Push({{"u1"}}, "u1", true);
    ASSERT_TRUE(Bar()->HasMatchingJob());
    const std::string text = TextOf("txt_status");
    Bar()->Destroy();
    EXPECT_FALSE(Bar()->HasMatchingJob());
    // The dispatcher is a shared instance that outlives the room, so a listener left behind would
    // be called for a bar that is gone.
    auto& d = orn::AnimationEventDispatcher::Instance();
    EXPECT_EQ(d.ListenerCount(Hook::BOTTOM_OUT), 0u);
    EXPECT_EQ(d.ListenerCount(Hook::FRIEND_OUT), 0u);
    // Three seconds would have moved the countdown several times, so an unchanged text proves that
    // the timer no longer runs.
    th().StepFor(3.0);
    EXPECT_EQ(TextOf("txt_status"), text);
    // The buttons answer no more.
    Click("bottom_container/btn_cancel_match");
    Pump([] { return false; }, 100);
    EXPECT_TRUE(Sent("/match/stop").empty());
}

} // namespace
} // namespace skarn::test
