// The room controller's push handlers, its registration on the push router, the invitation queue and the
// lobby events, with push messages dispatched straight through a router (the socket path is in the
// threaded tests).
#include "game/rooms/RoomController.h"

#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/rooms/InviteInfo.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

// Notes the opcode of each registration before handing it on to the base router, which does the
// real work. The list grows with every call and does not shrink when handlers are removed, so
// tests can read both the order and the number of registrations from it.
class RecordingRouter : public orn::StreamMsgRouter {
public:
    RecordingRouter() : orn::StreamMsgRouter(nullptr, nullptr, false) {}
    void RegisterMsgHandler(std::int32_t op, const void* owner, MsgHandler handler) override {
        registered.push_back(op);
        orn::StreamMsgRouter::RegisterMsgHandler(op, owner, std::move(handler));
    }
    std::vector<std::int32_t> registered;
};

// Fixture with a push router of its own, so a test can hand a message to the controller without a
// connection. SetUp registers the controller on it, which means a test body starts with the nine
// push handlers in place and the recorded list already filled.
class RoomControllerPushTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl().RegisterRouter(&router);
    }
    // A test may have removed the controller already, as PendingWaitEndsWithUnregisterAndDestroy
    // does, so the pointer is looked up and checked rather than assumed.
    void TearDown() override {
        // The router dies with the fixture, before the application.
        if (auto* c = gm().GetController<RoomController>()) c->UnregisterRouter();
        RoomsHttpTest::TearDown();
    }
    // Delivers the message inside the call: the handler has run when this returns, so tests check
    // the model and the events straight away without pumping.
    void PushMsg(std::int32_t op, const std::string& payload) {
        const orn::StreamMsg msg(op, orn::Bytes(payload.begin(), payload.end()));
        router.Dispatch(msg);
    }
    // Serializes the message and goes on through the string overload. Tests that want an empty or
    // undecodable payload call that overload directly.
    void PushMsg(std::int32_t op, const google::protobuf::MessageLite& m) { PushMsg(op, Bytes(m)); }
    // Event names accumulate over a whole test, so a loop notes the size before acting and asks
    // for the tail from there. The index must not be larger than the current size.
    std::vector<std::string> Since(std::size_t from) const {
        return {events->names.begin() + static_cast<std::ptrdiff_t>(from), events->names.end()};
    }

    RecordingRouter router;
};

// Wraps a room record the way opcode 1006 carries it. The record's own id may be empty, which the
// handler logs and otherwise ignores.
proto::SCRoomUpdate RoomUpdate(const proto::RoomInfo& r) {
    proto::SCRoomUpdate u;
    *u.mutable_room() = r;
    return u;
}
// Wraps a group record for opcode 1003. Setting the field is what makes the push usable: the same
// message without a group is logged as a record without id.
proto::SCBattleMatchGroupUpdate GroupUpdate(const proto::MatchGroup& g) {
    proto::SCBattleMatchGroupUpdate u;
    *u.mutable_group() = g;
    return u;
}

TEST_F(RoomControllerPushTest, RegistersTheNineOpcodesInOrder) {
    // The whole vector is compared, so a change in the order of the controller's registrations
    // fails here as well as a missing or additional opcode.
    EXPECT_EQ(router.registered,
              (std::vector<std::int32_t>{1006, 1008, 1007, 1003, 1001, 1009, 1004, 1005, 1010}));
    for (std::int32_t op : RoomController::PUSH_OPCODES)
        EXPECT_TRUE(router.HasHandler(op)) << op;
    // Nine registrations from SetUp and nine from this call give 18. The router logs no duplicate,
    // which shows that the first nine had been taken off before the second nine went on.
    Ctl().RegisterRouter(&router);
    EXPECT_EQ(router.registered.size(), 18u) << "registering again unregisters first";
    EXPECT_EQ(CountLines("duplicate msg handler register"), 0);
    Ctl().UnregisterRouter();
    for (std::int32_t op : RoomController::PUSH_OPCODES)
        EXPECT_FALSE(router.HasHandler(op)) << op;
}

