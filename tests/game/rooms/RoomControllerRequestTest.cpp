// The room controller's requests against the local test server's rooms world, through the real router with
// the block-screen filter and the application's HTTP worker.
#include "game/rooms/RoomController.h"

#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

// Turns a request body into text, so that table rows can compare it with a readable literal. A
// body that does not parse gives a marker, which cannot be confused with the empty text of an
// empty message.
template <typename T> std::string Decode(const std::string& body) {
    T m;
    if (!m.ParseFromString(body)) return "<undecodable>";
    return m.ShortDebugString();
}

// Adds a recording caller's handler to the HTTP fixture. The counter tells how often it ran, the
// code tells how the request ended, and the id shows what the model held at that moment.
class RoomControllerRequestTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl();
    }
    // A caller's handler that records what it saw.
    orn::HttpHandler Caller() {
        // The current id is read inside the handler, not after the wait, so a test can tell
        // whether the controller had updated the model before the caller was told.
        return [this](orn::HttpRequest& req, orn::HttpResponse& rsp) {
            ++callerRuns;
            callerCode = rsp.ErrorCode;
            callerTid = model->CurrentTID();
            journal.push_back("caller:" + req.Uri);
        };
    }
    // Waits for at least the given number of runs. In loops the counter is not reset, so tests
    // pass the count before the call plus one.
    bool WaitCaller(int runs) {
        return Pump([&] { return callerRuns >= runs; });
    }

    int callerRuns = 0;
    // No test expects -100, so this start value cannot pass for an answer, least of all for the
    // success code 0.
    std::int32_t callerCode = -100;
    std::string callerTid;
};

// One request of the table: how to call it, how to read its body, what the body must say, and
// which events the answer must emit.
struct Row {
    const char* path;
    std::function<void(RoomController&, orn::HttpHandler)> call;
    std::function<std::string(const std::string&)> decode;
    std::string body;
    std::vector<std::string> events; // emitted by the answer, in order
    // Prepares the world just before the call, for requests the world would otherwise refuse. It
    // may be null.
    std::function<void(RoomsWorld&)> before;
};

