// The battle network controller on a real timestamped router whose sends are recorded: bindings, the
// stage message handlers, the gate and the senders' bytes.
#include "game/battle/flow/BattleNetworkController.h"

#include <climits>
#include <functional>
#include <limits>

#include "framework/core/app/GameMgr.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/StageService.h"
#include "game/economy/EconomyController.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserEconomyModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/rooms/RankBattleModel.h"
#include "game/tutorial/TutorialModel.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn {
namespace {

using orn::Opcode;

// Only the outgoing side of the router is replaced: each message handed to SendMsg is stored
// instead of leaving, while handler binding and Dispatch stay those of the real class. Tests can
// therefore deliver messages and read back opcodes and bytes without a connection. The using
// declaration keeps any other SendMsg overloads of the base callable, since an override hides them
// by name.
class RecordingRouter : public orn::StreamMsgRouter {
public:
    RecordingRouter()
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false) {}
    // The message is stored by value, so an entry does not depend on the sender's object staying
    // alive. Null leaves no entry.
    void SendMsg(const orn::StreamMsg* msg) override {
        if (msg != nullptr) sent.push_back(*msg);
    }
    using StreamMsgRouter::SendMsg;
    // In sending order and never cleared, so tests index from the end or compare the size before
    // and after a call.
    std::vector<orn::StreamMsg> sent;
};

// The match result's neighbours, recording what reaches them into one journal.
struct RecordingEconomy : EconomyController {
    // The journal is borrowed, not owned. Sharing one vector between the three recorders is what
    // makes the order of calls across them visible.
    explicit RecordingEconomy(std::vector<std::string>* j) : journal(j) {}
    // One line per level-up, so both their number and their order show: levels 3 and 4 give
    // "levelup 3", then "levelup 4".
    void OnUserLevelUp(const google::protobuf::RepeatedPtrField<proto::UserLevelUp>& ups) override {
        for (const auto& u : ups) journal->push_back("levelup " + std::to_string(u.level()));
    }
    std::vector<std::string>* journal;
};
struct RecordingInventory : InventoryController {
    explicit RecordingInventory(std::vector<std::string>* j) : journal(j) {}
    // Writes one line per call, with the count only. A call with an empty list would still leave
    // "trades 0", so an empty journal proves that no call was made.
    void OnRedeemerUpdate(const google::protobuf::RepeatedPtrField<proto::RedeemerTradeResult>& trades) override {
        journal->push_back("trades " + std::to_string(trades.size()));
    }
    std::vector<std::string>* journal;
};
struct RecordingTutorial : TutorialModel {
    explicit RecordingTutorial(std::vector<std::string>* j) : journal(j) {}
    // The flag is written out too, so marking a tutorial as unfinished could not pass for
    // finishing it.
    void SetTutorialFinished(const std::string& key, bool finished) override {
        journal->push_back("tutorial " + key + (finished ? " true" : " false"));
    }
    std::vector<std::string>* journal;
};

// One event as it looked while it was being delivered. The values are taken inside the handler, so
// later model changes do not alter them.
struct Seen {
    std::string name;
    // Empty unless the event is a GeneralEvent. Reading it with any_cast needs the exact stored
    // type, otherwise the cast throws.
    std::any body;
    std::string extra; // a few event fields, as text
};

