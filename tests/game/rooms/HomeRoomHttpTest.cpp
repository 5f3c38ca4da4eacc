// The home room screen's and seats' requests against the rooms world: the bottom bar per table kind, the
// way home after a leave, the immediate start of a ranked group, and the seat buttons and car arrows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/ui/images/ImgSources.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/data/FriendData.h"
#include "game/rooms/ui/HomeRoomFrameLogic.h"
#include "game/rooms/ui/HomeRoomItem.h"
#include "game/rooms/ui/InviteFriendItem.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/social.pb.h"
#include "tests/game/rooms/PointerTap.h"
#include "tests/game/rooms/RoomsTestSupport.h"
#include "server/files/FileRoutes.h"

namespace skarn::test {
namespace {

// Runs the home room screen against a test server that records requests, and checks which path and
// body each control sends. The fixture fills the rooms model with a table, opens the screen and
// presses buttons, either by invoking the click event directly or through the pointer; the test
// then pumps until the request arrives and decodes it. Most checks hang on the model's match type,
// because the same button talks to the room or the match routes depending on it. Small doubles
// stand in for the garage's cars and the friend controller, and a derived fixture adds real image
// downloads for portraits.
class CarList : public orn::Model, public IGarageCars {
public:
    std::string ID() const override { return "UserGarageModel"; }
    std::int32_t CarCount() const override { return static_cast<std::int32_t>(cars.size()); }
    std::int32_t CurCarIndex() const override { return cur; }
    // Null when the index is outside the list, which is how a test produces "no current car" by
    // setting cur to -1. The pointer refers into the vector, so it is valid only while the list is
    // left unchanged.
    const CarRef* CurCar() const override {
        return cur >= 0 && cur < CarCount() ? &cars[static_cast<std::size_t>(cur)] : nullptr;
    }
    void SetCurCar(std::int32_t index) override {
        // Records the call before checking the range, so sets shows what the screen asked for even
        // when the index is refused and cur stays as it was.
        sets.push_back(index);
        if (index >= 0 && index < CarCount()) cur = index;
    }
    std::vector<CarRef> cars = {{"c0", "p0", ""}, {"c1", "p1", ""}, {"c2", "p2", ""}};
    std::int32_t cur = 0;
    std::vector<std::int32_t> sets;
};

class RecordingFriends : public orn::Controller, public IFriendListSource {
public:
    std::string ID() const override { return "FriendController"; }
    // Keeps the handler and does not answer, so a test decides when the reply arrives, even after
    // the screen has gone.
    void GetFriendList(Handler handler) override { handlers.push_back(std::move(handler)); }
    std::vector<Handler> handlers;
};

class HomeRoomHttpTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the model used on the next line belongs to the
        // base fixture.
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl();
    }
    HomeRoomFrameLogic* Logic() { return View().HomeRoomLogic(); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID);
        return f ? f->Root() : nullptr;
    }
    // Puts a table of the given kind into the model: a room with id r1, or a match group with id
    // g1 for any other type. The screen is not refreshed here, so a test with the screen open
    // calls UpdateDisplay afterwards.
    void Table(const std::string& type, std::vector<std::pair<std::string, int>> seats) {
        model->SetMatchType(type);
        if (type == "room") {
            proto::RoomInfo r = Room("r1", std::move(seats));
            // Marks the second member, by list position and not by seat number, as an AI player.
            // The flag is read while the room is built, so it has to be set before Table is
            // called.
            if (r.members_size() > 1) r.mutable_members(1)->set_ai(aiAt1);
            model->UpdateTableByRoomInfo(r);
            model->SetCurrentTID("r1");
        } else {
            model->UpdateTableByMatchGroupInfo(Group("g1", std::move(seats)));
            model->SetCurrentTID("g1");
        }
    }
    void Click(eng::SceneObject* root, const std::string& path) {
        auto* b = ui::FindComp<eng::Button>(root, path);
        ASSERT_NE(b, nullptr) << path;
        // Fires the click event without a pointer, so a button can be tested whether or not the
        // current table shows it. The pointer tests cover visibility.
        b->onClick.Invoke();
    }
    // Every request the world saw, as "path body".
    std::vector<std::string> All() {
        std::vector<std::string> out;
        for (const auto& r : world->Requests()) out.push_back(r.path);
        return out;
    }
    // Counts requests since the start of the test, so a caller that has already seen some passes
    // the earlier count plus one. Otherwise an old request would satisfy the wait at once.
    bool WaitFor(const std::string& path, std::size_t n = 1) {
        return Pump([&] { return Sent(path).size() >= n; });
    }
    template <typename T> static std::string Body(const RecordedRequest& r) {
        T m;
        // Turns the body into one line of text for comparison. Fields at their default value are
        // not printed, so a request with Ready set to false reads as an empty string.
        return m.ParseFromString(r.body) ? m.ShortDebugString() : "<undecodable>";
    }
    // The friend rows the list has bound, by friend id.
    std::map<std::string, eng::SceneObject*> Rows() {
        std::map<std::string, eng::SceneObject*> out;
        auto* list = ui::FindComp<orn::OrnDynamicScrollView>(
            Root(), "InviteTabView/con/con_tab_content/friend_scroll_view");
        if (list == nullptr) return out;
        // The pool also holds rows that are not in use, so those are skipped along with rows that
        // have no friend bound yet. Calling this again after a change gives the current binding,
        // since a row can be recycled for another friend.
        for (const auto& item : list->itemPool().items()) {
            eng::SceneObject* o = item.obj.Get();
            auto* row = o != nullptr && item.inUse ? o->GetComponent<InviteFriendItem>() : nullptr;
            if (row != nullptr && row->Friend() != nullptr) out[row->Friend()->Uid] = o;
        }
        return out;
    }
    // Unlike a check of the object's own flag, this also demands that the parents are active, so
    // it tells what the player could actually see.
    static bool ShownAt(eng::SceneObject* root, const char* path) {
        eng::SceneObject* o = ui::FindObj(root, path);
        return o != nullptr && o->activeInHierarchy();
    }
    bool aiAt1 = false;
    eng::PointerSim pointer;
};

