// The invitation dialog on the shipped layout: routing of ROOM_INVITE, the wall-clock countdown, the
// answers and the queue moving on after each dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "game/rooms/ui/InviteRoomDialogueFrameLogic.h"
#include "game/ui/UiFind.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/time/Clock.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/framework/core/support/FakeAssetSource.h"
#include "tests/game/rooms/PointerTap.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

using Dialog = InviteRoomDialogueFrameLogic;

// Drives the invitation dialog from the controller's queue to the player's answer. SetUp loads the
// dialog hidden; Invite hands an InviteInfo to the controller, which passes it on once the dialog
// is free, and closing the dialog lets the next one through. The tests step frames until the
// dialog is Ready before they click a button or read its label, and move the countdown by jumping
// the wall clock. The second fixture starts without a dialog, to follow invitations that have to
// wait for one.
class InviteRoomDialogueTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl();
        Garage();
        bool loaded = false;
        // Loading finishes on a later frame through the callback, so the fixture steps, up to its
        // limit of 60, until the flag is set. The frame must not show itself then: only an
        // invitation brings it to Ready.
        fm().Load(Dialog::MakeFrameInfo(), [&] { loaded = true; });
        ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
        ASSERT_NE(StateOf(Dialog::ID), FS::Ready) << "loaded hidden";
    }
    // Null while the frame is not loaded, so callers need a loaded dialog.
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(Dialog::ID);
        return f ? f->Root() : nullptr;
    }
    // Gives null both when the frame is missing and when its logic is of another type.
    Dialog* Logic() {
        orn::GUIFrame* f = fm().GetFrame(Dialog::ID);
        return f ? dynamic_cast<Dialog*>(f->Logic()) : nullptr;
    }
    // The label carries the countdown as well, as in "<ID_MATCH_ROOM_INVITE_REJECT>(5)".
    std::string DenyLabel() { return ui::FindComp<eng::Text>(Root(), "con_btns/btn_deny/IconText/Text")->text(); }
    void Invite(const std::string& rid, const std::string& type, const std::string& who = "Ann") {
        InviteInfo i;
        i.RoomID = rid;
        i.MatchType = type;
        i.PlayerName = who;
        Ctl().AddInvite(i);
    }
    void Click(const char* path) { ui::FindComp<eng::Button>(Root(), path)->onClick.Invoke(); }
    // Moves the wall clock only and runs no frame, so the dialog notices the jump at the next
    // Step. A negative count sets the clock back. The widening comes first so that the product is
    // computed in 64 bits.
    void Seconds(int s) { th().clock().JumpWall(static_cast<std::int64_t>(s) * eng::TICKS_PER_SECOND); }
    eng::PointerSim pointer;
    // This is a wait, not a plain query: it steps frames, up to its limit of 120, until the
    // out-transition has ended in Hide or Closed, and returns whether it got there.
    bool Closed() { return th().StepUntil([&] { return StateOf(Dialog::ID) == FS::Hide || StateOf(Dialog::ID) == FS::Closed; }, 120); }
};

TEST_F(InviteRoomDialogueTest, InNoTableTheDialogOpensAndInATableTheInviteIsDropped) {
    Invite("r1", "room", "Ann");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    ASSERT_TRUE(Logic()->CurInvite().has_value());
    EXPECT_EQ(Logic()->CurInvite()->RoomID, "r1");
    EXPECT_EQ(ui::FindComp<eng::Text>(Root(), "txt_invite")->text(), "<ID_MATCH_ROOM_INVITE_FORMAT>");
    // HandleInvite answers false as long as the dialog holds an invitation, so a second one cannot
    // replace it.
    EXPECT_FALSE(Ctl().HandleInvite());
    Click("con_btns/btn_deny");
    ASSERT_TRUE(Closed());
    th().Step();
    EXPECT_TRUE(Ctl().HandleInvite()) << "released after the out-transition";

    // The match type, the group and the current table id together put the player in table g1. From
    // here on, invitations are dropped instead of queued.
    model->SetMatchType("rank");
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    model->SetCurrentTID("g1");
    Invite("g2", "rank");
    Invite("g3", "rank");
    th().Step(5);
    EXPECT_NE(StateOf(Dialog::ID), FS::Ready);
    // One line for each of the two invitations. Nothing stays pending, and HandleInvite still
    // answers true, so a dropped invitation does not block the queue.
    EXPECT_EQ(CountLines("In game mode rank, room ID g1, will not show invite frame."), 2);
    EXPECT_EQ(Ctl().PendingInviteCount(), 0u);
    EXPECT_TRUE(Ctl().HandleInvite());
}