// Every request path that answers to a caller's handler, in an order the world accepts: method, path,
// decoded body, screen blocked until the answer, the events of the answer, and the caller running last.
TEST_F(RoomControllerRequestTest, EveryPathSendsItsBodyBlocksAndRunsBothHandlers) {
    std::string gid;
    // The rows depend on each other and cannot be reordered freely: the room created first is
    // "r1", later rows act in it until "/room/leave", and the match rows then use group "g1".
    // Ready set to false is expected as 0 bytes, because a proto field at its default value is not
    // written.
    const std::vector<Row> rows = {
        {"/room/create", [](RoomController& c, auto h) { c.PostRoomCreate("car_7", h); },
         Decode<proto::RoomCreateRequest>, R"(Car: "car_7")", {"CURRENT_RID_CHANGED", "ROOM_CREATE_SUCCESS"}, nullptr},
        {"/room/changecar", [](RoomController& c, auto h) { c.PostRoomChangeCar("car_8", h); },
         Decode<proto::RoomPlayerUpdateRequest>, R"(CarId: "car_8")", {}, nullptr},
        {"/room/invite", [](RoomController& c, auto h) { c.PostRoomInvite("u5", h); },
         Decode<proto::RoomInviteFriendRequest>, R"(Friend: "u5")", {}, nullptr},
        {"/room/changeready", [](RoomController& c, auto h) { c.PostRoomChangeReady(true, h); },
         Decode<proto::RoomPlayerUpdateRequest>, "Ready: true", {}, nullptr},
        {"/room/changeready", [](RoomController& c, auto h) { c.PostRoomChangeReady(false, h); },
         [](const std::string& b) { return std::to_string(b.size()) + " bytes"; }, "0 bytes", {}, nullptr},
        {"/room/changelocation", [](RoomController& c, auto h) { c.PostRoomChangeLocation(2, h); },
         Decode<proto::RoomPlayerUpdateRequest>, "Location: 2", {}, nullptr},
        {"/room/setai", [](RoomController& c, auto h) { c.PostRoomSetAI(true, 4, h); },
         Decode<proto::RoomUpdateRequest>, "EnableAI: true Loc: 4", {}, nullptr},
        {"/room/kick", [](RoomController& c, auto h) { c.PostRoomKick("u2", h); },
         Decode<proto::RoomKickMemberRequest>, R"(Uid: "u2")", {},
         [](RoomsWorld& w) { w.AddMember("r1", "u2", 1); }},
        {"/room/start", [](RoomController& c, auto h) { c.PostRoomStart(h); },
         [](const std::string& b) { return std::to_string(b.size()) + " bytes"; }, "0 bytes", {}, nullptr},
        {"/room/accept", [](RoomController& c, auto h) { c.PostRoomAccept("r1", h); },
         Decode<proto::RoomAcceptFriendRequest>, R"(RoomID: "r1")", {"ROOM_ACCEPT_SUCCESS"}, nullptr},
        {"/room/leave", [](RoomController& c, auto h) { c.PostRoomLeave(h); },
         [](const std::string& b) { return std::to_string(b.size()) + " bytes"; }, "0 bytes", {}, nullptr},
        {"/match/accept", [](RoomController& c, auto h) { c.PostAcceptMatchInvite("g1", "car_7", h); },
         Decode<proto::MatchAcceptFriendRequest>, R"(Gid: "g1" TankId: "car_7")",
         {"CURRENT_RID_CHANGED", "ROOM_ACCEPT_SUCCESS"},
         [](RoomsWorld& w) { w.AddGroup("u4", "rank"); }},
        {"/match/changecar", [](RoomController& c, auto h) { c.PostMatchChangeCar("car_9", h); },
         Decode<proto::MatchGroupUpdateRequest>, R"(CarId: "car_9")", {}, nullptr},
        {"/match/ready", [](RoomController& c, auto h) { c.PostMatchReady(true, h); },
         Decode<proto::MatchGroupUpdateRequest>, "Ready: true", {}, nullptr},
        {"/match/ready", [](RoomController& c, auto h) { c.PostMatchReady(false, h); },
         [](const std::string& b) { return std::to_string(b.size()) + " bytes"; }, "0 bytes", {}, nullptr},
        {"/match/invite", [](RoomController& c, auto h) { c.PostMatchInviteFriend("u5", "rank", h); },
         Decode<proto::MatchInviteFriendRequest>, R"(Friend: "u5" MatchType: "rank")", {}, nullptr},
        {"/match/start", [](RoomController& c, auto h) { c.PostStartMatching("game_mode_football", "rank", h); },
         Decode<proto::MatchStartReq>, R"(MatchType: "rank" MatchMode: "game_mode_football")", {},
         [](RoomsWorld& w) {
             // User "u1" joined the group that "u4" founded. To start matching, "u1" has to lead
             // and "u4" has to be ready; the world refuses a start when either is missing.
             w.SetLeader("g1", "u1");
             w.SetReady("g1", "u4", true);
             w.MatchHolds();
         }},
        {"/match/stop", [](RoomController& c, auto h) { c.PostCancelMatching("rank", h); },
         Decode<proto::MatchStopReq>, R"(MatchType: "rank")", {}, nullptr},
        {"/match/kick", [](RoomController& c, auto h) { c.PostMatchKick("u4", h); },
         Decode<proto::MatchGroupKickRequest>, R"(Uid: "u4")", {}, nullptr},
        {"/match/leave", [](RoomController& c, auto h) { c.PostMatchLeaveGroup(h); },
         [](const std::string& b) { return std::to_string(b.size()) + " bytes"; }, "0 bytes", {}, nullptr},
    };
    // A type that no row sets, so that the change to "room" and later to "rank" can be seen.
    model->SetMatchType("none");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + std::string(" ") + row.body);
        if (row.before) row.before(*world);
        // The counts are taken after the row's preparation and before its call, so the checks
        // below see just what this request caused.
        const std::size_t sentBefore = Sent(row.path).size();
        const std::size_t eventsBefore = events->names.size();
        const int runs = callerRuns;
        const std::size_t blocksBefore = hooks.blocker.calls.size();
        row.call(Ctl(), Caller());
        ASSERT_TRUE(WaitCaller(runs + 1));
        const auto sent = Sent(row.path);
        // Some paths occur twice, such as "/room/changeready" with true and false, so the check is
        // for one more request and reads the last one.
        ASSERT_EQ(sent.size(), sentBefore + 1);
        EXPECT_EQ(sent.back().method, "POST");
        EXPECT_EQ(row.decode(sent.back().body), row.body);
        EXPECT_EQ(callerCode, 0);
        const std::vector<std::string> emitted(events->names.begin() + static_cast<std::ptrdiff_t>(eventsBefore),
                                               events->names.end());
        // Compared as a whole list, so an answer that emits an additional event or the right ones
        // in another order fails too.
        EXPECT_EQ(emitted, row.events);
        // The answer's own block and unblock (the refreshes before "/match/accept" do not block).
        const std::vector<std::string> blocks(hooks.blocker.calls.begin() + static_cast<std::ptrdiff_t>(blocksBefore),
                                              hooks.blocker.calls.end());
        // One pair per request: the screen is blocked when it is sent and released when it is
        // answered, and the refreshes that come first for "/match/accept" add nothing.
        EXPECT_EQ(blocks, (std::vector<std::string>{"block+icon", "unblock+icon"}));
        EXPECT_EQ(journal.back(), "caller:" + std::string(row.path)) << "the caller's handler runs last";
        const std::string p = row.path;
        if (p == "/room/create") EXPECT_EQ(model->CurrentTID(), "r1");
        if (p == "/room/accept") EXPECT_EQ(model->MatchType(), "room");
        if (p == "/room/leave") EXPECT_EQ(callerTid, "") << "the caller sees the emptied id";
        // This answer emits two events, so the entry before the last belongs to
        // CURRENT_RID_CHANGED. The type seen there is "room", left by the earlier "/room/accept",
        // which shows that the id is set first and the type "rank" after it.
        if (p == "/match/accept") {
            EXPECT_EQ(model->CurrentTID(), "g1");
            EXPECT_EQ(model->MatchType(), "rank");
            ASSERT_GE(events->typesSeen.size(), 2u);
            EXPECT_EQ(events->typesSeen[events->typesSeen.size() - 2], "room")
                << "the id change is seen with the previous match type";
        }
        // Leaving a group has to empty the current id and also drop the stored record.
        if (p == "/match/leave") {
            EXPECT_EQ(model->CurrentTID(), "");
            EXPECT_EQ(model->GetTableInfo("g1"), nullptr);
        }
    }
    EXPECT_TRUE(hooks.toast.shown.empty());
}