TEST_F(HomeRoomHttpTest, BottomBarButtonsPostTheirTableKindsRequests) {
    struct Row {
        const char* type;
        const char* button;
        const char* path; // "" when nothing is sent
        std::string body;
    };
    // The same three buttons post to the room routes for a room and to the match routes for a
    // quick group. Cancelling a match sends nothing in a room but a stop in a ranked group. An
    // empty body beside a path means default fields, or, for the room start, a body that is not
    // decoded.
    const std::vector<Row> rows = {
        {"room", "bottom_container/btn_ready", "/room/changeready", "Ready: true"},
        {"room", "bottom_container/btn_cancel_ready", "/room/changeready", ""},
        {"room", "bottom_container/btn_start", "/room/start", ""},
        {"room", "bottom_container/btn_cancel_match", "", ""},
        {"quick", "bottom_container/btn_ready", "/match/ready", "Ready: true"},
        {"quick", "bottom_container/btn_cancel_ready", "/match/ready", ""},
        {"quick", "bottom_container/btn_start", "/match/start", R"(MatchType: "quick" MatchMode: "gm_x")"},
        {"rank", "bottom_container/btn_cancel_match", "/match/stop", R"(MatchType: "rank")"},
    };
    model->MatchMode = "gm_x";
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + r.button);
        // The screen stays open while the model's type changes, so the handlers must read the type
        // at the moment of the click.
        model->SetMatchType(r.type);
        const std::size_t before = RoomRequests().size();
        const std::size_t had = std::string(r.path).empty() ? 0 : Sent(r.path).size();
        Click(Root(), r.button);
        if (std::string(r.path).empty()) {
            th().Step(3);
            // Absence can only be shown by waiting: the pump never succeeds and runs out its time,
            // which gives a wrongly sent request the chance to arrive before the totals are
            // compared.
            Pump([] { return false; }, 200);
            EXPECT_EQ(RoomRequests().size(), before);
            continue;
        }
        ASSERT_TRUE(WaitFor(r.path, had + 1));
        const RecordedRequest req = Sent(r.path).back();
        const std::string p = r.path;
        // Picks the message type that belongs to the path, with the room player update as the
        // fallback, which here serves the room's ready change.
        const std::string body = p == "/match/start"  ? Body<proto::MatchStartReq>(req)
                                 : p == "/match/stop" ? Body<proto::MatchStopReq>(req)
                                 : p == "/match/ready" ? Body<proto::MatchGroupUpdateRequest>(req)
                                 : p == "/room/start"  ? std::string()
                                                       : Body<proto::RoomPlayerUpdateRequest>(req);
        EXPECT_EQ(body, r.body);
    }
}