TEST_F(InviteRoomDialogueTest, AnEventWithoutInviteInfoIsDroppedWithAWarning) {
    Ctl();
    // The event goes straight onto the bus with a string as its payload, past the controller's
    // queue, so the receiver itself has to check the type.
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_INVITE), std::string("junk")));
    th().Step(5);
    EXPECT_NE(StateOf(Dialog::ID), FS::Ready);
    EXPECT_EQ(CountLines("invite event without invite info"), 1);
}

TEST_F(InviteRoomDialogueTest, CountdownDeniesOnceOnTheWallClock) {
    Invite("r1", "room");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    th().Step();
    EXPECT_EQ(DenyLabel(), "<ID_MATCH_ROOM_INVITE_REJECT>(5)");
    Seconds(1);
    th().Step();
    EXPECT_EQ(DenyLabel(), "<ID_MATCH_ROOM_INVITE_REJECT>(4)");
    // Four of the five seconds are gone now, so one is left and the dialog must still be open.
    Seconds(3);
    th().Step();
    EXPECT_EQ(StateOf(Dialog::ID), FS::Ready);
    Seconds(1);
    th().Step();
    // The dialog leaves Ready in the very step that sees the fifth second pass.
    EXPECT_NE(StateOf(Dialog::ID), FS::Ready);
    ASSERT_TRUE(Closed());
    // Runs to its limit so that a request sent by the denial would have arrived before the check.
    Pump([] { return false; }, 100);
    EXPECT_TRUE(world->Requests("/room/accept").empty()) << "deny sends nothing";
}

TEST_F(InviteRoomDialogueTest, APauseLongerThanTheCountdownDeniesOnTheFirstFrameAfter) {
    Invite("r1", "room");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    th().Step();
    th().SetPaused(true);
    // The wall clock moves on during the pause although no frame runs. The countdown is measured
    // against that clock, so the first frame afterwards finds ten seconds gone, more than the five
    // allowed.
    Seconds(10);
    th().Step(3);
    EXPECT_EQ(StateOf(Dialog::ID), FS::Ready) << "no frame runs while paused";
    th().SetPaused(false);
    th().Step();
    EXPECT_NE(StateOf(Dialog::ID), FS::Ready);
    EXPECT_TRUE(Closed());
}

TEST_F(InviteRoomDialogueTest, AClockSetBackCannotHoldTheDialogOpen) {
    Invite("r1", "room");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    // With the clock an hour back, a plain difference to the old end time would leave 3605
    // seconds. The label has to read 5 instead, and five seconds on the new clock must then close
    // the dialog.
    Seconds(-3600);
    th().Step();
    EXPECT_EQ(DenyLabel(), "<ID_MATCH_ROOM_INVITE_REJECT>(5)");
    Seconds(5);
    th().Step();
    EXPECT_TRUE(Closed());
}