// One router is shared by two controllers in turn and by handlers of another owner, added before
// or after them. Removal has to go by owner: the first controller must leave nothing behind, and
// the second must not take the other owner's opcodes with it.
TEST_F(RoomControllerPushTest, RecreatedControllerLeavesOneHandlerPerOpcodeBesideTheUserLogIn) {
    for (bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst);
        RecordingRouter shared;
        int kicked = 0;
        // Just the address matters, as an owner key different from either controller.
        const int owner = 0;
        auto user = [&] {
            shared.RegisterMsgHandler(1021, &owner, [](orn::StreamMsgRouter&, const orn::StreamMsg&) {});
            shared.RegisterMsgHandler(1041, &owner,
                                      [&](orn::StreamMsgRouter&, const orn::StreamMsg&) { ++kicked; });
        };
        if (userFirst) user();
        auto first = std::make_unique<RoomController>();
        first->RegisterRouter(&shared);
        // The handlers have to come off here, before the object is freed. If they stayed, the
        // second controller's registration would be logged as a duplicate, which the last line of
        // the test rules out.
        first->OnDestroy();
        first.reset();
        auto second = std::make_unique<RoomController>();
        second->RegisterRouter(&shared);
        if (!userFirst) user();
        for (std::int32_t op : {1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1021, 1041})
            EXPECT_TRUE(shared.HasHandler(op)) << op;
        shared.Dispatch(orn::StreamMsg(1041));
        EXPECT_EQ(kicked, 1);
        shared.Dispatch(orn::StreamMsg(1005));
        // The log is counted over the whole test, so each pass has to add exactly one line: 1
        // after the first pass, 2 after the second. A handler left over from the first controller
        // would make it more.
        EXPECT_EQ(CountLines("OnSCPushMatchStoped"), userFirst ? 1 : 2);
        second->OnDestroy();
        // Destroying the controller must leave the other owner's handler on the router.
        EXPECT_TRUE(shared.HasHandler(1041));
    }
    EXPECT_EQ(CountLines("duplicate msg handler register"), 0);
}

// One push and its expected effect: the state before, the payload, the events emitted in order,
// the current id afterwards and the log line that must appear exactly once more.
struct PushRow {
    const char* name;
    std::int32_t op;
    // A function rather than a string, so that each row builds its own message, and an empty or
    // broken payload can stand beside the serialized ones.
    std::function<std::string()> payload;
    std::string currentBefore; // "" none, else a stored table made current
    std::vector<std::string> events;
    std::string tidAfter;
    const char* logLine;
};