TEST_F(RoomControllerRequestTest, FailureToastsChangesNoModelAndStillRunsTheCaller) {
    // These are requests whose success changes the model, so each could do damage if its handler
    // ignored the failure code.
    const std::vector<std::pair<const char*, std::function<void(RoomController&, orn::HttpHandler)>>> rows = {
        {"/room/create", [](RoomController& c, auto h) { c.PostRoomCreate("car_7", h); }},
        {"/room/accept", [](RoomController& c, auto h) { c.PostRoomAccept("r1", h); }},
        {"/room/leave", [](RoomController& c, auto h) { c.PostRoomLeave(h); }},
        {"/match/leave", [](RoomController& c, auto h) { c.PostMatchLeaveGroup(h); }},
    };
    // Gives the model a current group and a type that must come through all four failures
    // unchanged. Storing "g7" also makes it current.
    model->UpdateTableByMatchGroupInfo(Group("g7", {{"u1", 0}}));
    model->SetMatchType("rank");
    for (const auto& [path, call] : rows) {
        SCOPED_TRACE(path);
        world->FailPath(path, 1401);
        const std::size_t toasts = hooks.toast.shown.size();
        const std::size_t eventsBefore = events->names.size();
        const int runs = callerRuns;
        call(Ctl(), Caller());
        ASSERT_TRUE(WaitCaller(runs + 1));
        EXPECT_EQ(callerCode, 1401);
        // The controller's own handler shows the toast, once, and the caller still gets the code.
        EXPECT_EQ(hooks.toast.shown.size(), toasts + 1);
        EXPECT_EQ(events->names.size(), eventsBefore);
        EXPECT_EQ(model->CurrentTID(), "g7");
        EXPECT_EQ(model->MatchType(), "rank");
        EXPECT_NE(model->GetTableInfo("g7"), nullptr);
    }
    // A null caller's handler is allowed.
    world->FailPath("/room/kick", 1401);
    const std::size_t toasts = hooks.toast.shown.size();
    // With no caller to record anything, the toast is the sign that the failed answer was
    // processed.
    Ctl().PostRoomKick("u2", nullptr);
    ASSERT_TRUE(Pump([&] { return hooks.toast.shown.size() == toasts + 1; }));
}

TEST_F(RoomControllerRequestTest, UndecodableAnswerChangesNothingButRunsTheCaller) {
    // This route answers in place of the world. The code is 0, so the failure is found when the
    // body is parsed and not by the code check.
    server->Route("POST", "/room/create", Reply::Code(0, "\xff\xff\xff"));
    Ctl().PostRoomCreate("car_7", Caller());
    ASSERT_TRUE(WaitCaller(1));
    // The caller runs although the body was unusable, but no id is taken over and no event goes
    // out.
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_TRUE(events->names.empty());
    EXPECT_EQ(CountLines("decode response failed:/room/create"), 1);
}

// A failure code whose body still decodes as the success record is a failure: nothing is taken from the body.
TEST_F(RoomControllerRequestTest, AFailedAnswerWithADecodableBodyChangesNothing) {
    // Both records name "r9", an id that must not turn up in the model. If a handler parsed the
    // body before it looked at the code, "r9" would become current.
    proto::RoomCreateResult created;
    created.set_rid("r9");
    proto::RoomEnterResult entered;
    entered.set_roomid("r9");
    const std::vector<
        std::tuple<const char*, std::function<void(RoomController&, orn::HttpHandler)>, std::string>>
        rows = {
            {"/room/create", [](RoomController& c, auto h) { c.PostRoomCreate("car_7", h); },
             created.SerializeAsString()},
            {"/room/accept", [](RoomController& c, auto h) { c.PostRoomAccept("r9", h); },
             entered.SerializeAsString()},
        };
    for (const auto& [path, call, body] : rows) {
        SCOPED_TRACE(path);
        // Code 1401 is sent together with a valid success record, a combination meant to tell the
        // two checks apart.
        server->Route("POST", path, Reply::Code(1401, body));
        const std::size_t toasts = hooks.toast.shown.size();
        const int runs = callerRuns;
        call(Ctl(), Caller());
        ASSERT_TRUE(WaitCaller(runs + 1));
        EXPECT_EQ(callerCode, 1401);
        EXPECT_EQ(hooks.toast.shown.size(), toasts + 1);
        EXPECT_TRUE(events->names.empty());
        EXPECT_EQ(model->CurrentTID(), "");
        EXPECT_EQ(callerTid, "");
    }
}

