// The room controller over a real push connection: the rooms world pushes its records, invitations and
// match outcomes through a loopback push peer. Waits are bounded real-time polls.
#include "game/rooms/RoomController.h"

#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/services/PushService.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/rooms/RoomsTestSupport.h"
#include "server/stream/StreamPeer.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

// A state that carries nothing but an ID, so a test can put the game into any state by name
// without building the real one.
class NamedState : public orn::State {
public:
    explicit NamedState(std::string id) : id_(std::move(id)) {}
    std::string ID() const override { return id_; }

private:
    std::string id_;
};

class RoomControllerThreadedTest : public RoomsHttpTest {
protected:
    // The order matters: the peer must be started before its port is read, and the push must be
    // signed in before the tests begin. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        RoomsHttpTest::SetUp();
        peer = std::make_unique<StreamPeer>();
        ASSERT_TRUE(peer->Start());
        // Drops the base's world first; assigning alone would build the new one while the old was
        // still alive on the same server.
        world.reset();
        world = std::make_unique<RoomsWorld>(*server, peer.get());
        model->InitMetadata();
        push = gm().AddService(std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer->Port()), "tok"));
        ASSERT_NE(push, nullptr);
        ASSERT_TRUE(Pump([&] { return push->Ready(); }));
        Ctl();
    }
    void TearDown() override {
        // The world was given a raw pointer to the peer, so it goes first and the peer is stopped
        // only after the push service is removed.
        world.reset();
        gm().RemoveController("RoomController");
        gm().RemoveService("PushService");
        peer->Stop();
        RoomsHttpTest::TearDown();
    }
    // Host frames (timers, frame transitions) and the sockets: both clocks past `ms`.
    bool StepPump(const std::function<bool()>& pred, int ms = 10000) {
        // Each poll also steps the host, so a frame can finish opening while the test waits for a
        // message from the socket.
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::Both(ms));
    }
    // The ASSERT only returns from this helper. A failed load is reported, yet the calling test
    // carries on.
    void LoadLobbies() {
        View().LoadFrame(RoomView::HOME_ROOM_FRAME_ID, nullptr);
        View().LoadFrame(RoomView::MATCH_ROOM_FRAME_ID, nullptr);
        ASSERT_TRUE(th().StepUntil([&] { return View().IsReady(); }, 60));
    }

    std::unique_ptr<StreamPeer> peer;
    // Borrowed: the service is handed to gm() as a unique_ptr, so this must not be used once
    // TearDown has removed it.
    PushService* push = nullptr;
};

TEST_F(RoomControllerThreadedTest, CreatedRankGroupOpensTheMatchRoomWhenItsRecordIsPushed) {
    LoadLobbies();
    Ctl().RegisterEventHandler();
    model->SetMatchType("rank");
    int callerRuns = 0;
    Ctl().PostCreateMatchGroup("car_7", "rank", [&](orn::HttpRequest&, orn::HttpResponse&) { ++callerRuns; });
    // Waits on the frame, not on the caller's callback, because the HTTP reply and the pushed
    // record travel separately.
    ASSERT_TRUE(StepPump([&] { return StateOf(RoomView::MATCH_ROOM_FRAME_ID) == FS::Ready; }));
    EXPECT_EQ(Sent("/match/create").size(), 1u);
    EXPECT_EQ(callerRuns, 1);
    EXPECT_EQ(model->CurrentTID(), "g1");
    EXPECT_EQ(View().MatchRoomLogic()->ResetCount(), 1);
    EXPECT_TRUE(View().MatchRoomLogic()->IsNewRoom());
    EXPECT_TRUE(hooks.toast.shown.empty());

    // Matching: the group record, then the match after a short delay.
    Sink();
    world->SetLeader("g1", "u1");
    world->MatchActivatesAfter(50);
    Ctl().PostStartMatching("game_mode_football", "rank");
    ASSERT_TRUE(StepPump([&] { return events->Count(GGE::MATCH_ACTIVATED) == 1; }));
    // Activation does not end the matching state; the table still counts as matching after the
    // event.
    EXPECT_TRUE(model->GetCurrentTableInfo()->IsMatching);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "UpdateMatchInfo:mg1"), 1);
    EXPECT_EQ(CountLines("OnSCPushMatchActivate"), 1);

    // A kick from the group over the socket clears it.
    proto::SCBattleMatchKicked k;
    // The kick names g1, the group the client is in, and the current table ID is empty afterwards.
    k.set_gid("g1");
    world->Push(1010, Bytes(k));
    ASSERT_TRUE(StepPump([&] { return events->Count(GGE::MATCH_ROOM_KICKED) == 1; }));
    EXPECT_EQ(model->CurrentTID(), "");
}