TEST_F(RoomControllerPushTest, EachOpcodeForTheCurrentAndForAnotherTable) {
    // Installs the receiver for match info, which writes to the journal. Without it the activation
    // row would log a warning instead, as the next test shows.
    Sink();
    // Ids decide the outcome. A group update makes its group current even when another one was,
    // while a room update or a kick acts on the current table only if the ids match. In "room
    // kicked with no table" the empty payload gives an empty room id, equal to the empty current
    // id, and still no event may follow. A stop push is just logged.
    const std::vector<PushRow> rows = {
        {"activate", 1001,
         [] {
             proto::SCBattleMatchingActivate a;
             a.mutable_matchinfo()->set_matchid("m1");
             return Bytes(a);
         },
         "", {"MATCH_ACTIVATED"}, "", "OnSCPushMatchActivate"},
        {"group update", 1003, [] { return Bytes(GroupUpdate(Group("g1", {{"u1", 0}}))); }, "",
         {"CURRENT_RID_CHANGED", "MATCH_GROUP_INFO_UPDATED"}, "g1", "OnSCPushMatchGroupUpdate"},
        {"group update, another group", 1003, [] { return Bytes(GroupUpdate(Group("g2", {{"u1", 0}}))); }, "g1",
         {"CURRENT_RID_CHANGED", "MATCH_GROUP_INFO_UPDATED"}, "g2", "OnSCPushMatchGroupUpdate"},
        {"group update without group", 1003, [] { return std::string(); }, "g1", {}, "g1",
         "table record without id:1003"},
        {"stop", 1005, [] { return std::string(); }, "g1", {}, "g1", "OnSCPushMatchStoped"},
        {"room update, current", 1006, [] { return Bytes(RoomUpdate(Room("r1", {{"u1", 0}}))); }, "r1",
         {"ROOM_INFO_UPDATED"}, "r1", "OnSCPushRoomUpdate"},
        {"room update, another room", 1006, [] { return Bytes(RoomUpdate(Room("r2", {{"u1", 0}}))); }, "r1", {},
         "r1", "OnSCPushRoomUpdate"},
        {"room update with empty id", 1006, [] { return Bytes(RoomUpdate(Room("", {{"u1", 0}}))); }, "r1", {},
         "r1", "table record without id:1006"},
        {"room kicked, current", 1007,
         [] {
             // The kicked id equals the current one, so the current id is emptied and ROOM_KICKED
             // goes out.
             proto::SCRoomKicked k;
             k.set_roomid("r1");
             return Bytes(k);
         },
         "r1", {"ROOM_KICKED"}, "", "OnSCPushRoomKicked"},
        {"room kicked, another room", 1007,
         [] {
             // With "r1" current, a kick from "r9" is logged but changes neither the current id
             // nor the event list.
             proto::SCRoomKicked k;
             k.set_roomid("r9");
             return Bytes(k);
         },
         "r1", {}, "r1", "OnSCPushRoomKicked"},
        {"room kicked with no table", 1007, [] { return std::string(); }, "", {}, "", "OnSCPushRoomKicked"},
        {"group kicked, current", 1010,
         [] {
             // Group kicks follow the same id rule as room kicks but emit an event of their own,
             // MATCH_ROOM_KICKED.
             proto::SCBattleMatchKicked k;
             k.set_gid("g1");
             return Bytes(k);
         },
         "g1", {"MATCH_ROOM_KICKED"}, "", "OnSCPushMatchKicked"},
        {"group kicked, another group", 1010,
         [] {
             proto::SCBattleMatchKicked k;
             k.set_gid("g9");
             return Bytes(k);
         },
         "g1", {}, "g1", "OnSCPushMatchKicked"},
        {"undecodable", 1006, [] { return std::string("\xff\xff\xff"); }, "r1", {}, "r1",
         "decode push msg failed:1006"},
    };
    for (const PushRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share one model, so the current id of the previous row is emptied before the next
        // row sets up its own.
        model->InitMetadata();
        model->SetCurrentTID("");
        if (!row.currentBefore.empty()) {
            // The first letter of the id picks the kind of record: "r1" is stored as a room, "g1"
            // as a group. A room has to be made current by hand, whereas storing a group does that
            // by itself.
            if (row.currentBefore[0] == 'r') {
                model->UpdateTableByRoomInfo(Room(row.currentBefore, {{"u1", 0}}));
                model->SetCurrentTID(row.currentBefore);
            } else {
                model->UpdateTableByMatchGroupInfo(Group(row.currentBefore, {{"u1", 0}}));
            }
        }
        // Taken after the preparation, because storing a group or setting the id can emit events
        // that do not belong to the push.
        const std::size_t from = events->names.size();
        const int lines = CountLines(row.logLine);
        PushMsg(row.op, row.payload());
        EXPECT_EQ(Since(from), row.events);
        EXPECT_EQ(model->CurrentTID(), row.tidAfter);
        // Counted as a difference, since several rows expect the same text, such as
        // "OnSCPushRoomUpdate" for both the current and another room.
        EXPECT_EQ(CountLines(row.logLine), lines + 1);
        if (std::string(row.name) == "room update, another room") {
            EXPECT_NE(model->GetTableInfo("r2"), nullptr) << "another room is stored";
        }
    }
    // The journal holds events as well as match info, so its first entry shows that the first row
    // handed "m1" to the receiver before MATCH_ACTIVATED was emitted.
    EXPECT_EQ(journal.front(), "UpdateMatchInfo:m1");
}