// Creating a group needs a signed-in push connection, which this fixture does not have. The
// request is refused locally, and the caller gets a non-zero code through the same kind of handler
// as for a real answer.
TEST_F(RoomControllerRequestTest, CreateMatchGroupWithoutSignedInPushIsRefusedAndAnswersAtOnce) {
    Ctl().PostCreateMatchGroup("car_7", "rank", Caller());
    // Nothing is pumped between the call and this check, so the handler must have run inside
    // PostCreateMatchGroup.
    EXPECT_EQ(callerRuns, 1) << "the caller hears the refusal at once";
    EXPECT_NE(callerCode, 0);
    EXPECT_EQ(journal.back(), "caller:/match/create");
    // Gives a late request, a second toast or a second run of the caller time to show up before
    // the counts are checked.
    Pump([] { return false; }, 200);
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"<ID_MATCH_DISCONNECTED_FROM_MATCH_SERVER>"}))
        << "one toast: the refusal's";
    EXPECT_EQ(CountLines("can not create match when push disconnected"), 1);
    EXPECT_TRUE(world->Requests().empty());
    EXPECT_EQ(server->RequestCount(), 0u) << "not even the refreshes";
    EXPECT_EQ(callerRuns, 1);
    Ctl().PostCreateMatchGroup("car_7", "rank", nullptr); // no caller: nothing to answer
    EXPECT_EQ(callerRuns, 1);
}

// ---- the metadata refresh before matching ----

class RefreshMetadataTest : public RoomControllerRequestTest {
protected:
    // Each run of the callback adds an entry, so a second result would show in the length of the
    // list and could not overwrite the first one.
    void Refresh() {
        Ctl().RefreshMetadata([this](bool ok) { results.push_back(ok); });
    }
    std::vector<bool> results;
};

TEST_F(RefreshMetadataTest, AllThreeOkGivesOneTrueWithoutBlocking) {
    Refresh();
    ASSERT_TRUE(Pump([&] { return !results.empty(); }));
    // Keeps pumping after the first result. A callback run once per refresh, instead of once for
    // all three, would add more entries here.
    Pump([] { return false; }, 100);
    EXPECT_EQ(results, (std::vector<bool>{true}));
    EXPECT_TRUE(hooks.blocker.calls.empty()) << "the refreshes never block the screen";
    EXPECT_TRUE(hooks.toast.shown.empty());
    // Goes past the thirty seconds of the time-out, which has to be cancelled or ignored once the
    // result has been given.
    th().StepFor(31.0);
    EXPECT_EQ(results.size(), 1u) << "the time-out does not fire after the answer";
}

// Several refreshes may fail, but they count as one operation: the first failure settles it with
// one false and one toast.
TEST_F(RefreshMetadataTest, FailuresGiveOneToastAndOneFalse) {
    metadata->FailRefresh(5);
    Refresh();
    ASSERT_TRUE(Pump([&] { return !results.empty(); }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"<ID_MATCH_ROOM_REFRESH_METADATA_FAILED>"}));
}

TEST_F(RefreshMetadataTest, OneNeverAnsweredTimesOutOnceAfterThirtySeconds) {
    // A stalled reply keeps its request open until ReleaseStalled. Just the kvconf refresh gets
    // it, so two of three answers arrive and the result must still wait for the last.
    Reply stall = Reply::Code(0);
    stall.stall = true;
    server->RoutePrefix("GET", "/metadata/refresh/kvconf", stall);
    Refresh();
    ASSERT_TRUE(Pump([&] { return server->RequestCount() == 3; }));
    // After 29 seconds nothing may have been reported. Another 1.5 bring the total to 30.5, just
    // past the limit, and the time-out gives its false.
    th().StepFor(29.0);
    EXPECT_TRUE(results.empty());
    th().StepFor(1.5);
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    // The held answer now arrives after the time-out has already settled the refresh. It must
    // neither add a result nor show a second toast.
    server->ReleaseStalled();
    Pump([] { return false; }, 300);
    th().StepFor(1.0);
    EXPECT_EQ(results, (std::vector<bool>{false})) << "a late completion changes nothing";
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
}

// Accepting an invitation refreshes the metadata first and sends "/match/accept" after a good
// result. When the refresh fails, the toast is all that happens: the caller's handler does not
// run, unlike the refusal in PostCreateMatchGroup.
TEST_F(RefreshMetadataTest, AcceptAfterAFailedRefreshSendsNothing) {
    metadata->FailRefresh(5);
    Ctl().PostAcceptMatchInvite("g1", "car_7", Caller());
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Sent("/match/accept").empty());
    EXPECT_EQ(callerRuns, 0);
}

// ---- "/match/status" ----

class MatchStatusTest : public RoomControllerRequestTest {
protected:
    // Sets the world's answer, asks for the status and waits until the request was sent, then
    // pumps on so the answer is handled. The wait looks for any status request, so it is meant for
    // one call per test.
    void Status(const proto::MatchStatus& s) {
        world->SetStatusPayload(Bytes(s));
        Ctl().RefreshMatching();
        ASSERT_TRUE(Pump([&] { return !Sent("/match/status").empty(); }));
        Pump([] { return false; }, 200);
    }
};

