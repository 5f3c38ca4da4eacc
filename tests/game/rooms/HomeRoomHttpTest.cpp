// The home room screen's and seats' requests against the rooms world: the bottom bar per table kind, the
// way home after a leave, the immediate start of a ranked group, and the seat buttons and car arrows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rooms/HomeRoomFrameLogic.h"
#include "game/data/FriendData.h"
#include "game/rooms/HomeRoomItem.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "protocol/social.pb.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

class CarList : public orn::Model, public IGarageCars {
public:
    std::string ID() const override { return "UserGarageModel"; }
    std::int32_t CarCount() const override { return static_cast<std::int32_t>(cars.size()); }
    std::int32_t CurCarIndex() const override { return cur; }
    const CarRef* CurCar() const override {
        return cur >= 0 && cur < CarCount() ? &cars[static_cast<std::size_t>(cur)] : nullptr;
    }
    void SetCurCar(std::int32_t index) override {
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
    void GetFriendList(Handler handler) override { handlers.push_back(std::move(handler)); }
    std::vector<Handler> handlers;
};

class HomeRoomHttpTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl();
    }
    HomeRoomFrameLogic* Logic() { return View().HomeRoomLogic(); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID);
        return f ? f->Root() : nullptr;
    }
    void Table(const std::string& type, std::vector<std::pair<std::string, int>> seats) {
        model->SetMatchType(type);
        if (type == "room") {
            proto::RoomInfo r = Room("r1", std::move(seats));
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
        b->onClick.Invoke();
    }
    // Every request the world saw, as "path body".
    std::vector<std::string> All() {
        std::vector<std::string> out;
        for (const auto& r : world->Requests()) out.push_back(r.path);
        return out;
    }
    bool WaitFor(const std::string& path, std::size_t n = 1) {
        return Pump([&] { return Sent(path).size() >= n; });
    }
    template <typename T> static std::string Body(const RecordedRequest& r) {
        T m;
        return m.ParseFromString(r.body) ? m.ShortDebugString() : "<undecodable>";
    }
    bool aiAt1 = false;
};

TEST_F(HomeRoomHttpTest, BottomBarButtonsPostTheirTableKindsRequests) {
    struct Row {
        const char* type;
        const char* button;
        const char* path; // "" when nothing is sent
        std::string body;
    };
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
        model->SetMatchType(r.type);
        const std::size_t before = RoomRequests().size();
        const std::size_t had = std::string(r.path).empty() ? 0 : Sent(r.path).size();
        Click(Root(), r.button);
        if (std::string(r.path).empty()) {
            th().Step(3);
            Pump([] { return false; }, 200);
            EXPECT_EQ(RoomRequests().size(), before);
            continue;
        }
        ASSERT_TRUE(WaitFor(r.path, had + 1));
        const RecordedRequest req = Sent(r.path).back();
        const std::string p = r.path;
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
    const std::vector<Row> rows = {
        {"room", "/room/leave", 0}, {"quick", "/match/leave", 0}, {"rank", "/match/leave", 1168}};
    OpenHome();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        world->FailPath(r.path, r.code);
        model->SetMatchType(r.type);
        OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
        ASSERT_EQ(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 2);
        const std::size_t had = Sent(r.path).size();
        Click(Root(), "top_container/btn_leave");
        ASSERT_TRUE(WaitFor(r.path, had + 1));
        ASSERT_TRUE(StepTo("ui_home", FS::Ready));
        th().Step(30);
        EXPECT_EQ(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 1);
        EXPECT_NE(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);
        world->FailPath(r.path, 0);
    }
    // No match type: nothing.
    model->SetMatchType("");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    const std::size_t before = RoomRequests().size();
    Click(Root(), "top_container/btn_leave");
    Pump([] { return false; }, 200);
    EXPECT_EQ(RoomRequests().size(), before);
    EXPECT_EQ(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);
}

TEST_F(HomeRoomHttpTest, RankWithStartImmediatelySendsOneStartAndClearsTheFlag) {
    model->MatchMode = "gm_r";
    model->SetMatchType("rank");
    model->StartImmediately = true;
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    EXPECT_FALSE(model->StartImmediately);
    ASSERT_TRUE(WaitFor("/match/start"));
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
        Table(std::string(r.type) == "practice" ? "room" : r.type, {{"u1", 0}, {"u2", 1}});
        model->SetMatchType(r.type);
        Logic()->UpdateDisplay();
        auto& list = r.loc < 3 ? Logic()->ItemsA() : Logic()->ItemsB();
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
    auto* cars = gm().AddModel(std::make_unique<CarList>());
    model->SetMatchType("room");
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    Table("room", {{"u1", 0}});
    Logic()->UpdateDisplay();
    eng::SceneObject* mine = Logic()->ItemsA().at(0)->Root();
    ASSERT_TRUE(ui::FindObj(mine, "btn_left")->activeSelf());
    ASSERT_TRUE(ui::FindObj(mine, "btn_right")->activeSelf());

    Click(mine, "btn_left");
    EXPECT_EQ(cars->cur, 2);
    ASSERT_TRUE(WaitFor("/room/changecar"));
    EXPECT_EQ(Body<proto::RoomPlayerUpdateRequest>(Sent("/room/changecar").back()), R"(CarId: "c2")");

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
    const auto first = Logic()->Friends();

    // Re-entry asks again; a failure shows the error toast and keeps the items.
    world->FailPath("/friend/list", 1168);
    fm().Close(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return !View().IsHomeRoomFrameOpened(); }, 60));
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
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
    EXPECT_TRUE(Sent("/friend/list").empty());
    // Its answer after the screen is gone reaches nothing.
    auto handler = friends->handlers[0];
    fm().Destroy(RoomView::HOME_ROOM_FRAME_ID);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID) == nullptr; }, 120));
    gm().RemoveController(friends);
    orn::HttpRequest req;
    orn::HttpResponse rsp;
    rsp.ErrorCode = 0;
    handler(req, rsp);
    EXPECT_TRUE(hooks.toast.shown.empty());
}

} // namespace
} // namespace skarn::test