// Sink() is left out on purpose here: with nobody to take the match info the controller logs one
// warning, and listeners still get the event.
TEST_F(RoomControllerPushTest, ActivateWithoutABattleModelWarnsAndStillEmits) {
    proto::SCBattleMatchingActivate a;
    a.mutable_matchinfo()->set_matchid("m1");
    PushMsg(1001, a);
    EXPECT_EQ(events->names, (std::vector<std::string>{"MATCH_ACTIVATED"}));
    EXPECT_EQ(CountLines("no match info sink"), 1);
}

// Run with and without a current group, because a failure push has to have the same result in both
// cases: empty current id, no stored "g1", one event and three refresh requests.
TEST_F(RoomControllerPushTest, MatchFailRefreshesTablesClearsAndEmitsTheCode) {
    for (bool withTable : {true, false}) {
        SCOPED_TRACE(withTable);
        if (withTable) model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
        const std::size_t from = events->names.size();
        const std::size_t bodies = events->bodies.size();
        const std::size_t requests = server->RequestCount();
        proto::SCBattleMatchingFail f;
        f.set_errorcode(77);
        PushMsg(1004, f);
        EXPECT_EQ(Since(from), (std::vector<std::string>{"MATCH_ROOM_FAILED"}));
        EXPECT_EQ(model->CurrentTID(), "");
        EXPECT_EQ(model->GetTableInfo("g1"), nullptr);
        ASSERT_EQ(events->bodies.size(), bodies + 1);
        // The pointer form of any_cast gives null when the stored type differs, so the event body
        // must hold exactly a std::int32_t. Another integer type would fail here although the
        // value were equal.
        const auto* code = std::any_cast<std::int32_t>(&events->bodies.back());
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(*code, 77);
        // The event is out as soon as the push returns, but the requests travel through the HTTP
        // worker, so they have to be waited for.
        ASSERT_TRUE(Pump([&] { return server->RequestCount() == requests + 3; }));
        const auto sent = server->Requests();
        std::vector<std::string> paths;
        for (std::size_t i = requests; i < sent.size(); ++i)
            paths.push_back(sent[i].method + " " + sent[i].path);
        EXPECT_EQ(paths, (std::vector<std::string>{"GET /metadata/refresh/gds", "GET /metadata/refresh/kvconf",
                                                   "GET /metadata/refresh/mapconf"}));
        // A predicate that stays false makes Pump run for its whole limit. This lets the answers
        // of this pass arrive before the next pass takes its counts.
        Pump([] { return false; }, 100);
    }
    EXPECT_TRUE(hooks.blocker.calls.empty()) << "the refreshes never block";
}