// The answer holds both a match and a group. Just the match may be used.
TEST_F(MatchStatusTest, MatchWinsOverGroup) {
    Sink();
    proto::MatchStatus s;
    s.mutable_match()->set_matchid("m1");
    *s.mutable_group() = Group("g1", {{"u1", 0}});
    Status(s);
    EXPECT_EQ(Sent("/match/status").front().method, "GET");
    // The full journal is compared: the match info goes to the receiver before the event, and no
    // event of the group follows. The current id stays empty for the same reason.
    EXPECT_EQ(journal, (std::vector<std::string>{"UpdateMatchInfo:m1", "MATCH_ACTIVATED"}));
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_TRUE(hooks.blocker.calls.size() == 2u) << "blocked until the answer";
}

TEST_F(MatchStatusTest, GroupBecomesCurrent) {
    proto::MatchStatus s;
    *s.mutable_group() = Group("g1", {{"u1", 0}});
    Status(s);
    EXPECT_EQ(model->CurrentTID(), "g1");
    EXPECT_EQ(events->names, (std::vector<std::string>{"CURRENT_RID_CHANGED", "MATCH_GROUP_INFO_UPDATED"}));
}

// A status answer treats a room like a room push: the record is stored, but since "r4" is not
// current no event is emitted and the id stays empty.
TEST_F(MatchStatusTest, RoomThatIsNotCurrentIsStoredSilently) {
    proto::MatchStatus s;
    *s.mutable_room() = Room("r4", {{"u1", 0}});
    Status(s);
    EXPECT_NE(model->GetTableInfo("r4"), nullptr);
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_TRUE(events->names.empty());
}

TEST_F(MatchStatusTest, EmptyOrFailedGoesBackHome) {
    // Going home sends a leave request just when a lobby frame is open, so one is needed here. The
    // test after this one covers the case without it.
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    Status(proto::MatchStatus());
    ASSERT_TRUE(Pump([&] { return !Sent("/match/leave").empty(); }));
    EXPECT_EQ(CountLines("back home with /match/status response"), 1);

    // A failed status request ends the same way as an empty one, with a leave request. It also
    // shows a toast for the code.
    world->FailPath("/match/status", 1401);
    Ctl().RefreshMatching();
    // Two leaves in total: one from the empty answer above and one from this failure.
    ASSERT_TRUE(Pump([&] { return Sent("/match/leave").size() == 2u && !hooks.toast.shown.empty(); }));
}

TEST_F(MatchStatusTest, NoLobbyFrameSendsNothingMore) {
    Status(proto::MatchStatus());
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Sent("/match/leave").empty());
}

// ---- leaving ----

TEST_F(RoomControllerRequestTest, RequestBackHomeOverFramesAndAnswers) {
    // Three frame states times two answers give six passes. The open frame decides how going home
    // is announced, and the answer decides whether it happens at all.
    enum class Open { None, Match, Home };
    for (Open open : {Open::None, Open::Match, Open::Home}) {
        for (bool leaveOk : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(open)) + (leaveOk ? " ok" : " fails"));
            // Both frames are destroyed, not just closed, so each pass begins without frame logic
            // left from the one before.
            fm().Destroy(RoomView::HOME_ROOM_FRAME_ID);
            fm().Destroy(RoomView::MATCH_ROOM_FRAME_ID);
            th().Step(20);
            if (open == Open::Match) OpenLobby(RoomView::MATCH_ROOM_FRAME_ID);
            if (open == Open::Home) OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
            View();
            // Code 0 makes the path succeed again, which undoes the failure set by an earlier
            // pass.
            world->FailPath("/match/leave", leaveOk ? 0 : 1401);
            model->InitMetadata();
            model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
            // Storing the group has emitted events of its own. They are dropped here so that the
            // lists below hold just what the way home causes.
            events->names.clear();
            events->tidsSeen.clear();
            const std::size_t leaves = Sent("/match/leave").size();
            const std::size_t toasts = hooks.toast.shown.size();
            Ctl().RequestBackHome();
            // Without a lobby frame there is nothing to leave: no request is sent, and the
            // remaining checks do not apply.
            if (open == Open::None) {
                Pump([] { return false; }, 100);
                EXPECT_EQ(Sent("/match/leave").size(), leaves);
                continue;
            }
            ASSERT_TRUE(Pump([&] { return router->PendingCount() == 0 && Sent("/match/leave").size() == leaves + 1; }));
            ASSERT_TRUE(Pump([&] { return hooks.blocker.blocks == 0; }));
            auto* logic = View().MatchRoomLogic();
            if (leaveOk) {
                EXPECT_EQ(model->CurrentTID(), "");
                // The match room is told to quit through its logic object, whereas the home room
                // lobby is left by the ROOM_DESTROY event.
                if (open == Open::Match) {
                    ASSERT_NE(logic, nullptr);
                    EXPECT_TRUE(logic->IsMatchQuit());
                } else {
                    EXPECT_EQ(events->names, (std::vector<std::string>{"ROOM_DESTROY"}));
                    EXPECT_EQ(events->tidsSeen, (std::vector<std::string>{""})) << "cleared before ROOM_DESTROY";
                }
            } else {
                // A refused leave keeps the group current and the lobby as it was, so the player
                // is not sent home while the server still has them in the group.
                EXPECT_EQ(model->CurrentTID(), "g1");
                EXPECT_TRUE(events->names.empty());
                if (open == Open::Match) EXPECT_FALSE(logic->IsMatchQuit());
                EXPECT_EQ(hooks.toast.shown.size(), toasts + 2) << "both handlers run the shared check";
            }
        }
    }
}

