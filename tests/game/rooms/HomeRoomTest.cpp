// The home room screen and its seats on the shipped layout: seat creation, title, the bottom bar per state
// and role, the state from table updates, the buttons' requests and the way home.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/scene/Map.h"
#include "game/rooms/ui/HomeRoomFrameLogic.h"
#include "game/rooms/ui/HomeRoomItem.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/rooms/RoomsTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"

namespace skarn::test {
namespace {

using State = HomeRoomFrameLogic::RoomState;

// One row of a table for SetTable. loc runs from 0 to 5, with 0 to 2 on team A and 3 to 5 on team
// B. The defaults make {"u1", 0} a human who is not ready. ai reaches room tables only, as the
// group branch does not pass it on.
struct Seat {
    std::string uid;
    int loc;
    bool ready = false;
    bool ai = false;
};

// Takes the place of the home map, notes each request as text and holds the camera callback
// without running it, so the test decides when the camera arrives.
class RecordingShowroom : public orn::Map, public IShowroom {
public:
    std::string ID() const override { return "HomeMap"; }
    void EnableCarModel(bool show, bool birth, bool force) override {
        // std::to_string turns a bool into 0 or 1, so three false flags are recorded as
        // "EnableCarModel:000".
        calls.push_back("EnableCarModel:" + std::to_string(show) + std::to_string(birth) + std::to_string(force));
    }
    void ChangeCameraFocusPos(CamFocusPos pos, bool instant, std::function<void()> cb) override {
        calls.push_back("Focus:" + std::to_string(static_cast<int>(pos)) + ":" + std::to_string(instant));
        // Only the latest callback is held; a second focus request would replace the first one.
        pending = std::move(cb);
    }
    std::vector<std::string> calls;
    std::function<void()> pending;
};

class HomeRoomTest : public RoomsTest {
protected:
    HomeRoomTest() {
        model->InitMetadata();
        Ctl();
    }
    HomeRoomFrameLogic* Logic() { return View().HomeRoomLogic(); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID);
        return f ? f->Root() : nullptr;
    }
    void Enter(const std::string& type) {
        model->SetMatchType(type);
        OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    }
    // Makes `seats` the current table of `type` ("room" or a group) led by `leader`.
    void SetTable(const std::string& type, const std::vector<Seat>& seats, const std::string& leader = "u1",
                  bool matching = false, bool readyToStart = false) {
        // The own player is u1 in these tests, so the default leader makes the own player the
        // leader, and passing "u2" makes them a plain member.
        model->SetMatchType(type);
        if (type == "room") {
            proto::RoomInfo r;
            r.set_rid("r1");
            r.set_leader(leader);
            for (const Seat& s : seats) {
                auto* m = r.add_members();
                m->set_memid(s.uid);
                m->set_loc(s.loc);
                m->set_ready(s.ready);
                m->set_ai(s.ai);
                m->set_nickname("n_" + s.uid);
            }
            model->UpdateTableByRoomInfo(r);
            // The table goes into the model first, so the id names a known table when it becomes
            // current. The id is fixed, so a second room replaces the first one under the same id.
            model->SetCurrentTID("r1");
        } else {
            proto::MatchGroup g;
            g.set_gid("g1");
            g.set_leader(leader);
            for (const Seat& s : seats) {
                auto* m = g.add_members();
                m->set_memid(s.uid);
                m->set_loc(s.loc);
                m->set_ready(s.ready);
                m->set_nickname("n_" + s.uid);
            }
            model->UpdateTableByMatchGroupInfo(g);
            model->SetCurrentTID("g1");
        }
        // The two flags are written straight onto the current table after the update. The screen
        // takes its state from them only at the next ROOM_INFO_UPDATED, so tests call Updated()
        // after this.
        if (auto info = Current()) {
            info->IsMatching = matching;
            info->ReadyToStart = readyToStart;
        }
    }
    // Handlers run inside EmitEvent, which is why the tests can check the screen right after this
    // call without stepping frames.
    void Updated() { gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_INFO_UPDATED))); }
    // A missing object counts as hidden, so a false answer does not prove that the path exists.
    // Only the object's own active flag is read, not that of its parents.
    bool Shown(eng::SceneObject* root, const char* path) {
        eng::SceneObject* o = ui::FindObj(root, path);
        return o != nullptr && o->activeSelf();
    }
    bool Shown(const char* path) { return Shown(Root(), path); }
    // A missing text gives "?", which keeps it apart from a text that is there but empty.
    std::string TextOf(const char* path) {
        auto* t = ui::FindComp<eng::Text>(Root(), path);
        return t ? t->text() : "?";
    }
    // "RCSML": ready, cancel ready, start, cancel match, leave; '-' when hidden.
    std::string Bar() {
        std::string s;
        const char* names[] = {"btn_ready", "btn_cancel_ready", "btn_start", "btn_cancel_match"};
        const char letters[] = {'R', 'C', 'S', 'M'};
        // names and letters are matched by index, so they must change together. A leader's idle
        // bar, with start and leave showing, reads "--S-L".
        for (int i = 0; i < 4; ++i)
            s += Shown((std::string("bottom_container/") + names[i]).c_str()) ? letters[i] : '-';
        // The leave button sits in the top container, so it cannot share the loop's path prefix.
        s += Shown("top_container/btn_leave") ? 'L' : '-';
        return s;
    }
    void Click(const char* path) {
        auto* b = ui::FindComp<eng::Button>(Root(), path);
        // A failed ASSERT here returns from Click only; the calling test is marked as failed but
        // runs on.
        ASSERT_NE(b, nullptr) << path;
        b->onClick.Invoke();
    }
    // loc must be 0 to 5. The team list is chosen by loc < 3 and the place in it is loc % 3, so
    // loc 4 gives the second seat of ItemsB().
    HomeRoomItem& SeatAt(int loc) {
        auto& list = loc < 3 ? Logic()->ItemsA() : Logic()->ItemsB();
        return *list.at(static_cast<std::size_t>(loc % 3));
    }
};