// Just one invitation is on show at a time. The first goes out at once, later ones wait, and each
// TriggerHandleInvite releases the next.
TEST_F(RoomControllerPushTest, InvitationsGoOutOneAtATimeOldestFirst) {
    model->UpdateTableByRoomInfo(Room("r1", {{"u1", 0}}));
    model->SetCurrentTID("r1");
    std::vector<std::string> shown;
    // Rebuilds the list from all event bodies on each call, so it holds every invitation emitted
    // so far in order. Bodies of another type are passed over.
    auto note = [&] {
        shown.clear();
        for (const auto& b : events->bodies) {
            if (const auto* inv = std::any_cast<std::shared_ptr<const InviteInfo>>(&b))
                shown.push_back((*inv)->RoomID + "/" + (*inv)->MatchType + "/" + (*inv)->PlayerName);
        }
    };
    // The room message has no match type field. The controller fills in "room" itself, which is
    // why the expected text reads "r5/room/ann".
    auto roomInvite = [](const std::string& rid, const std::string& who) {
        proto::SCRoomInvite i;
        i.set_rid(rid);
        i.set_username(who);
        return i;
    };
    auto groupInvite = [](const std::string& gid, const std::string& type, const std::string& who) {
        proto::SCBattleMatchingInvite i;
        i.set_gid(gid);
        i.set_matchtype(type);
        i.set_username(who);
        return i;
    };
    PushMsg(1008, roomInvite("r1", "self")); // the current room: never queued
    PushMsg(1008, roomInvite("r5", "ann"));
    PushMsg(1009, groupInvite("g2", "rank", "bob"));
    PushMsg(1008, roomInvite("r5", "ann"));
    PushMsg(1009, groupInvite("g3", "quick", "cid"));
    note();
    EXPECT_EQ(shown, (std::vector<std::string>{"r5/room/ann"}));
    // Five pushes: the one for the current room is dropped, the first for "r5" is shown, and three
    // wait. The second "r5" from "ann" is one of them, since equal invitations are not merged.
    EXPECT_EQ(Ctl().PendingInviteCount(), 3u);
    Pump([] { return false; }, 50);
    note();
    EXPECT_EQ(shown.size(), 1u) << "nothing more without TriggerHandleInvite";
    const std::vector<std::string> order = {"r5/room/ann", "g2/rank/bob", "r5/room/ann", "g3/quick/cid"};
    // After step i the first i + 1 entries must have been shown: i = 1 adds "g2/rank/bob", and i =
    // 3 completes the list of four.
    for (std::size_t i = 1; i < order.size(); ++i) {
        Ctl().TriggerHandleInvite();
        note();
        EXPECT_EQ(shown, std::vector<std::string>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(i + 1)));
    }
    // The queue is empty by now, so this just ends the wait on the last invitation. That is why
    // "g4" below can go out at once, without another trigger.
    Ctl().TriggerHandleInvite();
    EXPECT_TRUE(Ctl().HandleInvite());
    // Storing the group makes "g1" current, so the invitation to "g1" that follows is dropped like
    // the one to the current room above.
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    PushMsg(1009, groupInvite("g1", "rank", "self"));
    PushMsg(1009, groupInvite("g4", "rank", "dan"));
    note();
    EXPECT_EQ(shown.back(), "g4/rank/dan");
    Ctl().OnDestroy();
    EXPECT_EQ(Ctl().PendingInviteCount(), 0u);
    // HandleInvite answers true when nothing is waiting, also after the controller was destroyed.
    EXPECT_TRUE(Ctl().HandleInvite());
}

// ---- lobby events ----

TEST_F(RoomControllerPushTest, LobbyEventsActOnlyWhileRegistered) {
    OpenHome();
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    auto emit = [&](std::string_view n) { gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(n))); };
    emit(GGE::ROOM_DESTROY);
    th().Step(30);
    EXPECT_EQ(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready) << "not registered yet";
    // Registering twice and unregistering once has to leave no listener behind, otherwise the
    // event below would still close the lobby.
    Ctl().RegisterEventHandler();
    Ctl().RegisterEventHandler();
    Ctl().UnregisterEventHandler();
    emit(GGE::ROOM_DESTROY);
    th().Step(30);
    EXPECT_EQ(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready) << "unregistered";
}