// The forced way home uses the same two announcements as RequestBackHome but sends no request.
// With no lobby open it does nothing.
TEST_F(RoomControllerRequestTest, ForceBackHomeSendsNothing) {
    View();
    Ctl().ForceBackHome();
    EXPECT_TRUE(events->names.empty());
    OpenLobby(RoomView::HOME_ROOM_FRAME_ID);
    Ctl().ForceBackHome();
    EXPECT_EQ(events->names, (std::vector<std::string>{"ROOM_DESTROY"}));
    // The home lobby is closed first, so that the match room is the open frame when ForceBackHome
    // chooses what to do.
    fm().Close(RoomView::HOME_ROOM_FRAME_ID);
    OpenLobby(RoomView::MATCH_ROOM_FRAME_ID);
    Ctl().ForceBackHome();
    EXPECT_TRUE(View().MatchRoomLogic()->IsMatchQuit());
    Pump([] { return false; }, 100);
    EXPECT_TRUE(RoomRequests().empty());
}

// ---- practice, cars, battle ----

TEST_F(RoomControllerRequestTest, StartPracticeClearsTheChoiceAndLeavesTheGarageStage) {
    UseRender();
    // The failing pass has to come first: the recorded exits are not cleared between passes, so an
    // earlier success would leave "garage" in the list that must be empty.
    for (bool ok : {false, true}) {
        world->FailPath("/match/start_training", ok ? 0 : 1401);
        model->IsPractice = true;
        const std::size_t sent = Sent("/match/start_training").size();
        Ctl().PostStartPractice("car_7", "map_1");
        ASSERT_TRUE(Pump([&] { return Sent("/match/start_training").size() == sent + 1; }));
        ASSERT_TRUE(Pump([&] { return hooks.blocker.blocks == 0 && router->PendingCount() == 0; }));
        Pump([] { return false; }, 100);
        EXPECT_EQ(Decode<proto::StartTrainingMatchReq>(Sent("/match/start_training").back().body),
                  R"(TankId: "car_7" MapId: "map_1")");
        // The choice is cleared by a successful start. After a failure it stays set, and the
        // garage stage is not left.
        EXPECT_EQ(model->IsPractice, !ok);
        EXPECT_EQ(exits, ok ? std::vector<std::string>{"garage"} : std::vector<std::string>{});
    }
}

// Changing the car posts the new car and opens the lobby it belongs to. Both frames are loaded in
// advance, so the test can step until each is ready.
TEST_F(RoomControllerRequestTest, ChangeCarPostsThenOpensTheLobby) {
    View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, nullptr);
    View().LoadFrame(RoomView::MATCH_ROOM_FRAME_ID, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return View().IsReady(); }, 60));
    Ctl().ChangeCarInHomeRoom("car_2");
    ASSERT_TRUE(StepTo(RoomView::HOME_ROOM_FRAME_ID, FS::Ready));
    ASSERT_TRUE(Pump([&] { return Sent("/room/changecar").size() == 1; }));
    EXPECT_EQ(Decode<proto::RoomPlayerUpdateRequest>(Sent("/room/changecar")[0].body), R"(CarId: "car_2")");

    Ctl().ChangeCarInMatchRoom("car_3");
    // The count is still the total for this logic object, so 1 also shows that the change in the
    // home room did not reset it.
    EXPECT_EQ(View().MatchRoomLogic()->ResetCount(), 1);
    EXPECT_TRUE(View().MatchRoomLogic()->IsNewRoom());
    ASSERT_TRUE(StepTo(RoomView::MATCH_ROOM_FRAME_ID, FS::Ready));
    ASSERT_TRUE(Pump([&] { return Sent("/match/changecar").size() == 1; }));
}

// The callback is kept back when the type is "rank" and the match room is open. In every other
// state tried here it runs inside the call.
TEST_F(RoomControllerRequestTest, EnterBattleHandsTheCallbackToTheMatchRoomOnlyForRank) {
    int runs = 0;
    model->SetMatchType("rank");
    Ctl().EnterBattle([&] { ++runs; });
    EXPECT_EQ(runs, 1) << "no match room frame";
    OpenLobby(RoomView::MATCH_ROOM_FRAME_ID);
    for (const char* type : {"quick", "room", ""}) {
        model->SetMatchType(type);
        Ctl().EnterBattle([&] { ++runs; });
    }
    // One run without a frame and three for the types "quick", "room" and the empty one give 4.
    EXPECT_EQ(runs, 4);
    model->SetMatchType("rank");
    Ctl().EnterBattle([&] { ++runs; });
    // Still 4: the callback was handed to the match room logic, which now counts as started.
    // Calling the stored callback below brings the count to 5.
    EXPECT_EQ(runs, 4);
    auto* logic = View().MatchRoomLogic();
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(logic->IsMatchStart());
    ASSERT_TRUE(logic->EnterBattleCb());
    logic->EnterBattleCb()();
    EXPECT_EQ(runs, 5);
}