TEST_F(HomeRoomHttpTest, LeaveGoesHomeAloneAfterTheAnswerEvenAFailedOne) {
    struct Row {
        const char* type;
        const char* path;
        std::int32_t code;
    };
    // The ranked row answers with an error code; the screen is expected to go home after it just
    // as after the two successes.
    const std::vector<Row> rows = {
        {"room", "/room/leave", 0}, {"quick", "/match/leave", 0}, {"rank", "/match/leave", 1168}};
    // Home is opened first so that it lies under the room screen. That gives the stack of two
    // checked below, and leaving has to bring it down to one.
    OpenHome();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        world->FailPath(r.path, r.code);
        model->SetMatchType(r.type);
        OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
        ASSERT_EQ(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 2);
        const std::size_t had = Sent(r.path).size();
        Click(Root(), "top_container/btn_leave");
        // Waits for the request before looking at the screen, since going home follows the answer
        // and not the click.
        ASSERT_TRUE(WaitFor(r.path, had + 1));
        ASSERT_TRUE(StepTo("ui_home", FS::Ready));
        th().Step(30);
        EXPECT_EQ(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 1);
        EXPECT_NE(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);
        // Code 0 takes the failure away again, so the next use of the same path is not affected.
        world->FailPath(r.path, 0);
    }
    // No match type: nothing.
    model->SetMatchType("");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    const std::size_t before = RoomRequests().size();
    Click(Root(), "top_container/btn_leave");
    Pump([] { return false; }, 200);
    EXPECT_EQ(RoomRequests().size(), before);
    // Without a match type there is no route to leave by, so the screen also stays where it is.
    EXPECT_EQ(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);
}

TEST_F(HomeRoomHttpTest, RankWithStartImmediatelySendsOneStartAndClearsTheFlag) {
    model->MatchMode = "gm_r";
    model->SetMatchType("rank");
    model->StartImmediately = true;
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    // The flag is already down when the opening is done, before the request is awaited, so a later
    // opening would not start a match by itself again.
    EXPECT_FALSE(model->StartImmediately);
    ASSERT_TRUE(WaitFor("/match/start"));
    // Goes on pumping after the first start to give a second one time to show up; the exact count
    // below depends on it.
    Pump([] { return false; }, 200);
    ASSERT_EQ(Sent("/match/start").size(), 1u);
    EXPECT_EQ(Body<proto::MatchStartReq>(Sent("/match/start")[0]), R"(MatchType: "rank" MatchMode: "gm_r")");
}