TEST_F(InviteRoomDialogueTest, AcceptSendsByMatchTypeAndAlwaysCloses) {
    struct Row {
        const char* type;
        const char* path;
        std::string body;
    };
    // A room invitation is accepted with the room id alone, the two match types with the group id
    // and the player's car. A type outside these three sends nothing, but the dialog closes all
    // the same.
    const std::vector<Row> rows = {
        {"room", "/room/accept", R"(RoomID: "t1")"},
        {"rank", "/match/accept", R"(Gid: "t1" TankId: "car_7")"},
        {"quick", "/match/accept", R"(Gid: "t1" TankId: "car_7")"},
        {"none", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        // "rank" and "quick" share a path, so the second of them has to wait for one request more
        // than the first left behind. A check for any request at all would pass too early.
        const std::size_t had = *r.path ? Sent(r.path).size() : 0;
        // For the type without a path the total over all paths must stay the same, not just the
        // count of one path.
        const std::size_t all = world->Requests().size();
        Invite("t1", r.type);
        ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
        Click("con_btns/btn_accept");
        ASSERT_TRUE(Closed());
        if (!*r.path) {
            Pump([] { return false; }, 200);
            EXPECT_EQ(world->Requests().size(), all);
            continue;
        }
        ASSERT_TRUE(Pump([&] { return Sent(r.path).size() > had; }));
        const std::string body = Sent(r.path).back().body;
        if (std::string(r.path) == "/room/accept") {
            proto::RoomAcceptFriendRequest m;
            ASSERT_TRUE(m.ParseFromString(body));
            EXPECT_EQ(m.ShortDebugString(), r.body);
        } else {
            proto::MatchAcceptFriendRequest m;
            ASSERT_TRUE(m.ParseFromString(body));
            EXPECT_EQ(m.ShortDebugString(), r.body);
        }
        // Accepting can leave the player in a table, where the next case's invitation would be
        // dropped. Clearing the table id and the current table keeps the cases apart.
        model->SetCurrentTID("");
        model->ClearCurrent();
        Pump([] { return false; }, 100);
    }
}

TEST_F(InviteRoomDialogueTest, TwoInvitationsShowOneAfterTheOther) {
    Invite("r1", "room", "Ann");
    Invite("r2", "room", "Bob");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    EXPECT_EQ(Logic()->CurInvite()->RoomID, "r1");
    // The pending count covers only invitations still waiting; the one on screen is no longer part
    // of it.
    EXPECT_EQ(Ctl().PendingInviteCount(), 1u);
    Click("con_btns/btn_deny");
    // Waits for the content and not for the frame's state, because the dialog may still be Ready
    // with r1 just after the click.
    ASSERT_TRUE(th().StepUntil([&] { return Logic()->CurInvite()->RoomID == "r2"; }, 120));
    EXPECT_EQ(Ctl().PendingInviteCount(), 0u);
    EXPECT_TRUE(StepTo(Dialog::ID, FS::Ready));
}

TEST_F(InviteRoomDialogueTest, TheDescriptorPutsTheDialogOnTheGlobalLayer) {
    const orn::GUIFrameInfoPtr info = Dialog::MakeFrameInfo();
    EXPECT_EQ(info->ID, "ui_invite_room_dialogue");
    EXPECT_EQ(info->Layer, fm().GetGUIFrameLayer("ui_global"));
    EXPECT_FALSE(info->Persistent);
    // The descriptor already carries its logic object, so the type can be checked without loading
    // the frame.
    EXPECT_NE(dynamic_cast<Dialog*>(info->Logic.get()), nullptr);
    EXPECT_NE(info->Logic, Dialog::MakeFrameInfo()->Logic) << "a new logic each time";
}

// The shipped sound table's invitation cue, on the global player: once per invitation shown, the earlier
// one left playing, and never for an invitation dropped in a table.
TEST_F(InviteRoomDialogueTest, AShownInvitationPlaysItsSoundAdditively) {
    const std::string clip = "afx_ui_battle_invitation.ogg";
    orn::testing::FakeAssetSource audio;
    audio.AddClip(clip, 60.0f);
    // The player holds the fake's clip: it goes before the fake, also when an assertion ends the test.
    struct DropPlayer {
        // Locals are destroyed in reverse order, so this object, declared after the fake source,
        // runs first.
        ~DropPlayer() {
            orn::GameMgr& g = orn::App::GameMgr();
            // The player is held by the sound manager under its own key, so it is removed there as
            // a second step after the service.
            g.RemoveService(orn::GlobalSoundService::ID_NAME);
            g.SoundMgr().RemoveSoundPlayer(orn::GlobalSoundService::PLAYER_KEY);
        }
    } dropPlayer;
    ASSERT_NE(gm().AddService(std::make_unique<orn::GlobalSoundService>()), nullptr);
    orn::SingleSoundPlayer* player = orn::GlobalSoundService::Player();
    ASSERT_NE(player, nullptr);
    // The fixture's resources hold no audio: the clip comes from the fake source.
    player->SetAssetSource(&audio);
    player->Register(clip, nullptr);
    // The clip becomes available only after some frames, and it has to be there before the first
    // invitation plays it.
    ASSERT_TRUE(th().StepUntil([&] { return player->GetClip(clip) != nullptr; }, 10));
    // Starts the record afresh, so the counts below cover only what the invitations play.
    eng::AudioRecorder::Clear();

    Invite("r1", "room");
    Invite("r2", "room");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    // Two invitations were added but one is shown, so there is one sound: it belongs to the
    // showing and not to the queueing.
    EXPECT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size(), 1u);
    Click("con_btns/btn_deny");
    ASSERT_TRUE(th().StepUntil([&] { return Logic()->CurInvite()->RoomID == "r2"; }, 120));
    EXPECT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size(), 2u);
    EXPECT_TRUE(eng::AudioRecorder::Find(eng::AudioCall::Stop, clip).empty()) << "the first keeps playing";
    EXPECT_TRUE(player->IsPlaying(clip));
    Click("con_btns/btn_deny");
    ASSERT_TRUE(Closed());

    // Puts the player in room r9. The invitation that follows is dropped, so the count of played
    // sounds has to stay at two.
    model->SetMatchType("room");
    model->UpdateTableByRoomInfo(Room("r9", {{"u1", 0}}));
    model->SetCurrentTID("r9");
    Invite("r3", "room");
    th().Step(5);
    EXPECT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size(), 2u);
}