// The controller under test is a plain member and not registered with GameMgr, so the fixture
// calls OnStart and OnDestroy itself. Messages go in through Deliver, events come back in seen,
// and sends end up in router.sent.
class BattleNetworkControllerTest : public test::BattleFlowTest {
protected:
    BattleNetworkControllerTest() {
        // Only the names listed here reach seen. An event outside the list goes unnoticed by the
        // tests that count entries, so a new event has to be added here before a test can expect
        // it.
        for (const char* name : {"GameGeneralEvents.MATCH_LOGIN", "GameGeneralEvents.MATCH_START",
                                 "GameGeneralEvents.MATCH_OVER", "GameGeneralEvents.MATCH_RESOLVED",
                                 "ServerStartCountdownEvent", "MatchInfoFetchedEvent", "ActorThrowBallEvent",
                                 "ActorCatchBallEvent", "ActorDropBallEvent", "BallGoalEvent", "GemRespawnEvent",
                                 "GemMoveEvent", "ActorPickGemEvent", "ActorDropGemEvent", "BallRespawnEvent"})
            orn::App::GameMgr().EventMgr().RegisterHandler(name, {this, &BattleNetworkControllerTest::OnEvent});
        net.OnStart();
        // Gives the model a standard match, which the tests need for the local player, the other
        // players and the ball. The tests count events from zero, so this log-in must not raise
        // any of the listed ones.
        Login(test::MatchBuilder::Standard().Build());
    }
    ~BattleNetworkControllerTest() override { net.OnDestroy(); }

    // Runs inside the emit, so the catcher and score it writes down are those that any handler of
    // the event would see. That is how the tests tell a state change made before the event from
    // one made after it.
    void OnEvent(const orn::Event& e) {
        Seen s{e.Name(), {}, {}};
        if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) s.body = g->body;
        // Without ball data the catcher part is left out and the text holds the score alone. Tests
        // therefore search for a fragment instead of comparing the whole text.
        if (model->MapData && model->MapData->ballData)
            s.extra = "catcher=" + std::to_string(model->MapData->ballData->CatcherId);
        s.extra += " score=" + std::to_string(model->Camp1BallScore) + "," + std::to_string(model->Camp2BallScore);
        seen.push_back(std::move(s));
    }

    // Sends a message through the same Dispatch that a received one would use. A null body becomes
    // an empty payload, for the messages whose only content is the time stamp or the opcode
    // itself.
    void Deliver(std::int32_t op, const google::protobuf::Message* body, float time = 0.0f) {
        const std::string bytes = body != nullptr ? body->SerializeAsString() : std::string();
        router.Dispatch(orn::TsStreamMsg(op, time, orn::Bytes(bytes.begin(), bytes.end())));
    }
    // Takes the bytes as they are, for payloads that no message would serialise to and for opcodes
    // without a handler.
    void DeliverRaw(std::int32_t op, const std::string& bytes) {
        router.Dispatch(orn::TsStreamMsg(op, 0.0f, orn::Bytes(bytes.begin(), bytes.end())));
    }
    // Decodes the send at index i, counted from the first send of the test. The index is checked
    // by at(), which throws when nothing was sent there; bytes that do not parse fail the test but
    // still return the message.
    template <typename T>
    T SentAs(std::size_t i) const {
        T m;
        EXPECT_TRUE(m.ParseFromArray(router.sent.at(i).Value.data(), static_cast<int>(router.sent.at(i).Value.size())));
        return m;
    }

    // Declared before the controller, so it is destroyed after it, and the controller never
    // outlives the router it was given.
    RecordingRouter router;
    BattleNetworkController net;
    std::vector<Seen> seen;
};