TEST_F(HomeRoomHttpTest, SeatButtonsPostTheirRequests) {
    struct Row {
        const char* type;
        bool ai;
        int loc;
        const char* button;
        const char* path;
        std::string body;
    };
    // Seat 1 holds u2 in each row. Removing it means switching the AI off when the member is an
    // AI, and kicking by uid when it is a player. "Loc: 1" without EnableAI is the switched-off
    // form, as a false value is not printed.
    const std::vector<Row> rows = {
        {"room", false, 2, "bottom_btn/btn_select_pos", "/room/changelocation", "Location: 2"},
        {"room", false, 4, "bottom_btn/btn_ai", "/room/setai", "EnableAI: true Loc: 4"},
        {"room", true, 1, "bottom_btn/btn_remove", "/room/setai", "Loc: 1"},
        {"room", false, 1, "bottom_btn/btn_remove", "/room/kick", R"(Uid: "u2")"},
        {"quick", false, 1, "bottom_btn/btn_remove", "/match/kick", R"(Uid: "u2")"},
        {"practice", false, 1, "bottom_btn/btn_remove", "", ""},
    };
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + r.button + " " + std::to_string(r.loc));
        aiAt1 = r.ai;
        // Practice borrows a room's table, because Table would build a match group for an unknown
        // type. The real type is set on the next line, after Table has set its own.
        Table(std::string(r.type) == "practice" ? "room" : r.type, {{"u1", 0}, {"u2", 1}});
        model->SetMatchType(r.type);
        Logic()->UpdateDisplay();
        auto& list = r.loc < 3 ? Logic()->ItemsA() : Logic()->ItemsB();
        // Seats 0 to 2 are in the first list and 3 to 5 in the second, so seat 4 is the second
        // list's item 4 % 3 = 1.
        eng::SceneObject* seat = list.at(static_cast<std::size_t>(r.loc % 3))->Root();
        const std::size_t before = RoomRequests().size();
        const std::size_t had = std::string(r.path).empty() ? 0 : Sent(r.path).size();
        Click(seat, r.button);
        if (std::string(r.path).empty()) {
            Pump([] { return false; }, 200);
            EXPECT_EQ(RoomRequests().size(), before);
            continue;
        }
        ASSERT_TRUE(WaitFor(r.path, had + 1));
        const RecordedRequest req = Sent(r.path).back();
        const std::string p = r.path;
        const std::string body = p == "/room/setai"       ? Body<proto::RoomUpdateRequest>(req)
                                 : p == "/room/kick"      ? Body<proto::RoomKickMemberRequest>(req)
                                 : p == "/match/kick"     ? Body<proto::MatchGroupKickRequest>(req)
                                                          : Body<proto::RoomPlayerUpdateRequest>(req);
        EXPECT_EQ(body, r.body);
    }
}

TEST_F(HomeRoomHttpTest, CarArrowsWrapAroundAndSendTheChange) {
    // Added before the screen opens, so the seats find a garage when they are first displayed.
    auto* cars = gm().AddModel(std::make_unique<CarList>());
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    Table("room", {{"u1", 0}});
    Logic()->UpdateDisplay();
    eng::SceneObject* mine = Logic()->ItemsA().at(0)->Root();
    ASSERT_TRUE(ui::FindObj(mine, "btn_left")->activeSelf());
    ASSERT_TRUE(ui::FindObj(mine, "btn_right")->activeSelf());

    Click(mine, "btn_left");
    // From car 0 of three, a step to the left wraps to the last index, 2. The later step to the
    // right goes from 2 past the end and back to 0.
    EXPECT_EQ(cars->cur, 2);
    ASSERT_TRUE(WaitFor("/room/changecar"));
    EXPECT_EQ(Body<proto::RoomPlayerUpdateRequest>(Sent("/room/changecar").back()), R"(CarId: "c2")");

    // Only the type changes and the seat is not displayed again, yet the next car change must go
    // to the match route.
    model->SetMatchType("quick");
    Click(mine, "btn_right");
    EXPECT_EQ(cars->cur, 0);
    ASSERT_TRUE(WaitFor("/match/changecar"));
    EXPECT_EQ(Body<proto::MatchGroupUpdateRequest>(Sent("/match/changecar").back()), R"(CarId: "c0")");
    EXPECT_EQ(cars->sets, (std::vector<std::int32_t>{2, 0}));

    // Without a current car the arrows change and send nothing.
    cars->cur = -1;
    const std::size_t before = RoomRequests().size();
    Click(mine, "btn_right");
    Pump([] { return false; }, 200);
    EXPECT_EQ(RoomRequests().size(), before);
    EXPECT_EQ(cars->sets.size(), 2u);
    EXPECT_EQ(CountLines("no current car"), 1);
}