TEST_F(InviteRoomDialogueTest, PointerPressesAcceptAndDeny) {
    Invite("r1", "room");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    // Presses the button with the simulated pointer instead of invoking onClick, so the button
    // must really be reachable on the screen.
    Tap(pointer, Root(), "con_btns/btn_accept");
    ASSERT_TRUE(Pump([&] { return !Sent("/room/accept").empty(); }));
    ASSERT_TRUE(Closed());
    // Leaves the table that accepting may have entered; otherwise r2 would be dropped and never
    // shown.
    model->SetCurrentTID("");
    model->ClearCurrent();
    th().Step(2);

    Invite("r2", "room");
    ASSERT_TRUE(StepTo(Dialog::ID, FS::Ready));
    Tap(pointer, Root(), "con_btns/btn_deny");
    ASSERT_TRUE(Closed());
    Pump([] { return false; }, 200);
    // The one request is the acceptance of r1 from above.
    EXPECT_EQ(Sent("/room/accept").size(), 1u) << "deny sends nothing";
}

// The queue without a dialog listening: before the home view loads one, while it is gone (a battle, a
// loading screen), and when one goes away holding an invitation. Each later invitation is shown.
class InviteQueueTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl();
        Garage();
        // The journal would count as a receiver (it does not unregister itself).
        for (auto n : EventLog::NAMES)
            gm().EventMgr().UnRegisterHandler(n, orn::EventMgr::EventHandler(events.get(), &EventLog::On));
        // The handlers were registered with this object's address, so they must be taken off while
        // it still exists.
        events.reset();
    }
    void Invite(const std::string& rid) {
        InviteInfo i;
        i.RoomID = rid;
        i.MatchType = "room";
        i.PlayerName = "Ann";
        Ctl().AddInvite(i);
    }
    // Called by the tests and not by SetUp, because the moment at which a dialog appears is what
    // they vary.
    void LoadDialog() {
        bool loaded = false;
        fm().Load(Dialog::MakeFrameInfo(), [&] { loaded = true; });
        ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
    }
    Dialog* Logic() {
        orn::GUIFrame* f = fm().GetFrame(Dialog::ID);
        return f ? dynamic_cast<Dialog*>(f->Logic()) : nullptr;
    }
    // The room of the invitation the dialog shows, once it is Ready.
    std::string Shown() {
        // Steps frames until the dialog is Ready. The two bracketed results tell a dialog that
        // never opened from one that opened without an invitation.
        if (!StepTo(Dialog::ID, FS::Ready)) return "<not shown>";
        return Logic()->CurInvite() ? Logic()->CurInvite()->RoomID : "<none>";
    }
    // Clicks deny and waits for the dialog to go. The two extra steps give the controller time to
    // release the queue and offer the next invitation.
    void Deny() {
        ui::FindComp<eng::Button>(fm().GetFrame(Dialog::ID)->Root(), "con_btns/btn_deny")->onClick.Invoke();
        th().StepUntil([&] { return StateOf(Dialog::ID) == FS::Hide || StateOf(Dialog::ID) == FS::Closed; }, 120);
        th().Step(2);
    }
};

TEST_F(InviteQueueTest, InvitationsBeforeAnyDialogWaitForOne) {
    Invite("r1");
    Invite("r2");
    th().Step(3);
    EXPECT_EQ(Ctl().PendingInviteCount(), 2u);
    // Waiting invitations do not count as one being handled, so the controller remains ready to
    // hand the first out.
    EXPECT_TRUE(Ctl().HandleInvite());
    // A lower bound, since the same invitation may be logged again each time it is tried without a
    // receiver.
    EXPECT_GE(CountLines("invitation kept until a receiver listens:"), 2);
    LoadDialog();
    // Loading the dialog is enough to bring up the first waiting invitation; no new one has to
    // arrive to push it. The order of arrival is kept.
    EXPECT_EQ(Shown(), "r1");
    Deny();
    EXPECT_EQ(Shown(), "r2");
    Deny();
    EXPECT_TRUE(Ctl().HandleInvite());
    EXPECT_EQ(Ctl().PendingInviteCount(), 0u);
}

TEST_F(InviteQueueTest, ADialogDestroyedHoldingOneGivesTheQueueBack) {
    LoadDialog();
    Invite("r1");
    EXPECT_EQ(Shown(), "r1");
    EXPECT_FALSE(Ctl().HandleInvite());
    // The home view goes (a battle starts) with the dialog open.
    fm().Destroy(Dialog::ID);
    // The frame is gone only some frames after Destroy, so the test waits until it can no longer
    // be found.
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(Dialog::ID) == nullptr; }, 120));
    // The controller is free again although nobody answered r1. That invitation is not put back:
    // below, only r2 is pending and r2 is what the next dialog shows.
    EXPECT_TRUE(Ctl().HandleInvite());
    Invite("r2"); // in battle: kept
    th().Step(3);
    EXPECT_EQ(Ctl().PendingInviteCount(), 1u);
    LoadDialog(); // home again
    EXPECT_EQ(Shown(), "r2");
}

} // namespace
} // namespace skarn::test