TEST_F(RoomControllerRequestTest, EnterBattleWithAForeignMatchRoomLogicRunsAtOnce) {
    // Opens the frame by its plain description, without the match room logic attached. There is
    // nobody to keep the callback, so it has to run at once or the battle would not be entered.
    fm().Open(Info(RoomView::MATCH_ROOM_FRAME_ID, "ui_panel"));
    ASSERT_TRUE(StepTo(RoomView::MATCH_ROOM_FRAME_ID, FS::Ready));
    model->SetMatchType("rank");
    int runs = 0;
    Ctl().EnterBattle([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(CountLines("ui_match_room has no MatchRoomFrameLogic"), 1);
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

class MatchingMetadataTest : public RoomsHttpTest {};

// Follows the matching configuration from its registration through a good blob to a broken one.
// Until the first blob is served there is no configuration at all.
TEST_F(MatchingMetadataTest, TheServedBlobReplacesTheConfigAndGivesTimeOutsByType) {
    model->InitMetadata();
    const auto md = svc->GetMetadata("matching");
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(md->Period(), AppDef::MetadataDefaultRefreshPeriod);
    EXPECT_EQ(model->MatchingConf(), nullptr);

    proto::MatchingConfig conf;
    auto* rule = conf.add_rules();
    rule->set_matchtype("rank");
    rule->set_matchingtimeoutduration(60);
    metadata->SetBlob("matching", "h-matching", Bytes(conf));
    // The start value marks that no callback has come yet, so the wait below ends on any real
    // code, good or bad.
    int code = -100;
    svc->RefreshMetadata("matching", false, [&](const std::string&, int c) { code = c; });
    ASSERT_TRUE(Pump([&] { return code != -100; }));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(CountLines("rebuild matching config"), 1);
    ASSERT_NE(model->MatchingConf(), nullptr);
    EXPECT_EQ(model->GetMaxMatchingTime("rank"), 60);
    // A type without a rule gives 0 and a log line, so callers get a number even for types the
    // configuration does not know.
    EXPECT_EQ(model->GetMaxMatchingTime("quick"), 0);
    EXPECT_EQ(CountLines("match type unknown:quick"), 1);

    // A blob that does not decode keeps the previous configuration.
    metadata->SetBlob("matching", "h-bad", "\xff\xff\xff");
    // Set back to the start value, since the 0 from the first refresh would end the next wait at
    // once.
    code = -100;
    svc->RefreshMetadata("matching", false, [&](const std::string&, int c) { code = c; });
    ASSERT_TRUE(Pump([&] { return code != -100; }));
    EXPECT_EQ(CountLines("decode matching config failed"), 1);
    // The time for "rank" is still 60, so the new blob is decoded before it replaces anything.
    EXPECT_EQ(model->GetMaxMatchingTime("rank"), 60);
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

TEST_F(RoomControllerRequestTest, LateAnswerAfterTheControllerIsGoneOnlyReachesTheCaller) {
    // Holds the answer back so the controller can be removed while the request is under way. The
    // request has reached the server before that happens.
    world->HoldPath("/room/create");
    Ctl().PostRoomCreate("car_7", Caller());
    ASSERT_TRUE(Pump([&] { return Sent("/room/create").size() == 1u; }));
    gm().RemoveController("RoomController");
    th().Step();
    world->ReleaseHeld();
    ASSERT_TRUE(WaitCaller(1));
    // The answer itself is a success, but the part that would store the id and emit the events
    // belongs to the controller and must not run any more. The caller's handler does not depend on
    // it.
    EXPECT_EQ(callerCode, 0);
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_TRUE(events->names.empty());
}

// Exceptions from listeners and callers must stay where they are thrown: the controller goes on to
// its next event, and the router goes on to its next request.
TEST_F(RoomControllerRequestTest, ThrowingCallerAndEventHandlersLeaveTheRestRunning) {
    struct Thrower {
        void On(const orn::Event&) { throw std::runtime_error("listener failed"); }
    } thrower;
    gm().EventMgr().RegisterHandler(GGE::CURRENT_RID_CHANGED, orn::EventMgr::EventHandler(&thrower, &Thrower::On));
    Ctl().PostRoomCreate("car_7", [](orn::HttpRequest&, orn::HttpResponse&) { throw std::runtime_error("caller"); });
    // The creation answer emits CURRENT_RID_CHANGED first, and there the listener throws. That
    // ROOM_CREATE_SUCCESS still arrives shows that the handler was not cut short.
    ASSERT_TRUE(Pump([&] { return events->Count(GGE::ROOM_CREATE_SUCCESS) == 1; }));
    EXPECT_EQ(model->CurrentTID(), "r1");
    // The listener is a local object, so it has to be taken off before it goes out of scope. The
    // handler is named by the same object and method as at registration.
    gm().EventMgr().UnRegisterHandler(GGE::CURRENT_RID_CHANGED,
                                      orn::EventMgr::EventHandler(&thrower, &Thrower::On));
    Ctl().PostRoomLeave(Caller());
    ASSERT_TRUE(WaitCaller(1)) << "the router goes on after a throwing handler";
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// The world's refusals reach the caller with their codes, and each shows one error toast.
TEST_F(RoomControllerRequestTest, TheWorldRefusesWithItsCodes) {
    // One refusal: what to change in the world first, the request to send and the code the caller
    // must receive.
    struct Refusal {
        const char* name;
        std::function<void(RoomsWorld&)> setup;
        std::function<void(RoomController&, orn::HttpHandler)> call;
        std::int32_t code;
    };
    // The rows build on one world. The room filled in the second row is "r1" again in the fourth
    // and fifth: first "u1" is a plain member and may not start, then "u1" leads but the others
    // are not ready.
    const std::vector<Refusal> rows = {
        {"unknown room", nullptr, [](RoomController& c, auto h) { c.PostRoomAccept("r99", h); },
         RoomsWorld::ERR_UNKNOWN_ID},
        {"full room",
         [](RoomsWorld& w) {
             const std::string r = w.AddRoom("u4");
             // The founder "u4" and "o1" to "o5" make six members, after which the world refuses
             // another one.
             for (int i = 1; i < 6; ++i)
                 w.AddMember(r, "o" + std::to_string(i), i);
         },
         [](RoomController& c, auto h) { c.PostRoomAccept("r1", h); }, RoomsWorld::ERR_ROOM_FULL},
        {"full group",
         [](RoomsWorld& w) {
             // A group is full with three: the founder and two members. The accept request still
             // goes through the metadata refresh first, so this refusal comes from the world.
             const std::string g = w.AddGroup("u4", "rank");
             w.AddMember(g, "o1", 1);
             w.AddMember(g, "o2", 2);
         },
         [](RoomController& c, auto h) { c.PostAcceptMatchInvite("g1", "car_7", h); },
         RoomsWorld::ERR_GROUP_FULL},
        {"not the leader", [](RoomsWorld& w) { w.AddMember("r1", "u1", 0); w.RemoveMember("r1", "o1"); },
         [](RoomController& c, auto h) { c.PostRoomStart(h); }, RoomsWorld::ERR_NOT_LEADER},
        {"room not ready", [](RoomsWorld& w) { w.SetLeader("r1", "u1"); },
         [](RoomController& c, auto h) { c.PostRoomStart(h); }, RoomsWorld::ERR_ROOM_NOT_READY},
        {"group not ready",
         [](RoomsWorld& w) {
             // This group is led by "u1", so the start passes the check for the leader and is
             // refused because "o3" is not ready.
             const std::string g = w.AddGroup("u1", "rank");
             w.AddMember(g, "o3", 1);
         },
         [](RoomController& c, auto h) { c.PostStartMatching("game_mode_football", "rank", h); },
         RoomsWorld::ERR_GROUP_NOT_READY},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.setup) row.setup(*world);
        const int runs = callerRuns;
        const std::size_t toasts = hooks.toast.shown.size();
        row.call(Ctl(), Caller());
        ASSERT_TRUE(WaitCaller(runs + 1));
        EXPECT_EQ(callerCode, row.code);
        EXPECT_EQ(hooks.toast.shown.size(), toasts + 1);
    }
}

// The first leave takes the leader out of a group of two. The second is sent by a user who is in
// no group any more and must still be answered as a success.
TEST_F(RoomControllerRequestTest, ALeaderWhoLeavesPassesTheLeadAndLeavingTwiceIsTolerated) {
    const std::string g = world->AddGroup("u1", "rank");
    world->AddMember(g, "u2", 1);
    Ctl().PostMatchLeaveGroup(Caller());
    ASSERT_TRUE(WaitCaller(1));
    proto::MatchGroup rec;
    // Reads the world's own record rather than the controller's model, since the model drops the
    // group once the user has left it.
    ASSERT_TRUE(rec.ParseFromString(world->Record(g)));
    EXPECT_EQ(rec.leader(), "u2");
    EXPECT_EQ(rec.members_size(), 1);
    Ctl().PostMatchLeaveGroup(Caller());
    ASSERT_TRUE(WaitCaller(2));
    EXPECT_EQ(callerCode, 0) << "a user in no group is answered 0";
    // PostMatchQuit takes no handler, so its end is seen from the request having been sent and the
    // screen no longer being blocked.
    Ctl().PostMatchQuit();
    ASSERT_TRUE(Pump([&] { return Sent("/match/quit").size() == 1u && hooks.blocker.blocks == 0; }));
    Pump([] { return false; }, 100);
    EXPECT_TRUE(hooks.toast.shown.empty());
}

} // namespace
} // namespace skarn::test