// Walks the bindings through their life: registered twice, removed, registered under a second
// accepted type, then refused under an unknown one.
TEST_F(BattleNetworkControllerTest, BindingsFollowTheServerType) {
    // The order counts as well as the content, because the vectors are compared element by
    // element.
    const std::vector<std::int32_t> order{11085, 10201, 10203, 10205, 10207, 10219, 10221, 10211, 11113,
                                          11099, 11101, 11103, 11105, 11107, 11127, 11109, 11111, 11133};
    EXPECT_EQ(std::vector<std::int32_t>(BattleNetworkController::BoundOpcodes().begin(),
                                        BattleNetworkController::BoundOpcodes().end()),
              order);
    // The second registration with the same router must replace the first or change nothing. If it
    // added handlers, the single message below would raise two events.
    net.RegisterRouter("stage", &router);
    net.RegisterRouter("stage", &router);
    for (const auto op : order) EXPECT_TRUE(router.HasHandler(op)) << op;
    // One binding per opcode: one message, one event.
    Deliver(Opcode::SC_MATCH_RESOLVED, nullptr);
    EXPECT_EQ(seen.size(), 1u);

    // Unregistering has to remove every binding as well as forget the router, as the router object
    // lives on and could still dispatch to the controller.
    net.UnResigerRouter();
    for (const auto op : order) EXPECT_FALSE(router.HasHandler(op)) << op;
    EXPECT_EQ(net.Router(), nullptr);

    // "enet" is accepted like "stage" and binds the handlers too; one opcode from the end of the
    // list stands for the rest.
    net.RegisterRouter("enet", &router);
    EXPECT_TRUE(router.HasHandler(11133));
    EXPECT_EQ(net.ServerType(), "enet");
    // An unknown type is not just ignored. The bindings left from "enet" are removed, and the
    // controller ends up without a router.
    net.RegisterRouter("udp", &router);
    EXPECT_EQ(Errors("unknown server type:udp"), 1);
    for (const auto op : order) EXPECT_FALSE(router.HasHandler(op)) << op;
    EXPECT_EQ(net.Router(), nullptr);
}

// A start or count-down stamped with a time that is not finite is dropped: the match clock stays finite.
TEST_F(BattleNetworkControllerTest, StartAndCountDownWithoutAFiniteTimeAreDropped) {
    net.RegisterRouter("stage", &router);
    for (float t : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(t);
        // Each value must give exactly one warning per opcode, so the lines of the previous value
        // are cleared first. The event list is not cleared, which makes the emptiness check cover
        // all values so far.
        th().ClearLines();
        Deliver(Opcode::SC_MATCH_START, nullptr, t);
        Deliver(Opcode::SC_MATCH_START_COUNT_DOWN, nullptr, t);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(Warnings("server time not finite: 10203"), 1);
        EXPECT_EQ(Warnings("server time not finite: 10219"), 1);
    }
}

TEST_F(BattleNetworkControllerTest, StageMessagesReachTheirHandlers) {
    net.RegisterRouter("stage", &router);
    const auto login = test::MatchBuilder::Standard().Build();
    // The log-in handler passes the whole message on as the event's body. Comparing the serialised
    // bytes checks every field without naming them.
    Deliver(Opcode::SC_MATCH_LOGIN, &login);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "GameGeneralEvents.MATCH_LOGIN");
    // The cast must name the shared pointer to a const message exactly. A plain message or a
    // pointer to a non-const one would throw here.
    const auto body = std::any_cast<std::shared_ptr<const proto::SCBattleMatchLogin>>(seen[0].body);
    EXPECT_EQ(body->SerializeAsString(), login.SerializeAsString());

    // The start message has no payload; its time stamp becomes the event's body, so 1.5 goes in as
    // the stamp and comes out as the float.
    Deliver(Opcode::SC_MATCH_START, nullptr, 1.5f);
    EXPECT_EQ(seen.back().name, "GameGeneralEvents.MATCH_START");
    EXPECT_EQ(std::any_cast<float>(seen.back().body), 1.5f);

    // A resume is answered with a request instead of an event: 11084 is the opcode that
    // SendFetchMatchInfo sends. The reply to it is the fetch-info message delivered further down.
    Deliver(Opcode::SC_MATCH_RESUME, nullptr);
    ASSERT_EQ(router.sent.size(), 1u);
    EXPECT_EQ(router.sent[0].Op, 11084);

    proto::SCBattleMatchOver over;
    over.mutable_campa()->set_score(3);
    // Match over does two things: it stores the message as the model's result and raises the
    // event.
    Deliver(Opcode::SC_MATCH_OVER, &over);
    EXPECT_EQ(seen.back().name, "GameGeneralEvents.MATCH_OVER");
    ASSERT_NE(model->MatchResult, nullptr);
    EXPECT_EQ(model->MatchResult->SerializeAsString(), over.SerializeAsString());

    Deliver(Opcode::SC_MATCH_START_COUNT_DOWN, nullptr, 4.25f);
    EXPECT_EQ(seen.back().name, "ServerStartCountdownEvent");
    EXPECT_EQ(std::any_cast<float>(seen.back().body), 4.25f);

    Deliver(Opcode::SC_MATCH_RESOLVED, nullptr);
    EXPECT_EQ(seen.back().name, "GameGeneralEvents.MATCH_RESOLVED");

    proto::SCBattleFetchMatchInfo info;
    Deliver(Opcode::SC_ACTOR_FETCH_INFO, &info);
    EXPECT_EQ(seen.back().name, "MatchInfoFetchedEvent");

    // Unbound: the router's own line.
    DeliverRaw(10225, "");
    // The three counts are added up because the level of the line does not matter here, only that
    // the router reports the opcode exactly once.
    EXPECT_EQ(Count(eng::LogKind::Info, "unknown msg: 10225") + Warnings("unknown msg: 10225") +
                  Errors("unknown msg: 10225"),
              1);
}