TEST_F(RoomControllerPushTest, DestroyAndKickedGoHomeClearingThePanelStack) {
    Ctl().RegisterEventHandler();
    // No home frame exists yet, so the handler can do no more than log that. The home frame is
    // opened afterwards for the two real runs.
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_DESTROY)));
    EXPECT_EQ(CountLines("no frame: ui_home"), 1);
    OpenHome();
    for (auto name : {GGE::ROOM_DESTROY, GGE::ROOM_KICKED}) {
        SCOPED_TRACE(std::string(name));
        OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
        // Home and lobby are both on the panel stack. Going home must take it from 2 to 1, so the
        // lobby is removed and not merely covered.
        ASSERT_EQ(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 2);
        gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(name)));
        ASSERT_TRUE(StepTo("ui_home", FS::Ready));
        th().Step(30);
        EXPECT_EQ(fm().GetStackCount(fm().GetGUIFrameLayer("ui_panel")), 1);
        EXPECT_NE(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);
        EXPECT_FALSE(fm().GetFrame("ui_home")->FrameInfo()->BackwardForbidden) << "the flag is restored";
    }
}

// One state in which an invitation was accepted, and what the controller must do with it: the
// request sent, the frame opened and the number of resets.
struct AcceptRow {
    const char* type;
    bool idSet;
    const char* path;       // the request sent
    const char* frame;      // the frame opened, or ""
    int resets;             // ResetRoomData calls on the match room logic
};

// Whether a current id is known decides the path. Without one the controller creates a new table.
// With one, a room gets the current car by "/room/changecar" and its lobby opens, while a group
// opens the match room after one reset and sends no request.
TEST_F(RoomControllerPushTest, AcceptedInvitationJoinsWithTheCurrentCar) {
    world->AddRoom("u1");
    world->AddGroup("u1", "rank");
    const std::vector<AcceptRow> rows = {
        {"room", false, "/room/create", "", 0},
        {"room", true, "/room/changecar", RoomView::HOME_ROOM_FRAME_ID, 0},
        {"rank", false, "/match/create", "", 0},
        {"rank", true, "", RoomView::MATCH_ROOM_FRAME_ID, 1},
    };
    // Supplies the current car, "car_7", which the request bodies must contain. Its car is reset
    // near the end to test the case without one.
    Garage();
    View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, nullptr);
    View().LoadFrame(RoomView::MATCH_ROOM_FRAME_ID, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return View().IsReady(); }, 60));
    Ctl().RegisterEventHandler();
    for (const AcceptRow& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.idSet ? " id set" : " no id"));
        model->SetMatchType(row.type);
        // "room" and "rank" share their first letter, so the second one is needed to tell them
        // apart and choose "r1" or "g1".
        model->SetCurrentTID(row.idSet ? (row.type[0] == 'r' && row.type[1] == 'o' ? "r1" : "g1") : "");
        const std::size_t sent = RoomRequests().size();
        const int resets = View().MatchRoomLogic()->ResetCount();
        gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_ACCEPT_SUCCESS)));
        if (std::string(row.frame).size()) {
            ASSERT_TRUE(StepTo(row.frame, FS::Ready));
        }
        EXPECT_EQ(View().MatchRoomLogic()->ResetCount() - resets, row.resets);
        // Joining an existing group must reset the frame logic as not new, in contrast to a
        // created group, where IsNewRoom is true.
        if (row.resets) EXPECT_FALSE(View().MatchRoomLogic()->IsNewRoom());
        if (std::string(row.path) == "/match/create") {
            // No signed-in push connection here: refused before anything is sent.
            EXPECT_EQ(hooks.toast.shown.back(), "<ID_MATCH_DISCONNECTED_FROM_MATCH_SERVER>");
            continue;
        }
        if (std::string(row.path).empty()) continue;
        ASSERT_TRUE(Pump([&] { return RoomRequests().size() == sent + 1; }));
        EXPECT_EQ(RoomRequests().back().path, row.path);
        EXPECT_NE(RoomRequests().back().body.find("car_7"), std::string::npos);
        // The lobby is closed between rows, so that a frame found open later was opened by that
        // row's own event.
        fm().Close(RoomView::HOME_ROOM_FRAME_ID);
        th().Step(30);
    }
    Garage().car.reset();
    model->SetMatchType("room");
    const std::size_t sent = RoomRequests().size();
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_ACCEPT_SUCCESS)));
    EXPECT_EQ(CountLines("no current car"), 1);
    Pump([] { return false; }, 100);
    EXPECT_EQ(RoomRequests().size(), sent);
}