TEST_F(HomeRoomHttpTest, EveryEntryAsksTheFriendListAndASuccessFillsTheList) {
    proto::FriendListRes list;
    for (const char* uid : {"f1", "f2"}) {
        auto* f = list.add_list();
        f->set_uid(uid);
        f->set_name(std::string("name_") + uid);
        f->set_status("online");
        f->set_locale("us");
        f->set_level(7);
    }
    world->SetFriendList(Bytes(list));
    model->SetMatchType("");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(WaitFor("/friend/list"));
    EXPECT_EQ(Sent("/friend/list")[0].method, "GET");
    // The request having been seen does not mean that its answer has been handled, so the items
    // need a wait of their own.
    ASSERT_TRUE(Pump([&] { return Logic()->Friends() != nullptr; }));
    ASSERT_EQ(Logic()->Friends()->size(), 2u);
    const auto* f2 = dynamic_cast<const FriendData*>(Logic()->Friends()->at(1).get());
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->Uid, "f2");
    EXPECT_EQ(f2->Name, "name_f2");
    EXPECT_EQ(f2->Locale, "us");
    EXPECT_EQ(f2->Level, 7);
    EXPECT_FALSE(f2->SentInvitation);
    EXPECT_EQ(hooks.blocker.blocks, 0) << "the friend list never blocks the screen";
    // Kept to compare with after the failed request: the same list object must still be there, not
    // an empty or rebuilt one.
    const auto first = Logic()->Friends();

    // Re-entry asks again; a failure shows the error toast and keeps the items.
    world->FailPath("/friend/list", 1168);
    fm().Close(RoomView::HOME_ROOM_FRAME_ID);
    // Closing takes some steps, and the screen must really be shut before it is opened again, or
    // the second opening would not count as a new entry.
    ASSERT_TRUE(th().StepUntil([&] { return !View().IsHomeRoomFrameOpened(); }, 60));
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    // Two in total, one for each entry. The toast is awaited next because it marks the point at
    // which the failure has been handled.
    ASSERT_TRUE(WaitFor("/friend/list", 2));
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_EQ(Logic()->Friends(), first);
    EXPECT_EQ(Logic()->State(), HomeRoomFrameLogic::RoomState::Idle);
}

TEST_F(HomeRoomHttpTest, TheFriendControllerIsAskedWhenThereIsOne) {
    auto* friends = gm().AddController(std::make_unique<RecordingFriends>());
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_EQ(friends->handlers.size(), 1u);
    Pump([] { return false; }, 200);
    // With a controller present the screen leaves the request to it and sends none of its own.
    EXPECT_TRUE(Sent("/friend/list").empty());
    // Its answer after the screen is gone reaches nothing.
    auto handler = friends->handlers[0];
    fm().Destroy(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID) == nullptr; }, 120));
    gm().RemoveController(friends);
    orn::HttpRequest req;
    orn::HttpResponse rsp;
    rsp.ErrorCode = 0;
    // A successful answer delivered to a screen that no longer exists. The handler must notice
    // this by itself, since nothing has cancelled it.
    handler(req, rsp);
    EXPECT_TRUE(hooks.toast.shown.empty());
}