TEST_F(RoomControllerThreadedTest, MatchFailurePushCarriesItsCode) {
    world->AddGroup("u1", "quick");
    world->MatchFailsWith(1234);
    // Puts the client in the group directly in the model, so the test needs no create request or
    // lobby frame.
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    Ctl().PostStartMatching("game_mode_football", "quick");
    ASSERT_TRUE(StepPump([&] { return events->Count(GGE::MATCH_ROOM_FAILED) == 1; }));
    // The code set in the world, 1234, must come out as the body of the last recorded event. The
    // cast throws if the body is not exactly an int32.
    EXPECT_EQ(std::any_cast<std::int32_t>(events->bodies.back()), 1234);
    EXPECT_EQ(model->CurrentTID(), "");
}

TEST_F(RoomControllerThreadedTest, SignInSendsTheMatchStatusOnlyInTheHomeState) {
    for (const char* state : {"BattleState", "HomeState"}) {
        SCOPED_TRACE(state);
        gm().AddState(std::make_unique<NamedState>(state));
        gm().SetActiveState(state);
        // Counted anew on each pass, so the check is on the increase: none for BattleState, one
        // for HomeState.
        const std::size_t before = Sent("/match/status").size();
        // SetUp has already signed in once; closing and reopening forces a fresh sign-in under the
        // state just made active.
        push->Disconnect();
        push->Connect();
        ASSERT_TRUE(Pump([&] { return push->Ready(); }));
        // The predicate is never true, so this runs its full time and gives an unwanted request
        // the chance to show up.
        Pump([] { return false; }, 200);
        EXPECT_EQ(Sent("/match/status").size(), before + (std::string(state) == "HomeState" ? 1u : 0u));
    }
}

TEST_F(RoomControllerThreadedTest, DroppedPushInTheMatchRoomLeavesTheLobby) {
    LoadLobbies();
    View();
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    fm().Open(RoomView::MATCH_ROOM_FRAME_ID);
    ASSERT_TRUE(StepTo(RoomView::MATCH_ROOM_FRAME_ID, FS::Ready));

    // The client closing the connection itself leaves the lobby alone.
    push->Disconnect();
    // Waits out a fixed time, since a lobby that is left alone produces nothing to wait for.
    Pump([] { return false; }, 100);
    EXPECT_EQ(model->CurrentTID(), "g1");
    EXPECT_FALSE(View().MatchRoomLogic()->IsMatchQuit());
    push->Connect();
    ASSERT_TRUE(Pump([&] { return push->Ready(); }));

    // The network dropping it (and the retries failing) does.
    peer->Stop();
    ASSERT_TRUE(Pump([&] { return push->StatusCode() == PushService::ST_LOGGED_OUT; }));
    // The quit request goes out over HTTP, so it may reach the server later than the status change
    // and is polled for separately.
    ASSERT_TRUE(Pump([&] { return !Sent("/match/quit").empty(); }));
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_TRUE(View().MatchRoomLogic()->IsMatchQuit());
    EXPECT_EQ(CountLines("push service disconnected in matching"), 1);
    EXPECT_EQ(Sent("/match/quit").front().body, "");
}

