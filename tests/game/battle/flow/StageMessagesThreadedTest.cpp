// Every handler of the stage opcode table, driven by the loopback stage match peer through the stage
// service's real router: one table of (message the peer sends) -> (what the client shows or answers).
#include <any>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/StageService.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "server/stage/MoveBlockEncoder.h"
#include "server/stage/StageMatchPeer.h"

namespace skarn {
namespace {

// Limit for a wait that fails; a wait that succeeds returns at once.
constexpr int WAIT_MS = 10000;

// One event together with the model values at the moment it was raised. Later messages change the
// model, so reading it afterwards could not show whether it was updated before the event went out.
struct Seen {
    std::string name;
    std::any body;
    std::int32_t catcher = 0;
    std::int32_t camp1 = 0, camp2 = 0;
    std::int32_t localGems = 0;
};

// Sends real messages from the peer and watches two ends: the events raised on the bus, kept in
// `seen`, and the frames the peer receives. The base fixture gets the stream application's
// factory, so that the stage service works over a connection.
class StageMessagesThreadedTest : public test::BattleFlowTest {
protected:
    StageMessagesThreadedTest() : BattleFlowTest(std::make_shared<orn::StreamAppFactory>()) {}

    void SetUp() override {
        // One log-in message fills the model and also configures the peer, so both sides describe
        // the same match.
        login = test::MatchBuilder::Standard().Build();
        Login(login);
        // OnEvent dereferences the ball data on every event, so it must exist before any handler
        // is registered. A fatal failure here also keeps the test body from running.
        ASSERT_TRUE(model->MapData && model->MapData->ballData);
        for (const char* name :
             {"GameGeneralEvents.MATCH_LOGIN", "GameGeneralEvents.MATCH_START",
              "GameGeneralEvents.MATCH_OVER", "GameGeneralEvents.MATCH_RESOLVED", "ServerStartCountdownEvent",
              "MatchInfoFetchedEvent", "ActorThrowBallEvent", "ActorCatchBallEvent", "ActorDropBallEvent",
              "BallGoalEvent", "GemRespawnEvent", "GemMoveEvent", "ActorPickGemEvent", "ActorDropGemEvent",
              "BallRespawnEvent"})
            orn::App::GameMgr().EventMgr().RegisterHandler(name, {this, &StageMessagesThreadedTest::OnEvent});
        stage = orn::App::GameMgr().AddService(std::make_unique<StageService>());
        net = orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());

        test::StageMatchPeerConfig cfg;
        cfg.token = "stage-tok";
        cfg.roomid = "m-1";
        cfg.matchLogin = login;
        peer = std::make_unique<test::StageMatchPeer>(cfg);
        ASSERT_TRUE(peer->Start());
        stage->Connect(peer->Address(), "stage-tok", "m-1");
        // The controller receives the router only after the connection is ready, and tests start
        // from that point.
        ASSERT_TRUE(Pump([&] { return stage->Ready(); }));
        net->RegisterRouter("stage", &stage->Router());
    }
    void TearDown() override {
        // Every test here also requires that the peer saw no forbidden message. The streamed text
        // is evaluated only on failure, so front() is not called on an empty list. The peer is
        // null if SetUp stopped early.
        if (peer) EXPECT_TRUE(peer->Violations().empty()) << peer->Violations().front().op;
        peer.reset();
    }

    // Copies the model's values along with the event. Only general events have a body to keep; for
    // typed events it stays empty.
    void OnEvent(const orn::Event& e) {
        Seen s{e.Name(),
               {},
               model->MapData->ballData->CatcherId,
               model->Camp1BallScore,
               model->Camp2BallScore,
               model->GetPlayerDataByActorId(model->LocalPlayerId).gemScore};
        if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) s.body = g->body;
        seen.push_back(std::move(s));
    }