// Presses through the event system on the shipped layout: each reaches its own button and the one
// seat it belongs to, and a hidden button takes no press.
TEST_F(HomeRoomHttpTest, PointerPressesReachTheShippedButtons) {
    auto* cars = gm().AddModel(std::make_unique<CarList>());
    // u2 sits at seat 3, so the kick is checked on the second side, while seats 2, 4 and 5 stay
    // empty for the AI, move and invite buttons. Both members are marked ready before the screen
    // opens, and the start button is expected to show for this table.
    proto::RoomInfo r = Room("r1", {{"u1", 0}, {"u2", 3}});
    for (auto& m : *r.mutable_members()) m.set_ready(true);
    model->SetMatchType("room");
    model->UpdateTableByRoomInfo(r);
    model->SetCurrentTID("r1");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    // Fetches the seat's object anew for each press, so no pointer is held across the requests in
    // between.
    auto seat = [&](int loc) {
        auto& list = loc < 3 ? Logic()->ItemsA() : Logic()->ItemsB();
        return list.at(static_cast<std::size_t>(loc % 3))->Root();
    };
    struct Row {
        int loc; // -1: the screen's own button
        const char* button;
        const char* path;
        std::string body;
    };
    const std::vector<Row> rows = {
        {-1, "bottom_container/btn_start", "/room/start", ""},
        {2, "bottom_btn/btn_ai", "/room/setai", "EnableAI: true Loc: 2"},
        {4, "bottom_btn/btn_select_pos", "/room/changelocation", "Location: 4"},
        {3, "bottom_btn/btn_remove", "/room/kick", R"(Uid: "u2")"},
        {0, "btn_right", "/room/changecar", R"(CarId: "c1")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        eng::SceneObject* root = row.loc < 0 ? Root() : seat(row.loc);
        // The button has to be visible first, because a tap on a hidden one sends nothing and
        // would end in a misleading timeout.
        ASSERT_TRUE(ShownAt(root, row.button));
        const std::size_t had = Sent(row.path).size();
        const std::size_t all = RoomRequests().size();
        Tap(pointer, root, row.button);
        ASSERT_TRUE(WaitFor(row.path, had + 1));
        Pump([] { return false; }, 100);
        // Compares the total over the room routes, not just this path, so a press that also set
        // off a neighbouring button would be caught.
        EXPECT_EQ(RoomRequests().size(), all + 1) << "one press, one request";
        const RecordedRequest req = Sent(row.path).back();
        const std::string p = row.path;
        const std::string body = p == "/room/setai"  ? Body<proto::RoomUpdateRequest>(req)
                                 : p == "/room/kick" ? Body<proto::RoomKickMemberRequest>(req)
                                 : p == "/room/start" ? std::string()
                                                      : Body<proto::RoomPlayerUpdateRequest>(req);
        EXPECT_EQ(body, row.body);
    }
    EXPECT_EQ(cars->cur, 1);

    // A hidden button takes no press: cancel match is not offered in a room.
    ASSERT_FALSE(ShownAt(Root(), "bottom_container/btn_cancel_match"));
    const std::size_t all = RoomRequests().size();
    Tap(pointer, Root(), "bottom_container/btn_cancel_match");
    Pump([] { return false; }, 200);
    EXPECT_EQ(RoomRequests().size(), all);

    // The invite view opens from an empty seat's invite button and closes from its own button.
    Tap(pointer, seat(5), "portrait_bg/btn_invite");
    // Seat 5 is the third item of the second list and has no member, so its portrait area offers
    // the invite button.
    EXPECT_TRUE(ShownAt(Root(), "InviteTabView"));
    Tap(pointer, Root(), "close_invite_view_button");
    EXPECT_FALSE(ShownAt(Root(), "InviteTabView"));
    EXPECT_FALSE(ShownAt(Root(), "close_invite_view_button"));

    // Leave: the request, then home.
    OpenHome();
    // Home has just been opened over the session, so the room screen is opened again to be the one
    // that takes the tap.
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    Tap(pointer, Root(), "top_container/btn_leave");
    ASSERT_TRUE(WaitFor("/room/leave"));
    EXPECT_TRUE(StepTo("ui_home", FS::Ready));
}

TEST_F(HomeRoomHttpTest, AMemberReadiesByPointer) {
    proto::RoomInfo r = Room("r1", {{"u1", 1}, {"u2", 0}}, "u2");
    model->SetMatchType("room");
    model->UpdateTableByRoomInfo(r);
    model->SetCurrentTID("r1");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    // The pointer needs a visible button, so this also proves that the bar offers ready to u1 at
    // this table.
    ASSERT_TRUE(ShownAt(Root(), "bottom_container/btn_ready"));
    Tap(pointer, Root(), "bottom_container/btn_ready");
    ASSERT_TRUE(WaitFor("/room/changeready"));
    EXPECT_EQ(Body<proto::RoomPlayerUpdateRequest>(Sent("/room/changeready")[0]), "Ready: true");
}

// The invite view's list is made of friend rows bound from the friend list; a row recycled by a new list
// shows its invite button again.
TEST_F(HomeRoomHttpTest, TheFriendListFillsTheInviteViewWithRows) {
    proto::FriendListRes list;
    // One friend per status, because the status decides what a row offers: an invite button when
    // online, none when offline, and a battle text when in a match.
    for (const auto& [uid, status] : std::vector<std::pair<std::string, std::string>>{
             {"f1", "online"}, {"f2", "offline"}, {"f3", "inbattle"}}) {
        auto* f = list.add_list();
        f->set_uid(uid);
        f->set_name("name_" + uid);
        f->set_status(status);
    }
    world->SetFriendList(Bytes(list));
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(Pump([&] { return Logic()->Friends() != nullptr; }));
    Logic()->ShowInviteView();
    // Rows are bound while the view is stepping, not by ShowInviteView itself, so the test waits
    // until three are in use.
    ASSERT_TRUE(th().StepUntil([&] { return Rows().size() == 3; }, 30));
    // This snapshot is kept to the end of the test, where it shows whether f1 gets the same row
    // object back.
    auto rows = Rows();
    EXPECT_EQ(ui::FindComp<eng::Text>(rows["f2"], "portrait_group/name")->text(), "name_f2");
    EXPECT_TRUE(ShownAt(rows["f1"], "invite_group/btn_invite"));
    EXPECT_FALSE(ShownAt(rows["f2"], "invite_group/btn_invite"));
    // The expected value is the text's id in angle brackets, not a translated phrase.
    EXPECT_EQ(ui::FindComp<eng::Text>(rows["f3"], "invite_group/txt_battle")->text(),
              "<ID_MATCH_ROOM_FRIEND_INBATTLE>");

    // In a room the row's invite does nothing.
    Tap(pointer, rows["f1"], "invite_group/btn_invite");
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Sent("/match/invite").empty());
    EXPECT_TRUE(ShownAt(rows["f1"], "invite_group/btn_invite"));

    // In a ranked group it invites and marks the row, until a new list re-binds it.
    model->SetMatchType("rank");
    Tap(pointer, rows["f1"], "invite_group/btn_invite");
    ASSERT_TRUE(WaitFor("/match/invite"));
    EXPECT_FALSE(ShownAt(rows["f1"], "invite_group/btn_invite"));
    EXPECT_TRUE(ShownAt(rows["f1"], "invite_group/info_invited"));
    model->SetMatchType("room");
    fm().Close(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return !View().IsHomeRoomFrameOpened(); }, 60));
    // Remembers the old list so that the wait below ends only when the answer to the new request
    // has replaced it. Otherwise the rows could be read while they still show the old data.
    const auto first = Logic()->Friends();
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(Pump([&] { return Logic()->Friends() != first; }));
    Logic()->ShowInviteView();
    // Rows is called afresh on every pass, since the binding changes while the list refills. f1's
    // visible invite button is the sign that its row has been bound again and has lost its mark.
    ASSERT_TRUE(th().StepUntil(
        [&] { return Rows().size() == 3 && ShownAt(Rows()["f1"], "invite_group/btn_invite"); }, 30));
    EXPECT_EQ(Rows()["f1"], rows["f1"]) << "the same row object, recycled";
    EXPECT_FALSE(ShownAt(Rows()["f1"], "invite_group/info_invited"));
}