// A logged-out listener that runs first removes the controller (it is freed once the frame's call returns):
// the controller no longer hears that same logged-out event, nor leaves the lobby for it.
TEST_F(RoomControllerThreadedTest, AControllerRemovedByAnEarlierLoggedOutListenerIgnoresTheDrop) {
    LoadLobbies();
    View();
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    fm().Open(RoomView::MATCH_ROOM_FRAME_ID);
    ASSERT_TRUE(StepTo(RoomView::MATCH_ROOM_FRAME_ID, FS::Ready));
    // Removed and added again below, so that the new controller registers after the test's own
    // listener and is called after it.
    gm().RemoveController("RoomController");
    int removals = 0;
    const auto id = push->AddLoggedOutListener([&](PushService&) {
        ++removals;
        gm().RemoveController("RoomController");
    });
    ASSERT_NE(gm().AddController(std::make_unique<RoomController>()), nullptr);
    peer->Stop();
    ASSERT_TRUE(Pump([&] { return push->StatusCode() == PushService::ST_LOGGED_OUT; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(gm().GetController("RoomController"), nullptr);
    EXPECT_EQ(CountLines("push service disconnected in matching"), 0);
    EXPECT_TRUE(Sent("/match/quit").empty());
    EXPECT_EQ(model->CurrentTID(), "g1");
    // The listener captures a local by reference and the service outlives this body, so it must be
    // taken off before returning.
    push->RemoveListener(id);
}

// The same drop as in the match room, but with no lobby frame opened: the group stays and no quit
// request is sent.
TEST_F(RoomControllerThreadedTest, DroppedPushWithoutALobbyFrameDoesNothing) {
    View();
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    peer->Stop();
    ASSERT_TRUE(Pump([&] { return push->StatusCode() == PushService::ST_LOGGED_OUT; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(model->CurrentTID(), "g1");
    EXPECT_TRUE(Sent("/match/quit").empty());
}

TEST_F(RoomControllerThreadedTest, UserLogInHandlersShareTheRouter) {
    int kicked = 0;
    // Only the address counts: it is the key for this test's handlers, and the same one must be
    // passed to unregister them.
    const int owner = 0;
    push->Router().RegisterMsgHandler(1041, &owner,
                                      [&](orn::StreamMsgRouter&, const orn::StreamMsg&) { ++kicked; });
    push->Router().RegisterMsgHandler(1021, &owner, [](orn::StreamMsgRouter&, const orn::StreamMsg&) {});
    // Registering 1021 and 1041 from outside must leave the controller's own opcodes in place on
    // the same router.
    for (std::int32_t op : {1001, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1021, 1041})
        EXPECT_TRUE(push->Router().HasHandler(op)) << op;
    OpenLobby(RoomView::MATCH_ROOM_FRAME_ID);
    peer->Send(1041, "");
    world->Push(1005, "");
    ASSERT_TRUE(Pump([&] { return kicked == 1 && CountLines("OnSCPushMatchStoped") == 1; }));
    // The 1041 handler holds a reference to the local counter, so it has to go before the test
    // returns.
    push->Router().UnRegisterMsgHandler(1041, &owner);
    push->Router().UnRegisterMsgHandler(1021, &owner);
}

TEST_F(RoomControllerThreadedTest, InvitationsArriveOverTheSocketInOrder) {
    for (const char* rid : {"r7", "r8", "r9"}) {
        proto::SCRoomInvite i;
        i.set_rid(rid);
        i.set_username("ann");
        world->Push(1008, Bytes(i));
    }
    // Of three invitations the first is announced at once and the other two wait, hence one event
    // and two pending.
    ASSERT_TRUE(Pump([&] { return Ctl().PendingInviteCount() == 2u; }));
    EXPECT_EQ(events->Count(GGE::ROOM_INVITE), 1);
    // Each call releases one waiting invitation: 1 + 2 gives three events, with r9, the last sent,
    // at the back.
    Ctl().TriggerHandleInvite();
    Ctl().TriggerHandleInvite();
    EXPECT_EQ(events->Count(GGE::ROOM_INVITE), 3);
    const auto& last = std::any_cast<const std::shared_ptr<const InviteInfo>&>(events->bodies.back());
    EXPECT_EQ(last->RoomID, "r9");
}

// Another user (known by its stk) invites the client: the world pushes the invitation to it.
TEST_F(RoomControllerThreadedTest, AnInvitationFromAnotherUserIsPushedToTheClient) {
    // Ties s2 to u2, so the request below, which carries stk=s2, is taken as coming from u2 and
    // not from the client.
    world->BindUser("s2", "u2");
    const std::string rid = world->AddRoom("u2");
    proto::RoomInviteFriendRequest ask;
    ask.set_friend_("u1");
    bool answered = false;
    router->PostPbMsg("/room/invite?stk=s2", ask, [&](orn::HttpRequest&, orn::HttpResponse&) { answered = true; });
    // The reply to the inviter and the push to the client come by different connections in no
    // fixed order, so both are awaited.
    ASSERT_TRUE(Pump([&] { return answered && events->Count(GGE::ROOM_INVITE) == 1; }));
    const auto& invite = std::any_cast<const std::shared_ptr<const InviteInfo>&>(events->bodies.back());
    EXPECT_EQ(invite->RoomID, rid);
    EXPECT_EQ(invite->PlayerName, "u2");
    EXPECT_EQ(invite->MatchType, "room");
}

TEST_F(RoomControllerThreadedTest, CreateMatchGroupWhileThePushIsSigningInIsRefused) {
    StreamPeerConfig cfg;
    // The peer accepts the connection but does not answer the sign-in, which holds the push in the
    // logging-in status.
    cfg.autoAnswer = false;
    StreamPeer silent(cfg);
    ASSERT_TRUE(silent.Start());
    push->Disconnect();
    push->SetServerUrl("127.0.0.1:" + std::to_string(silent.Port()));
    push->Connect();
    ASSERT_TRUE(silent.WaitClient(5000));
    Pump([] { return false; }, 50);
    // Fatal, because a push in any other status would make the refusal below prove nothing about
    // signing in.
    ASSERT_EQ(push->StatusCode(), PushService::ST_LOGGING_IN);
    int callerRuns = 0;
    // Counts requests of every path, so the later comparison shows that the refusal is made
    // locally without touching the server.
    const std::size_t requests = server->RequestCount();
    Ctl().PostCreateMatchGroup("car_7", "rank", [&](orn::HttpRequest&, orn::HttpResponse&) { ++callerRuns; });
    Pump([] { return false; }, 200);
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"<ID_MATCH_DISCONNECTED_FROM_MATCH_SERVER>"}));
    EXPECT_EQ(server->RequestCount(), requests);
    EXPECT_EQ(callerRuns, 1) << "refused, and told so";
    // The silent peer is a local, so the push lets go of it before it is stopped and destroyed.
    push->Disconnect();
    silent.Stop();
}

} // namespace
} // namespace skarn::test