    // Updates the application on this thread until the condition holds or the time is up. The
    // condition is checked first, so something already true needs no update.
    bool Pump(const std::function<bool()>& pred, int ms = WAIT_MS) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    // The peer's marker message: once its event is seen, everything sent before it was handled.
    void Flush() {
        // Remembering the size keeps an earlier MATCH_RESOLVED event from being taken for the
        // marker. The method relies on messages being handled in the order they were sent, and on
        // 10221 passing even while battle messages are disabled.
        const auto before = seen.size();
        peer->SendEmpty(10221, 0.0f);
        ASSERT_TRUE(Pump(
            [&] { return seen.size() > before && seen.back().name == "GameGeneralEvents.MATCH_RESOLVED"; }));
        // Removes the marker's own event, so `seen` holds only what the messages under test
        // caused.
        seen.pop_back();
    }
    // Searches from the newest event backwards; null when there is none. The pointer refers into
    // `seen` and is invalid after the next event or a clear.
    const Seen* Last(const std::string& name) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    // The first player who is not the local one, or 0 when there is none; the caller checks for 0
    // before using it.
    std::int32_t OtherPlayer() const {
        for (const auto& p : model->MapData->playerDatas)
            if (p.actorId != model->LocalPlayerId) return p.actorId;
        return 0;
    }

    proto::SCBattleMatchLogin login;
    StageService* stage = nullptr;
    BattleNetworkController* net = nullptr;
    std::unique_ptr<test::StageMatchPeer> peer;
    std::vector<Seen> seen;
};

// One step of a table test: send, update until `done` holds, then check. `seen` is not cleared
// between rows, so a `done` that looks for an event needs a name no earlier row has produced, or
// an earlier row must clear the list.
struct Row {
    const char* name;
    std::function<void(test::StageMatchPeer&)> send;
    // Holds once the client has handled the message.
    std::function<bool()> done;
    std::function<void()> check;
};