// Portraits at an address come from the test server through the real download manager and URL cache.
class HomeRoomPortraitTest : public HomeRoomHttpTest {
protected:
    // Runs after the base set-up, because the file routes attach to the server made there. The
    // download manager comes before the cache, which is built on it.
    void SetUp() override {
        HomeRoomHttpTest::SetUp();
        files = std::make_unique<FileRoutes>(*server);
        orn::ImageUrlPolicy::SetAllowedHosts({"127.0.0.1"});
        orn::DownloadMgrConfig c;
        dl.Prepare(&c);
        cache = std::make_unique<orn::CacheAssetMgr>(dl);
        cache->Prepare({th().root() + "/imgcache", ""});
        // Downloads and cache move forward only while the host runs its update phase, so a test
        // has to keep stepping until a picture arrives. The downloads are updated first, so the
        // cache can pick up a finished one in the same pass.
        hook = th().host().AddPhaseHook(eng::Phase::Update, [this] {
            dl.Update();
            cache->Update();
        });
        orn::ImgSources::SetFetcher(
            [this](const std::string& url, orn::ImgUrlCallback cb) { cache->GetAsset(url, std::move(cb)); });
    }
    // Undone from the outside in: the fetcher and the update hook both use this fixture's objects,
    // so they go before the downloads stop and the cache is freed. The base comes last, because
    // the host is still needed to remove the hook.
    void TearDown() override {
        orn::ImgSources::Reset();
        orn::ImageUrlPolicy::SetAllowedHosts({});
        th().host().RemovePhaseHook(hook);
        dl.Shutdown();
        cache.reset();
        HomeRoomHttpTest::TearDown();
    }
    // The content of the picture does not matter; its width and height are what tell one served
    // file from another.
    static std::string Png(int w, int h) {
        eng::Texture2D t(w, h);
        const auto bytes = t.EncodeToPNG();
        return std::string(bytes.begin(), bytes.end());
    }
    // Puts the given member on seat 1 with a picture address and refreshes the screen, which must
    // be open by then since Logic is used. The download starts from that refresh and ends later.
    void Seat1(const std::string& uid, const std::string& pic) {
        proto::RoomInfo r = Room("r1", {{"u1", 0}, {uid, 1}});
        r.mutable_members(1)->set_picurl(pic);
        model->UpdateTableByRoomInfo(r);
        model->SetCurrentTID("r1");
        Logic()->UpdateDisplay();
    }
    // The served picture's size once the seat's portrait shows one.
    std::pair<int, int> PortraitSize() {
        auto* img = ui::FindComp<orn::OrnImage>(Logic()->ItemsA().at(1)->Root(), "portrait_bg/portrait");
        const auto& sprite = img ? img->sprite : nullptr;
        // A size of (0, 0) stands for "no picture yet", which lets a test wait for the first width
        // that is not zero.
        if (!sprite || !sprite->texture()) return {0, 0};
        return {sprite->texture()->width(), sprite->texture()->height()};
    }