// A loading message updates the other players only. The local percentage is set by
// SendLoadingInfo, so a server echo must not overwrite it with an older value.
TEST_F(BattleNetworkControllerTest, LoadingOfAnotherPlayerOnly) {
    net.RegisterRouter("stage", &router);
    const std::int32_t local = model->LocalPlayerId;
    const auto percent = [&](std::int32_t id) { return model->GetPlayerDataByActorId(id).loadingPercent; };
    const float localBefore = percent(local);
    // Zero means that no other player was found, which the assertion below turns into a failure.
    // With several others the last one in the list is used.
    std::int32_t other = 0;
    for (const auto& p : model->MapData->playerDatas)
        if (p.actorId != local) other = p.actorId;
    ASSERT_NE(other, 0);
    // Both players get the same 55, so the only difference between the two passes is whose id it
    // is.
    for (const std::int32_t id : {other, local}) {
        proto::SCBattleMatchLoading m;
        m.set_playerid(id);
        m.set_loadingpercent(55);
        Deliver(Opcode::SC_MATCH_LOADING, &m);
    }
    EXPECT_EQ(percent(other), 55);
    EXPECT_EQ(percent(local), localBefore);
}

// First checks that a closed gate keeps the messages from both the model and the events, then
// opens it and follows score, catcher and gems through the same opcodes.
TEST_F(BattleNetworkControllerTest, GateDropsClosedMessagesAndAppliesOpenOnes) {
    net.RegisterRouter("stage", &router);
    ASSERT_TRUE(model->MapData && model->MapData->ballData);
    // A known catcher that differs from the 9 in the message, so a catch slipping through the
    // closed gate would show in the model.
    model->MapData->ballData->CatcherId = 3;
    proto::SCBattleBallGoal goal;
    goal.set_goalcamp(1);
    proto::SCBattleActorCatchBall catchBall;
    catchBall.set_catcherid(9);
    proto::SCBattleUpdate update;
    Deliver(Opcode::SC_BALL_GOAL, &goal);
    Deliver(Opcode::SC_ACTOR_CATCH_BALL, &catchBall);
    Deliver(Opcode::SC_SERVER_UPDATE, &update);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(model->Camp1BallScore, 0);
    EXPECT_EQ(model->MapData->ballData->CatcherId, 3);

    // Opening the gate also makes the battle context valid. Messages that arrived while it was
    // closed are lost, not queued, so the goal sent above never counts.
    net.SetBattleMsgEnable(true);
    EXPECT_TRUE(net.Context()->Valid);
    EXPECT_TRUE(seen.empty()); // nothing replayed
    // The state changes before the event, which sees it.
    Deliver(Opcode::SC_ACTOR_CATCH_BALL, &catchBall);
    EXPECT_EQ(seen.back().name, "ActorCatchBallEvent");
    EXPECT_NE(seen.back().extra.find("catcher=9"), std::string::npos);
    proto::SCBattleActorThrowBall thr;
    Deliver(Opcode::SC_ACTOR_THROW_BALL, &thr);
    // A throw leaves the ball without a catcher, written as INT32_MIN. Code that compares
    // CatcherId with actor ids must expect that value.
    EXPECT_EQ(model->MapData->ballData->CatcherId, INT32_MIN);
    EXPECT_NE(seen.back().extra.find("catcher=" + std::to_string(INT32_MIN)), std::string::npos);

    struct GoalCase {
        std::int32_t camp;
        std::int32_t a, b;
    };
    // The scores add up across the rows: camp 1 gives 1,0 and camp 2 then gives 1,1. Camps 0 and 3
    // belong to neither side and leave 1,1 as it is, yet the event is still raised.
    for (const GoalCase c : {GoalCase{1, 1, 0}, GoalCase{2, 1, 1}, GoalCase{0, 1, 1}, GoalCase{3, 1, 1}}) {
        goal.set_goalcamp(c.camp);
        // Taken anew in each row, so the check proves that this very goal raised exactly one
        // event, including the rows where the score stays put.
        const auto before = seen.size();
        Deliver(Opcode::SC_BALL_GOAL, &goal);
        ASSERT_EQ(seen.size(), before + 1) << c.camp;
        EXPECT_EQ(seen.back().name, "BallGoalEvent");
        EXPECT_EQ(model->Camp1BallScore, c.a) << c.camp;
        EXPECT_EQ(model->Camp2BallScore, c.b) << c.camp;
        EXPECT_NE(seen.back().extra.find("score=" + std::to_string(c.a) + "," + std::to_string(c.b)),
                  std::string::npos);
    }

    const std::int32_t picker = model->LocalPlayerId;
    const auto gems = [&] { return model->GetPlayerDataByActorId(picker).gemScore; };
    proto::SCBattleActorPickGem pick;
    pick.set_pickerid(picker);
    // Each pick adds one gem to the picker, so four messages give 4.
    for (int i = 0; i < 4; ++i) Deliver(Opcode::SC_ACTOR_PICK_GEM, &pick);
    EXPECT_EQ(gems(), 4);
    proto::SCBattleActorDropGem drop;
    drop.set_droperid(picker);
    // The entries can stay empty because the number of drops is what is taken off: 4 gems minus 3
    // entries leaves 1.
    for (int i = 0; i < 3; ++i) drop.add_drops();
    Deliver(Opcode::SC_ACTOR_DROP_GEM, &drop);
    EXPECT_EQ(gems(), 1);
    EXPECT_EQ(seen.back().name, "ActorDropGemEvent");

    // A payload that does not decode is dropped with the opcode; the next message still goes through.
    const auto before = seen.size();
    DeliverRaw(Opcode::SC_BALL_GOAL, "\xff\xff\xff");
    EXPECT_EQ(seen.size(), before);
    // The warning names 11105, the opcode of the ball goal, and no event is raised for it.
    EXPECT_EQ(Warnings("decode stage msg failed: 11105"), 1);
    Deliver(Opcode::SC_ACTOR_PICK_GEM, &pick);
    EXPECT_EQ(seen.size(), before + 1);
}