// Runs with battle messages still disabled, so it also shows that none of these opcodes depends on
// that switch.
TEST_F(StageMessagesThreadedTest, MatchFlowMessages) {
    // The two results differ for both camps, so a camp result cached from the first message would
    // be noticed. The local player is in camp B: the own score goes from 1 to 2, and the
    // opponent's ends at 3.
    proto::SCBattleMatchOver first;
    first.mutable_campa()->set_score(0);
    first.mutable_campb()->set_score(1);
    proto::SCBattleMatchOver over;
    over.mutable_campa()->set_score(3);
    over.mutable_campb()->set_score(2);
    proto::SCBattleFetchMatchInfo info;
    info.set_matchelapsedtime(12.5f);
    info.add_actor();
    info.add_barriers();
    info.add_skillactor();
    info.add_skills();
    info.add_summoners();
    info.add_effects();
    info.set_matchstarttime(100.25f);
    info.mutable_ballinfo();
    info.mutable_geminfo();
    info.mutable_colorinfo();
    const std::int32_t other = OtherPlayer();
    ASSERT_NE(other, 0);
    const auto percent = [&](std::int32_t id) { return model->GetPlayerDataByActorId(id).loadingPercent; };
    // Taken before any row runs, to show later that a loading message about the local player
    // leaves this value alone.
    const float localPercent = percent(model->LocalPlayerId);
    // The name is captured by value, because the returned condition outlives this call.
    const auto seenName = [&](const char* n) { return [this, n] { return Last(n) != nullptr; }; };

    const std::vector<Row> rows{
        {"10201 match log-in", [&](auto& p) { p.Send(10201, login, 0.5f); },
         seenName("GameGeneralEvents.MATCH_LOGIN"),
         [&] {
             // any_cast needs the exact type, including the const inside the shared_ptr; a body of
             // any other type throws and fails the test.
             const auto body = std::any_cast<std::shared_ptr<const proto::SCBattleMatchLogin>>(
                 Last("GameGeneralEvents.MATCH_LOGIN")->body);
             EXPECT_EQ(body->SerializeAsString(), login.SerializeAsString());
         }},
        {"10203 start", [](auto& p) { p.SendEmpty(10203, 1.5f); }, seenName("GameGeneralEvents.MATCH_START"),
         [&] { EXPECT_EQ(std::any_cast<float>(Last("GameGeneralEvents.MATCH_START")->body), 1.5f); }},
        {"10205 resume", [](auto& p) { p.SendEmpty(10205, 2.0f); },
         [&] { return peer->WaitFor(11084, nullptr, 1).has_value(); }, [] {}},
        {"10207 over (first)", [&](auto& p) { p.Send(10207, first, 3.0f); },
         seenName("GameGeneralEvents.MATCH_OVER"),
         [&] {
             ASSERT_NE(model->GetMyTeamResult(), nullptr);
             EXPECT_EQ(model->GetMyTeamResult()->score(), 1);
             // Without this the next row would find the first MATCH_OVER event and run its check
             // before the second message was handled.
             seen.clear();
         }},
        {"10207 over", [&](auto& p) { p.Send(10207, over, 3.5f); }, seenName("GameGeneralEvents.MATCH_OVER"),
         [&] {
             ASSERT_NE(model->MatchResult, nullptr);
             EXPECT_EQ(model->MatchResult->SerializeAsString(), over.SerializeAsString());
             // Both cached camp results follow the new message.
             ASSERT_NE(model->GetMyTeamResult(), nullptr);
             ASSERT_NE(model->GetOpponentTeamResult(), nullptr);
             EXPECT_EQ(model->GetMyTeamResult()->score(), 2);
             EXPECT_EQ(model->GetOpponentTeamResult()->score(), 3);
             EXPECT_FALSE(Last("GameGeneralEvents.MATCH_OVER")->body.has_value());
         }},
        {"10211 loading of another player and of the local one",
         [&](auto& p) {
             // The local player's message goes first. Once the other player's 55 is in the model,
             // the local one has been handled too, so an unchanged value means it was ignored and
             // not merely late.
             for (const std::int32_t id : {model->LocalPlayerId, other}) {
                 proto::SCBattleMatchLoading m;
                 m.set_playerid(id);
                 m.set_loadingpercent(55);
                 p.Send(10211, m, 4.0f);
             }
         },
         [&] { return percent(other) == 55; },
         [&] { EXPECT_EQ(percent(model->LocalPlayerId), localPercent); }},
        {"10219 countdown", [](auto& p) { p.SendEmpty(10219, 4.25f); }, seenName("ServerStartCountdownEvent"),
         [&] { EXPECT_EQ(std::any_cast<float>(Last("ServerStartCountdownEvent")->body), 4.25f); }},
        {"10221 resolved", [](auto& p) { p.SendEmpty(10221, 5.0f); },
         seenName("GameGeneralEvents.MATCH_RESOLVED"), [] {}},
        {"11085 snapshot", [&](auto& p) { p.Send(11085, info, 6.0f); }, seenName("MatchInfoFetchedEvent"),
         [&] {
             ASSERT_EQ(stage->Router().HasHandler(11085), true);
             EXPECT_EQ(seen.back().name, "MatchInfoFetchedEvent");
         }},
        {"10225 unbound", [](auto& p) { p.SendEmpty(10225, 7.0f); },
         [&] {
             // Accepts the line at any of the three log levels, so the test does not depend on how
             // loudly an unknown opcode is reported.
             return Count(eng::LogKind::Info, "unknown msg: 10225") + Warnings("unknown msg: 10225") +
                        Errors("unknown msg: 10225") >
                    0;
         },
         [] {}},
    };
    // Rows run in order and share the model. The trace names the failing row, and a wait that
    // times out ends the whole test, because later rows may build on that one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.send(*peer);
        ASSERT_TRUE(Pump(row.done));
        row.check();
    }
}