// Checks the seats through both the logic's lists and the scene tree, then closes and reopens the
// screen to show that the same seats are used again.
TEST_F(HomeRoomTest, FirstEntryCreatesSixSeatsAndReentryNone) {
    Enter("room");
    ASSERT_NE(Logic(), nullptr);
    EXPECT_EQ(Logic()->State(), State::Idle);
    EXPECT_EQ(CountLines("no showroom map"), 1) << "without a home map the screen shows at once";
    ASSERT_EQ(Logic()->ItemsA().size(), 3u);
    ASSERT_EQ(Logic()->ItemsB().size(), 3u);
    eng::SceneObject* a = ui::FindObj(Root(), "con_items_a");
    eng::SceneObject* b = ui::FindObj(Root(), "con_items_b");
    for (int loc = 0; loc < 6; ++loc) {
        HomeRoomItem& s = SeatAt(loc);
        EXPECT_EQ(s.Location, loc);
        EXPECT_EQ(s.Root()->transform()->parent()->sceneObject(), loc < 3 ? a : b);
        EXPECT_TRUE(s.Root()->activeSelf());
    }
    EXPECT_FALSE(Shown("seat_template_a"));
    fm().Close(RoomView::HOME_ROOM_FRAME_ID);
    // Closing takes some frames. Without this wait the next open could meet a frame that is still
    // open, and would not test a second entry.
    ASSERT_TRUE(th().StepUntil([&] { return !IsFrameOpened(fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID)); }, 60));
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    EXPECT_EQ(Logic()->ItemsA().size(), 3u);
    EXPECT_EQ(Logic()->ItemsB().size(), 3u);
    // The lists alone would not reveal extra seat objects left in the container, so its children
    // are counted too. The pointer from before the close still holds because the frame was closed,
    // not destroyed.
    EXPECT_EQ(a->transform()->childCount(), 3);
}

TEST_F(HomeRoomTest, TitleFollowsTheMatchType) {
    Enter("room");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"quick", "<ID_COMMON_MATCH>"}, {"rank", "<ID_COMMON_RANK_BATTLE>"},
        {"room", "<ID_COMMON_ROOM_MODE>"}, {"practice", "<ID_COMMON_ROOM_MODE>"}, {"", "<ID_COMMON_ROOM_MODE>"}};
    // The title is redrawn directly on one open screen. Types other than "quick" and "rank", here
    // "practice" and the empty one, get the room title.
    for (const auto& [type, want] : rows) {
        model->SetMatchType(type);
        Logic()->UpdateDisplay();
        EXPECT_EQ(TextOf("top_container/frame_title"), want) << type;
    }
}