// Checks each sender by decoding what the router recorded, then repeats a few calls without a
// router and with the wrong server type.
TEST_F(BattleNetworkControllerTest, SendersBuildTheirMessages) {
    // The token is set before the service is moved into GameMgr, because the local pointer is
    // empty afterwards. The log-in sender reads the token from there.
    auto stage = std::make_unique<StageService>();
    stage->SetToken("stage-tok");
    orn::App::GameMgr().AddService(std::move(stage));
    net.RegisterRouter("stage", &router);

    net.SendMatchLogin(true);
    ASSERT_EQ(router.sent.size(), 1u);
    EXPECT_EQ(router.sent[0].Op, 10200);
    const auto login = SentAs<proto::CSBattleMatchLogin>(0);
    EXPECT_EQ(login.token(), "stage-tok");
    EXPECT_TRUE(login.skipinit());
    EXPECT_EQ(Count(eng::LogKind::Info, "send match login to stage server"), 1);

    // One call has two effects: the local player's percentage is updated in the model and the same
    // 40 goes to the server.
    net.SendLoadingInfo(40);
    EXPECT_EQ(model->LocalPlayerData().loadingPercent, 40);
    EXPECT_EQ(router.sent.back().Op, 10210);
    EXPECT_EQ(SentAs<proto::CSBattleMatchLoading>(router.sent.size() - 1).loadingpercent(), 40);

    struct DirCase {
        float x, y, ex, ey;
    };
    // A direction longer than 1 is scaled down to length 1, a shorter one is kept. For (3, 4) the
    // length is 5, giving (0.6, 0.8); (0.3, 0.4) has length 0.5 and passes unchanged.
    for (const DirCase c : {DirCase{3, 4, 0.6f, 0.8f}, DirCase{0.3f, 0.4f, 0.3f, 0.4f}}) {
        net.SendEndCastSkill(7, c.x, c.y);
        const auto m = SentAs<proto::CSBattleActorEndCastSkill>(router.sent.size() - 1);
        EXPECT_EQ(router.sent.back().Op, 11042);
        EXPECT_EQ(m.skillid(), 7);
        EXPECT_FLOAT_EQ(m.dir().x(), c.ex);
        EXPECT_FLOAT_EQ(m.dir().y(), c.ey);
        // Presence is tested, not the value: without a timer or a target position the fields must
        // stay unset, so the receiver can tell them from a zero.
        EXPECT_FALSE(m.has_timer());
        EXPECT_FALSE(m.has_targetpos());
    }
    net.SendEndCastSkill(8, 3, 4, 1.25f);
    EXPECT_FLOAT_EQ(SentAs<proto::CSBattleActorEndCastSkill>(router.sent.size() - 1).timer(), 1.25f);
    // Targets arrive as text and are converted one by one. "x" is not a number, so it is skipped
    // with one warning, while 5 and 7 keep their order.
    net.SendEndCastSkill(9, std::vector<std::string>{"5", "x", "7"});
    const auto targeted = SentAs<proto::CSBattleActorEndCastSkill>(router.sent.size() - 1);
    EXPECT_EQ(std::vector<std::int32_t>(targeted.targets().begin(), targeted.targets().end()),
              (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(Warnings("skip skill target"), 1);

    // Unlike the skill direction, the barrel direction is sent as given: (3, 4) is not scaled
    // down.
    net.SendChangeBarrel(3, 4);
    const auto barrel = SentAs<proto::CSBattleActorChangeBarrel>(router.sent.size() - 1);
    EXPECT_EQ(router.sent.back().Op, 11082);
    EXPECT_FLOAT_EQ(barrel.dir().x(), 3);
    EXPECT_FLOAT_EQ(barrel.dir().y(), 4);

    const auto count = router.sent.size();
    // Neither of these two calls sends anything, even with a router in place.
    net.SendBeginCastSkill(1);
    net.SendChangeSkillDir(1, 1, 0);
    EXPECT_EQ(router.sent.size(), count);

    struct OpCase {
        std::function<void()> send;
        std::int32_t op;
    };
    // Each sender is run and checked through its opcode. The calls take place inside the loop, so
    // capturing the fixture by reference is fine.
    for (const auto& c : {OpCase{[&] { net.SendEnterTutorialMatch(); }, 10222},
                          OpCase{[&] { net.SendCSTutorialTankRespawn(2); }, 10400},
                          OpCase{[&] { net.SendCSTutorialTankMove(1); }, 10404},
                          OpCase{[&] { net.SendStopMoveAction(); }, 11002},
                          OpCase{[&] { net.SendStopSkill(3); }, 11044},
                          OpCase{[&] { net.SendFetchMatchInfo(); }, 11084}}) {
        c.send();
        EXPECT_EQ(router.sent.back().Op, c.op);
    }
    // Six messages were sent in the loop and the respawn was the second, so it is fifth from the
    // end.
    EXPECT_EQ(SentAs<proto::CSBattleTutorialTankRespawn>(router.sent.size() - 5).index(), 2);

    // No router: nothing sent, the opcode named.
    net.UnResigerRouter();
    const auto total = router.sent.size();
    // Without a router the call is dropped with a warning that names the opcode; it neither
    // crashes nor waits for a later router.
    net.SendStopSkill(3);
    EXPECT_EQ(router.sent.size(), total);
    EXPECT_EQ(Warnings("no stage router for msg: 11044"), 1);

    // Match log-in needs the stage router.
    net.RegisterRouter("enet", &router);
    net.SendMatchLogin(false);
    EXPECT_EQ(router.sent.size(), total);
    EXPECT_EQ(Errors("unknown server type:enet"), 1);
}

// (with Result?) -> camps always; rewards and trophy status only with Result.
TEST_F(BattleNetworkControllerTest, MatchResultStoresCampsAndRewards) {
    auto* rank = orn::App::GameMgr().AddModel(std::make_unique<RankBattleModel>());
    for (const bool withResult : {true, false}) {
        // The second pass expects both of these to stay null, so what the first pass stored has to
        // go first.
        model->MatchRewards.reset();
        rank->TrophyStatus.reset();
        proto::MatchRtAndRdResult r;
        r.mutable_campa()->set_score(2);
        r.mutable_campb()->set_win(true);
        r.set_matchtype("tutorial");
        // The progress is filled in both passes. A missing trophy status in the second therefore
        // comes from the missing result and not from missing progress.
        r.mutable_matchprogress()->add_progress();
        // Calling mutable_result is what makes the field present; leaving it untouched is the case
        // without a result.
        if (withResult) r.mutable_result()->add_levelups();
        net.HandleMatchResult(r);
        ASSERT_NE(model->MatchResult, nullptr) << withResult;
        EXPECT_EQ(model->MatchResult->campa().score(), 2);
        EXPECT_TRUE(model->MatchResult->campb().win());
        EXPECT_EQ(model->MatchRewards != nullptr, withResult);
        EXPECT_EQ(rank->TrophyStatus != nullptr, withResult);
        if (withResult) EXPECT_EQ(rank->TrophyStatus->progress_size(), 1);
    }
}

// (with Result, match type) -> what reaches the economy, inventory and tutorial, in order.
TEST_F(BattleNetworkControllerTest, MatchResultReachesItsNeighbours) {
    // Shared by the three recorders, so one comparison checks who was called, with what and in
    // which order.
    std::vector<std::string> journal;
    auto& gm = orn::App::GameMgr();
    gm.AddController(std::make_unique<RecordingEconomy>(&journal));
    gm.AddController(std::make_unique<RecordingInventory>(&journal));
    gm.AddModel(std::make_unique<RecordingTutorial>(&journal));
    auto* rank = gm.AddModel(std::make_unique<RankBattleModel>());
    struct Case {
        bool withResult;
        const char* matchType;
        std::vector<std::string> expected;
    };
    // Level-ups come first, then the trades, then the tutorial mark. The mark needs both a result
    // and the type "tutorial": "rank" stops after the trades, and a tutorial match without a
    // result reaches none of the three.
    const std::vector<Case> cases{
        {true, "tutorial", {"levelup 3", "levelup 4", "trades 2", "tutorial fte_battle true"}},
        {true, "rank", {"levelup 3", "levelup 4", "trades 2"}},
        {false, "tutorial", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.matchType) + (c.withResult ? " with result" : " without"));
        journal.clear();
        model->MatchRewards.reset();
        // Cleared in each pass, so the result found afterwards must come from this call. It is
        // stored even when the message has no rewards.
        model->MatchResult.reset();
        rank->TrophyStatus.reset();
        proto::MatchRtAndRdResult r;
        r.mutable_campa()->set_score(1);
        r.set_matchtype(c.matchType);
        r.mutable_matchprogress()->add_progress();
        if (c.withResult) {
            r.mutable_result()->add_levelups()->set_level(3);
            r.mutable_result()->add_levelups()->set_level(4);
            r.mutable_result()->add_traderesults();
            r.mutable_result()->add_traderesults();
        }
        net.HandleMatchResult(r);
        EXPECT_EQ(journal, c.expected);
        ASSERT_NE(model->MatchResult, nullptr);
        EXPECT_EQ(model->MatchResult->campa().score(), 1);
        EXPECT_EQ(model->MatchRewards != nullptr, c.withResult);
        if (c.withResult) EXPECT_EQ(model->MatchRewards->levelups_size(), 2);
        EXPECT_EQ(rank->TrophyStatus != nullptr, c.withResult);
    }
}

// The real economy and inventory: the level-up event comes before the balance it raised moves.
TEST_F(BattleNetworkControllerTest, MatchResultReachesTheRealEconomyLevelUpsFirst) {
    using W = test::TableBlobWriter;
    // Picks the table value's alternative by position, so the text is stored as the string kind
    // without relying on a conversion.
    auto str = [](const std::string& v) { return TableValue(std::in_place_index<3>, v); };
    const std::string blob =
        W::fromSchema("redeemers").row({{"id", str("resource_gold")}, {"type", str("resource")}}).bytes();
    // Fills the shared redeemer table, where zero means it loaded. The row ties "resource_gold" to
    // the type "resource", the same type the expected change event is named after.
    ASSERT_EQ(redeemers::Reset(std::string_view(blob)), 0);
    auto& gm = orn::App::GameMgr();
    auto* economy = gm.AddModel(std::make_unique<UserEconomyModel>());
    gm.AddModel(std::make_unique<UserInventoryModel>());
    gm.AddController(std::make_unique<InventoryController>());
    gm.AddController(std::make_unique<EconomyController>());
    std::vector<std::string> order;
    // Only the names are kept, in the order of arrival, because the test is about which event
    // comes first.
    struct Rec {
        std::vector<std::string>* out;
        void On(const orn::Event& e) { out->push_back(e.Name()); }
    } rec{&order};
    const std::string resource = orn::GameGeneralEvents::RedeemerDictChanged("resource");
    gm.EventMgr().RegisterHandler("GameGeneralEvents.USER_LEVEL_UP", {&rec, &Rec::On});
    gm.EventMgr().RegisterHandler(resource, {&rec, &Rec::On});
    proto::MatchRtAndRdResult r;
    r.mutable_result()->add_levelups()->set_level(2);
    // The entry gives the balance after the trade, not the amount gained: 900 here is what Gold()
    // returns at the end.
    proto::Redeemer* gold = r.mutable_result()->add_traderesults()->add_afterchange();
    gold->set_id("resource_gold");
    gold->set_quantity(900);
    net.HandleMatchResult(r);
    EXPECT_EQ(order, (std::vector<std::string>{"GameGeneralEvents.USER_LEVEL_UP", resource}));
    EXPECT_EQ(economy->Gold(), 900);
    ASSERT_TRUE(economy->LevelUpData().has_value());
    EXPECT_EQ(economy->LevelUpData()->level(), 2);
    // The handlers point at a local object and the event manager outlives it, so they must be
    // removed before the test returns. The table is shared as well and is reset for the next test.
    gm.EventMgr().UnRegisterHandler("GameGeneralEvents.USER_LEVEL_UP", {&rec, &Rec::On});
    gm.EventMgr().UnRegisterHandler(resource, {&rec, &Rec::On});
    redeemers::ResetForTest();
}

} // namespace
} // namespace skarn