// The snapshot event reads all eleven fields of the message.
TEST_F(StageMessagesThreadedTest, SnapshotEventCarriesTheWholeMessage) {
    // Each repeated field gets one entry and each sub-message is made present, so none is absent
    // from the serialised comparison below.
    proto::SCBattleFetchMatchInfo info;
    info.set_matchelapsedtime(12.5f);
    info.add_actor()->set_actorid(4);
    info.add_barriers();
    info.add_skillactor();
    info.add_skills();
    info.add_summoners();
    info.add_effects();
    info.set_matchstarttime(100.25f);
    info.mutable_ballinfo();
    info.mutable_geminfo();
    info.mutable_colorinfo();
    std::shared_ptr<const proto::SCBattleFetchMatchInfo> got;
    float elapsed = 0, started = 0;
    bool ball = false;
    // A separate handler is needed because `seen` keeps bodies of general events only, and this
    // event is a typed one. It copies the fields out during the call.
    struct Catcher {
        std::shared_ptr<const proto::SCBattleFetchMatchInfo>* got;
        float* elapsed;
        float* started;
        bool* ball;
        void On(const orn::Event& e) {
            // The reference form of dynamic_cast throws when the event has another type, so a
            // wrong class cannot pass unnoticed.
            const auto& m = dynamic_cast<const MatchInfoFetchedEvent&>(e);
            *got = m.Message;
            *elapsed = m.MatchElapsedTime;
            *started = m.MatchStartTime;
            *ball = m.BallInfo != nullptr;
        }
    } catcher{&got, &elapsed, &started, &ball};
    orn::App::GameMgr().EventMgr().RegisterHandler("MatchInfoFetchedEvent", {&catcher, &Catcher::On});
    peer->Send(11085, info, 1.0f);
    ASSERT_TRUE(Pump([&] { return got != nullptr; }));
    // The bus holds the address of the local `catcher`, so the handler is removed before the test
    // returns.
    orn::App::GameMgr().EventMgr().UnRegisterHandler("MatchInfoFetchedEvent", {&catcher, &Catcher::On});
    EXPECT_EQ(got->SerializeAsString(), info.SerializeAsString());
    // 12.5 and 100.25 are exact in binary floating point, so plain equality is enough.
    EXPECT_EQ(elapsed, 12.5f);
    EXPECT_EQ(started, 100.25f);
    EXPECT_TRUE(ball);
}