// All rows run on one open screen, so a member row that follows a leader row also proves that the
// status line is hidden and emptied again. A member who is ready loses the leave button until they
// cancel.
TEST_F(HomeRoomTest, IdleBarByRoleAndTableKind) {
    struct Row {
        const char* type;
        std::string leader;
        bool meReady;
        const char* bar;
        const char* start;
        bool status;
    };
    const std::vector<Row> rows = {
        {"room", "u1", false, "--S-L", "<ID_COMMON_START>", true},
        {"room", "u2", false, "R---L", "<ID_COMMON_START>", false},
        {"room", "u2", true, "-C---", "<ID_COMMON_START>", false},
        {"quick", "u1", false, "--S-L", "<ID_COMMON_START_MATCHING>", true},
        {"quick", "u2", false, "R---L", "<ID_COMMON_START_MATCHING>", false},
        {"quick", "u2", true, "-C---", "<ID_COMMON_START_MATCHING>", false},
    };
    Enter("room");
    for (const Row& r : rows) {
        // Only u1's ready flag varies, since the bar is drawn for u1; the other two stay ready
        // throughout.
        SetTable(r.type, {{"u1", 0, r.meReady}, {"u2", 1, true}, {"u3", 3, true}}, r.leader);
        Updated();
        EXPECT_EQ(Bar(), r.bar) << r.type << " " << r.leader << " " << r.meReady;
        EXPECT_EQ(TextOf("bottom_container/btn_start/Text"), r.start) << r.type;
        EXPECT_EQ(Shown("bottom_container/StatusText"), r.status) << r.type << " " << r.leader;
        if (!r.status) EXPECT_EQ(TextOf("bottom_container/StatusText"), "");
    }
}

// A room needs members on both teams and a group needs only team A; in both, one member who is not
// ready is enough to block. The leader's own flag counts too: u1 not ready with u2 ready on seat 3
// gives "not ready".
TEST_F(HomeRoomTest, LeaderReadinessNeedsBothTeamsInARoomAndTeamAInAGroup) {
    struct Row {
        const char* type;
        std::vector<Seat> seats;
        bool ready;
    };
    const std::vector<Row> rows = {
        {"room", {{"u1", 0, true}, {"u2", 3, true}}, true},
        {"room", {{"u1", 0, true}, {"u2", 1, true}}, false},
        {"room", {{"u1", 0, true}, {"u2", 3, false}}, false},
        {"room", {{"u1", 3, true}, {"u2", 4, true}}, false},
        {"room", {{"u1", 0, false}, {"u2", 3, true}}, false},
        {"quick", {{"u1", 0, true}, {"u2", 1, true}}, true},
        {"quick", {{"u1", 0, true}, {"u2", 1, false}}, false},
    };
    Enter("room");
    // r must stay a reference into rows, because the failure message works out the row number from
    // its address.
    for (const Row& r : rows) {
        SetTable(r.type, r.seats);
        Updated();
        EXPECT_EQ(TextOf("bottom_container/StatusText"),
                  r.ready ? "<ID_MATCH_ROOM_TEAM_READY>" : "<ID_MATCH_ROOM_TEAM_NOT_READY>")
            << r.type << " row " << (&r - rows.data());
        // The start button still shows for a leader whose team is not ready; readiness only
        // decides whether it can be pressed.
        EXPECT_EQ(ui::FindComp<eng::Button>(Root(), "bottom_container/btn_start")->interactable(), r.ready);
    }
}

TEST_F(HomeRoomTest, GroupStateFollowsTheTableAndHidesSeatButtons) {
    struct Row {
        bool matching, readyToStart;
        State state;
        const char* leaderBar;
        const char* memberBar;
        const char* status;
    };
    // readyToStart wins over matching: with both set the state is StartingBattle, and even the
    // leader loses the cancel button. The Idle row comes last, so it also checks the way back from
    // StartingBattle.
    const std::vector<Row> rows = {
        {true, false, State::Matching, "---M-", "-----", "<ID_MATCH_ROOM_JOINING_BATTLE>"},
        {true, true, State::StartingBattle, "-----", "-----", "<ID_MATCH_ROOM_BATTLE_START_SOON>"},
        {false, true, State::StartingBattle, "-----", "-----", "<ID_MATCH_ROOM_BATTLE_START_SOON>"},
        {false, false, State::Idle, "--S-L", "R---L", "<ID_MATCH_ROOM_TEAM_NOT_READY>"},
    };
    Enter("quick");
    for (const Row& r : rows) {
        // With u2 as leader the same table is seen by u1 as a plain member.
        for (const std::string leader : {"u1", "u2"}) {
            SetTable("quick", {{"u1", 0}, {"u2", 1}}, leader, r.matching, r.readyToStart);
            Updated();
            EXPECT_EQ(Logic()->State(), r.state);
            EXPECT_EQ(Bar(), leader == "u1" ? r.leaderBar : r.memberBar) << leader;
            // An idle member has no status line, so the text is checked for the leader, or for
            // both roles once the state has left Idle.
            if (leader == "u1" || r.state != State::Idle) {
                EXPECT_EQ(TextOf("bottom_container/StatusText"), r.status);
                EXPECT_TRUE(Shown("bottom_container/StatusText")) << leader;
            }
            // Seat buttons are hidden on all six seats, empty ones included, whenever the state is
            // not Idle.
            const bool hidden = r.state != State::Idle;
            for (int loc = 0; loc < 6; ++loc) EXPECT_EQ(SeatAt(loc).Hidden(), hidden) << loc;
        }
    }
    // A room never leaves Idle, whatever its flags.
    SetTable("room", {{"u1", 0}, {"u2", 3}}, "u1", true, true);
    Updated();
    EXPECT_EQ(Logic()->State(), State::Idle);
    EXPECT_EQ(Bar(), "--S-L");
    // A member's idle bar hides the status line; matching shows it again.
    SetTable("quick", {{"u1", 0}, {"u2", 1}}, "u2");
    Updated();
    ASSERT_FALSE(Shown("bottom_container/StatusText"));
    SetTable("quick", {{"u1", 0}, {"u2", 1}}, "u2", true);
    Updated();
    EXPECT_TRUE(Shown("bottom_container/StatusText"));
    EXPECT_EQ(TextOf("bottom_container/StatusText"), "<ID_MATCH_ROOM_JOINING_BATTLE>");
}