// The creation event comes before the table's record. The controller has to remember that a lobby
// is wanted and open it when the push with the record arrives.
TEST_F(RoomControllerPushTest, CreatedTableOpensItsLobbyOnceItsRecordLands) {
    View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, nullptr);
    View().LoadFrame(RoomView::MATCH_ROOM_FRAME_ID, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return View().IsReady(); }, 60));
    Ctl().RegisterEventHandler();
    struct Row {
        const char* type;
        std::string_view event;
        const char* frame;
    };
    for (const Row& row : {Row{"room", GGE::ROOM_CREATE_SUCCESS, RoomView::HOME_ROOM_FRAME_ID},
                           Row{"rank", GGE::MATCH_GROUP_CREATE_SUCCESS, RoomView::MATCH_ROOM_FRAME_ID},
                           Row{"quick", GGE::MATCH_GROUP_CREATE_SUCCESS, RoomView::MATCH_ROOM_FRAME_ID}}) {
        SCOPED_TRACE(row.type);
        fm().Close(RoomView::HOME_ROOM_FRAME_ID);
        fm().Close(RoomView::MATCH_ROOM_FRAME_ID);
        th().Step(30);
        model->ClearCurrent();
        model->SetMatchType(row.type);
        const bool room = std::string(row.type) == "room";
        // A room update does not make its room current, so the id has to be set as the creation
        // answer would have done. For a group the push itself sets it.
        if (room) model->SetCurrentTID("r1");
        const int resets = View().MatchRoomLogic()->ResetCount();
        gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(row.event)));
        th().Step(10);
        EXPECT_NE(StateOf(row.frame), FS::Ready) << "waits for the record";
        if (room) {
            PushMsg(1006, RoomUpdate(Room("r1", {{"u1", 0}})));
        } else {
            PushMsg(1003, GroupUpdate(Group("g1", {{"u1", 0}})));
        }
        ASSERT_TRUE(StepTo(row.frame, FS::Ready));
        // A new group resets the match room logic once; a room lobby leaves it alone.
        EXPECT_EQ(View().MatchRoomLogic()->ResetCount() - resets, room ? 0 : 1);
        if (!room) EXPECT_TRUE(View().MatchRoomLogic()->IsNewRoom());
    }
}

TEST_F(RoomControllerPushTest, PendingWaitEndsWithUnregisterAndDestroy) {
    View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(RoomView::HOME_ROOM_FRAME_ID) != nullptr; }, 60));
    Ctl().RegisterEventHandler();
    model->SetMatchType("room");
    model->SetCurrentTID("r1");
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_CREATE_SUCCESS)));
    // The wait has begun but the record is still to come. Unregistering must cancel it, so the
    // record pushed next opens nothing.
    Ctl().UnregisterEventHandler();
    PushMsg(1006, RoomUpdate(Room("r1", {{"u1", 0}})));
    th().Step(30);
    EXPECT_NE(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready);

    Ctl().RegisterEventHandler();
    model->ClearCurrent();
    model->SetCurrentTID("r2");
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::ROOM_CREATE_SUCCESS)));
    gm().RemoveController("RoomController");
    th().Step(2);
    // Stored in the model directly, because the controller that handled the pushes is gone. This
    // is the very record the cancelled wait was for.
    model->UpdateTableByRoomInfo(Room("r2", {{"u1", 0}}));
    th().Step(30);
    EXPECT_NE(StateOf(RoomView::HOME_ROOM_FRAME_ID), FS::Ready) << "a dead controller's wait never acts";
}

} // namespace
} // namespace skarn::test