// First shows that messages arriving while the switch is off are lost for good, then that the same
// kinds take effect once it is on.
TEST_F(StageMessagesThreadedTest, GatedMessagesDroppedClosedAndAppliedOpen) {
    auto& ball = *model->MapData->ballData;
    // Differs from the 9 in the catch message, so a catch that slipped through would show.
    ball.CatcherId = 3;
    const std::int32_t local = model->LocalPlayerId;
    proto::SCBattleBallGoal goal;
    goal.set_goalcamp(1);
    proto::SCBattleActorCatchBall catchBall;
    catchBall.set_catcherid(9);
    proto::SCBattleActorPickGem pick;
    pick.set_pickerid(local);
    proto::SCBattleUpdate update;

    // Closed: nothing changes, and opening later replays nothing.
    peer->Send(11105, goal, 1.0f);
    peer->Send(11101, catchBall, 1.0f);
    peer->Send(11109, pick, 1.0f);
    peer->SendUpdate(1.0f, update, test::MoveBlockEncoder());
    // Proves that the messages were handled and dropped, not still on their way. The marker gets
    // through although battle messages are off.
    Flush();
    EXPECT_TRUE(seen.empty());
    net->SetBattleMsgEnable(true);
    // The second marker leaves time for a queued message to surface after opening; `seen` must
    // still be empty.
    Flush();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(model->Camp1BallScore, 0);
    EXPECT_EQ(ball.CatcherId, 3);
    EXPECT_EQ(model->GetPlayerDataByActorId(local).gemScore, 0);

    proto::SCBattleActorDropGem dropGem;
    dropGem.set_droperid(local);
    // Three drops against the four gems picked up in an earlier row: 4 - 3 leaves a score of 1.
    for (int i = 0; i < 3; ++i)
        dropGem.add_drops();
    const auto event = [&](const char* n) { return [this, n] { return Last(n) != nullptr; }; };
    // The order matters: the catch gives the ball to actor 9 before the throw takes it away, and
    // the gems are picked up before they are dropped. INT32_MIN is the catcher value when nobody
    // holds the ball.
    const std::vector<Row> rows{
        {"11113 ball respawn", [](auto& p) { p.Send(11113, proto::SCBattleBallRespawn(), 2.0f); },
         event("BallRespawnEvent"), [] {}},
        {"11101 catch", [&](auto& p) { p.Send(11101, catchBall, 2.1f); }, event("ActorCatchBallEvent"),
         [&] { EXPECT_EQ(Last("ActorCatchBallEvent")->catcher, 9); }},
        {"11099 throw", [](auto& p) { p.Send(11099, proto::SCBattleActorThrowBall(), 2.2f); },
         event("ActorThrowBallEvent"), [&] { EXPECT_EQ(Last("ActorThrowBallEvent")->catcher, INT32_MIN); }},
        {"11103 drop ball",
         [&](auto& p) {
             // The throw before this left the ball without a catcher. Catching it again makes the
             // reset by the drop visible.
             p.Send(11101, catchBall, 2.3f);
             p.Send(11103, proto::SCBattleActorDropBall(), 2.4f);
         },
         event("ActorDropBallEvent"), [&] { EXPECT_EQ(Last("ActorDropBallEvent")->catcher, INT32_MIN); }},
        {"11105 goal", [&](auto& p) { p.Send(11105, goal, 2.5f); }, event("BallGoalEvent"),
         [&] {
             // The event already sees the new score, so the model is updated before the event is
             // raised. The goal names camp 1, and camp 2 stays at 0.
             EXPECT_EQ(Last("BallGoalEvent")->camp1, 1);
             EXPECT_EQ(model->Camp2BallScore, 0);
         }},
        {"11107 gem respawn", [](auto& p) { p.Send(11107, proto::SCBattleGemRespawn(), 2.6f); },
         event("GemRespawnEvent"), [] {}},
        {"11127 gem move", [](auto& p) { p.Send(11127, proto::SCBattleGemMove(), 2.7f); },
         event("GemMoveEvent"), [] {}},
        {"11109 pick gem",
         [&](auto& p) {
             // Four equal messages raise the same event four times, so the wait is for a score of
             // 4. Waiting for the event's name would already succeed after the first one.
             for (int i = 0; i < 4; ++i)
                 p.Send(11109, pick, 2.8f);
         },
         [&] { return model->GetPlayerDataByActorId(local).gemScore == 4; },
         [&] { EXPECT_EQ(Last("ActorPickGemEvent")->localGems, 4); }},
        {"11111 drop gems", [&](auto& p) { p.Send(11111, dropGem, 2.9f); }, event("ActorDropGemEvent"),
         [&] { EXPECT_EQ(Last("ActorDropGemEvent")->localGems, 1); }},
        {"11133 server update", [&](auto& p) { p.SendUpdate(3.0f, update, test::MoveBlockEncoder()); },
         [&] {
             // None of the recorded events belongs to an update, so the marker is what tells that
             // it has been handled.
             Flush();
             return true;
         },
         [&] { EXPECT_EQ(Warnings("decode stage msg failed"), 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.send(*peer);
        ASSERT_TRUE(Pump(row.done));
        row.check();
    }
}

// Bad bytes on a bound opcode: dropped with the opcode, and the connection goes on.
TEST_F(StageMessagesThreadedTest, UndecodablePayloadIsDroppedAndTheRouterGoesOn) {
    // 11105 is dropped without a trace while battle messages are off. Turning them on makes the
    // decoder the one that rejects it; 10207 does not depend on the switch.
    net->SetBattleMsgEnable(true);
    peer->SendBytes(11105, std::string("\xff\xff\xff", 3), 1.0f);
    peer->SendBytes(10207, std::string("\x0a\xff", 2), 1.0f);
    // The marker is sent after both bad messages, so its arrival shows that the router still
    // delivers.
    Flush();
    EXPECT_EQ(Warnings("decode stage msg failed: 11105"), 1);
    EXPECT_EQ(Warnings("decode stage msg failed: 10207"), 1);
    // Neither the goal event nor the match-over event may be raised from a message that failed to
    // decode.
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(stage->Ready());
}

// The client's senders as the peer reads them, each stamped with the peer's arrival time.
TEST_F(StageMessagesThreadedTest, SendersArriveAtThePeer) {
    net->SendMatchLogin(false);
    // The log-in goes first and is awaited, because a stop-move sent before it would count as a
    // violation and fail TearDown.
    ASSERT_TRUE(Pump([&] { return peer->MatchLogins().size() == 1; }));
    EXPECT_EQ(peer->MatchLogins(), std::vector<bool>{false});
    net->SendLoadingInfo(40);
    // The sender writes the local percentage into the model itself, at once and without an update.
    // That fits the receiving side, which ignores loading messages about the local player.
    EXPECT_EQ(model->LocalPlayerData().loadingPercent, 40);
    // Target ids are given as text. "x" is not a number and is skipped, so the peer receives 5 and
    // 7.
    net->SendEndCastSkill(9, std::vector<std::string>{"5", "x", "7"});
    // Unlike the skill direction, this one is sent as given: (3, 4) arrives as (3, 4), not scaled
    // to length 1.
    net->SendChangeBarrel(3, 4);
    net->SendEnterTutorialMatch();
    net->SendCSTutorialTankRespawn(2);
    net->SendCSTutorialTankMove(1);
    net->SendStopMoveAction();
    net->SendStopSkill(3);

    std::optional<test::StageFrame> f;
    // These waits block without updating the application, so the messages have to leave the client
    // without a further Update.
    ASSERT_TRUE((f = peer->WaitFor(10200, nullptr, WAIT_MS)).has_value());
    proto::CSBattleMatchLogin ml;
    ASSERT_TRUE(ml.ParseFromString(f->payload));
    EXPECT_EQ(ml.token(), "stage-tok");
    ASSERT_TRUE((f = peer->WaitFor(10210, nullptr, WAIT_MS)).has_value());
    proto::CSBattleMatchLoading loading;
    ASSERT_TRUE(loading.ParseFromString(f->payload));
    EXPECT_EQ(loading.loadingpercent(), 40);
    ASSERT_TRUE((f = peer->WaitFor(11042, nullptr, WAIT_MS)).has_value());
    proto::CSBattleActorEndCastSkill cast;
    ASSERT_TRUE(cast.ParseFromString(f->payload));
    EXPECT_EQ(std::vector<std::int32_t>(cast.targets().begin(), cast.targets().end()),
              (std::vector<std::int32_t>{5, 7}));
    ASSERT_TRUE((f = peer->WaitFor(11082, nullptr, WAIT_MS)).has_value());
    proto::CSBattleActorChangeBarrel barrel;
    ASSERT_TRUE(barrel.ParseFromString(f->payload));
    EXPECT_FLOAT_EQ(barrel.dir().x(), 3);
    EXPECT_FLOAT_EQ(barrel.dir().y(), 4);
    // For these five only the arrival is checked, not the payload.
    for (const std::int32_t op : {10222, 10400, 10404, 11002, 11044})
        EXPECT_TRUE(peer->WaitFor(op, nullptr, WAIT_MS).has_value()) << op;
    const auto frames = peer->Frames();
    // Equal times are allowed, since two frames may arrive within the same tick. Starting at 1
    // keeps the look back at the previous frame in range.
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].peerTime, frames[i - 1].peerTime);
    // The token travels in the log-in payload but must not appear in any log line.
    for (const auto& l : th().Lines())
        EXPECT_EQ(l.text.find("stage-tok"), std::string::npos) << l.text;
}

} // namespace
} // namespace skarn