// In the second table u1 no longer has a seat. The seats follow the new table, but the bar keeps
// what it showed for u1 as leader.
TEST_F(HomeRoomTest, OutsiderSeesSeatsRedrawnAndTheBarUnchanged) {
    Enter("room");
    SetTable("room", {{"u1", 0}, {"u2", 3}});
    Updated();
    ASSERT_EQ(Bar(), "--S-L");
    SetTable("room", {{"u2", 0, true}, {"u3", 4}}, "u2");
    Updated();
    EXPECT_EQ(Bar(), "--S-L");
    ASSERT_NE(SeatAt(0).Member(), nullptr);
    EXPECT_EQ(SeatAt(0).Member()->UID, "u2");
    EXPECT_EQ(SeatAt(4).Member()->UID, "u3");
    // u2 moved from seat 3 to seat 0, so the old seat has to be emptied and not just left undrawn.
    EXPECT_EQ(SeatAt(3).Member(), nullptr);
}

// Seats 1 and 4 each get two members, one pair per team. The later one in the list wins: u3 over
// u2, and u5 over u4.
TEST_F(HomeRoomTest, ASeatShowsTheLastMemberOfItsTeamAtItsLocation) {
    Enter("room");
    SetTable("room", {{"u2", 1}, {"u3", 1}, {"u4", 4}, {"u5", 4}, {"u1", 0}});
    Updated();
    ASSERT_NE(SeatAt(1).Member(), nullptr);
    EXPECT_EQ(SeatAt(1).Member()->UID, "u3");
    ASSERT_NE(SeatAt(4).Member(), nullptr);
    EXPECT_EQ(SeatAt(4).Member()->UID, "u5");
    EXPECT_EQ(SeatAt(2).Member(), nullptr);
}

TEST_F(HomeRoomTest, InviteViewOpensFromASeatAndCloses) {
    Enter("room");
    // u1 leads a room with seat 1 empty, which is the case where a seat offers its invite button.
    SetTable("room", {{"u1", 0}});
    Updated();
    EXPECT_FALSE(Shown("InviteTabView"));
    eng::SceneObject* seat = SeatAt(1).Root();
    ASSERT_TRUE(Shown(seat, "portrait_bg/btn_invite"));
    ui::FindComp<eng::Button>(seat, "portrait_bg/btn_invite")->onClick.Invoke();
    EXPECT_TRUE(Shown("InviteTabView"));
    EXPECT_TRUE(Shown("close_invite_view_button"));
    Click("close_invite_view_button");
    EXPECT_FALSE(Shown("InviteTabView"));
    EXPECT_FALSE(Shown("close_invite_view_button"));
}

TEST_F(HomeRoomTest, PreShowWaitsForTheShowroomCamera) {
    auto map = std::make_unique<RecordingShowroom>();
    // SetMap takes the ownership, so this plain pointer is kept to read the recorded calls
    // afterwards.
    RecordingShowroom* showroom = map.get();
    gm().SceneMgr().SetMap(std::move(map));
    model->SetMatchType("room");
    bool loaded = false;
    // The frame is loaded and opened by hand rather than through Enter, because it has to stop
    // short of Ready until the camera callback is run.
    View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, [&] { loaded = true; });
    ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
    fm().Open(RoomView::HOME_ROOM_FRAME_ID);
    th().Step(5);
    EXPECT_EQ(showroom->calls, (std::vector<std::string>{"EnableCarModel:000", "Focus:1:0"}));
    EXPECT_NE(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);
    ASSERT_TRUE(showroom->pending);
    // The callback is moved out before it runs, so a new focus request made from inside it could
    // fill pending without destroying the function being executed.
    auto cb = std::move(showroom->pending);
    cb();
    EXPECT_TRUE(StepTo(RoomView::HOME_ROOM_FRAME_ID, FS::Ready));
}