    std::unique_ptr<FileRoutes> files;
    // Declared before the cache, which refers to it, so that it is also destroyed after the cache.
    orn::DownloadMgr dl;
    std::unique_ptr<orn::CacheAssetMgr> cache;
    eng::PhaseHookId hook{};
};

TEST_F(HomeRoomPortraitTest, ASeatShowsTheMembersPortraitFromItsAddress) {
    // Two different sizes, 6 by 9 and 3 by 5, so the final size proves whose picture the seat
    // shows.
    files->SetPath("/pics/u2.png", Png(6, 9));
    files->SetPath("/pics/u3.png", Png(3, 5));
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    Seat1("u2", files->Url("/pics/u2.png"));
    // The limit is very high because the download runs in real time while the steps pass quickly.
    ASSERT_TRUE(th().StepUntil([&] { return PortraitSize().first != 0; }, 5'000'000));
    EXPECT_EQ(PortraitSize(), std::make_pair(6, 9));
    // Another member takes the seat: the seat ends with that member's picture.
    Seat1("u3", files->Url("/pics/u3.png"));
    // Waits for width 3 and not merely for any picture, since the first member's may stay on the
    // seat until the new one has loaded.
    ASSERT_TRUE(th().StepUntil([&] { return PortraitSize().first == 3; }, 5'000'000));
    EXPECT_EQ(PortraitSize(), std::make_pair(3, 5));
    // Changing the member did not fetch the first picture again.
    EXPECT_EQ(files->Count("/pics/u2.png"), 1);
}

} // namespace
} // namespace skarn::test