TEST_F(HomeRoomTest, ACameraArrivingAfterTheScreenIsGoneReachesNothing) {
    auto map = std::make_unique<RecordingShowroom>();
    RecordingShowroom* showroom = map.get();
    gm().SceneMgr().SetMap(std::move(map));
    model->SetMatchType("room");
    bool loaded = false;
    View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, [&] { loaded = true; });
    ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
    fm().Open(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return static_cast<bool>(showroom->pending); }, 10));
    // The test takes over the callback so that it outlives the frame. It is called only after the
    // frame is gone, and must neither touch the old screen nor bring it back.
    auto cb = std::move(showroom->pending);
    fm().Destroy(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID) == nullptr; }, 120));
    cb();
    th().Step(3);
    EXPECT_EQ(fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID), nullptr);
}

TEST_F(HomeRoomTest, RootLoadedRegistersTheHiddenTopBarWithoutTitle) {
    // The bar view has to be there before the screen loads, as the style is registered during
    // loading. In the recorded text, 0 means hidden and nothing after the last colon means no
    // title.
    auto* bar = gm().AddView(std::make_unique<RecordingTopBarView>());
    Enter("room");
    EXPECT_EQ(bar->styles, (std::vector<std::string>{"ui_home_room:0:"}));
}

// Quick groups are not followed on MATCH_GROUP_INFO_UPDATED: a later group record shows only once the
// current id changes or a match is activated.
TEST_F(HomeRoomTest, QuickGroupUpdatesWaitForARedrawingEvent) {
    Enter("quick");
    SetTable("quick", {{"u1", 0}});
    Updated();
    ASSERT_EQ(SeatAt(1).Member(), nullptr);
    // The group keeps the id g1, so this call does not change the current id; u2 and the matching
    // flag wait in the model until an event redraws the seats.
    SetTable("quick", {{"u1", 0}, {"u2", 1}}, "u1", true);
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_GROUP_INFO_UPDATED)));
    EXPECT_EQ(SeatAt(1).Member(), nullptr);
    EXPECT_EQ(Logic()->State(), State::Idle);
    EXPECT_EQ(Bar(), "--S-L");
    // This event redraws the seats, so u2 appears, yet the table's matching flag still does not
    // move the state.
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_ACTIVATED)));
    ASSERT_NE(SeatAt(1).Member(), nullptr);
    EXPECT_EQ(SeatAt(1).Member()->UID, "u2");
    EXPECT_EQ(Logic()->State(), State::Idle) << "only ROOM_INFO_UPDATED moves the state";
    SetTable("quick", {{"u1", 0}, {"u3", 2}}, "u1", true);
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_GROUP_INFO_UPDATED)));
    EXPECT_EQ(SeatAt(2).Member(), nullptr);
    // The event is sent by hand while the id is still g1. The seats are redrawn all the same: u3
    // appears on seat 2 and u2 leaves seat 1.
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::CURRENT_RID_CHANGED)));
    ASSERT_NE(SeatAt(2).Member(), nullptr);
    EXPECT_EQ(SeatAt(2).Member()->UID, "u3");
    EXPECT_EQ(SeatAt(1).Member(), nullptr);
    EXPECT_EQ(Logic()->State(), State::Idle);
}

TEST_F(HomeRoomTest, DestroyRemovesHandlersBeforeTheSeats) {
    Enter("room");
    // One handler belongs to the screen and one to the test's event log, so the count must fall
    // from 2 to 1 once the frame is destroyed.
    EXPECT_EQ(gm().EventMgr().HandlerCount(GGE::CURRENT_RID_CHANGED), 2u);
    fm().Destroy(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID) == nullptr; }, 120));
    EXPECT_EQ(gm().EventMgr().HandlerCount(GGE::CURRENT_RID_CHANGED), 1u) << "only the event log's";
    // No check follows these events. A handler left behind would run here against destroyed seats,
    // so the test passes by getting through them.
    SetTable("room", {{"u1", 0}});
    Updated();
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_ACTIVATED)));
}

} // namespace
} // namespace skarn::test
