// The client interpolation strategy on a fake battle stage: the local movement messages and the release of
// the queued map events against the match clock.
#include "game/battle/flow/ClientLerpStrategy.h"

#include <gtest/gtest.h>

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/Clock.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleStrategyFactory.h"
#include "game/battle/flow/BattleStrategyType.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/NullBattleStrategy.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

class SendLog : public orn::StreamMsgRouter {
public:
    SendLog()
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false) {}
    void SendMsg(const orn::StreamMsg* msg) override {
        if (msg != nullptr) sent.push_back(*msg);
    }
    using StreamMsgRouter::SendMsg;
    std::vector<orn::StreamMsg> sent;
};

struct Emitted {
    std::string kind; // "pre", "status", "post"
    float time;
    bool lerp;
    float start, end;
};

class ClientLerpStrategyTest : public test::BattleFlowTest {
protected:
    ClientLerpStrategyTest() : clock(sys) {
        net = orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());
        net->RegisterRouter("stage", &router);
        auto s = std::make_unique<test::FakeBattleStage>();
        s->clock = &clock;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(s));
        orn::App::GameMgr().EventMgr().RegisterHandler(MapEvent::NAME, {this, &ClientLerpStrategyTest::OnEvent});
        strategy.Start();
    }
    ~ClientLerpStrategyTest() override {
        strategy.Release();
        net->UnResigerRouter();
    }

    void OnEvent(const orn::Event& e) {
        if (const auto* st = dynamic_cast<const MapStatusEvent*>(&e)) {
            emitted.push_back({"status", st->ServerTime, st->lerp, st->lerpStartTime, st->lerpEndTime});
        } else if (const auto* pre = dynamic_cast<const MapPreStatusEvent*>(&e)) {
            emitted.push_back({"pre", pre->ServerTime, false, 0, 0});
        } else if (const auto* post = dynamic_cast<const MapPostStatusEvent*>(&e)) {
            emitted.push_back({"post", post->ServerTime, false, 0, 0});
        }
    }
    BattleContext& ctx() { return *net->Context(); }
    void Status(float t) {
        ctx().mapStatusEventQueue.push_back(std::make_shared<MapStatusEvent>(ActorStatusMap{}, ActorStatusListMap{}, t));
    }
    void Pre(float t) { ctx().mapPreStatusEventQueue.push_back(std::make_shared<MapPreStatusEvent>("pre", t)); }
    void Post(float t) { ctx().mapPostStatusEventQueue.push_back(std::make_shared<MapPostStatusEvent>("post", t)); }
    // One frame with the clock at `now`.
    void Frame(float now) {
        clock.CurrentTime = now;
        strategy.OnMapUpdated();
    }
    std::vector<Emitted> Take() {
        auto out = std::move(emitted);
        emitted.clear();
        return out;
    }
    std::vector<std::int32_t> SentOps() const {
        std::vector<std::int32_t> ops;
        for (const auto& m : router.sent) ops.push_back(m.Op);
        return ops;
    }

    orn::Clock sys;
    MatchClock clock;
    SendLog router;
    BattleNetworkController* net = nullptr;
    ClientLerpStrategy strategy;
    std::vector<Emitted> emitted;
};

TEST_F(ClientLerpStrategyTest, FactoryPicksByType) {
    EXPECT_NE(dynamic_cast<ClientLerpStrategy*>(BattleStrategyFactory::CreateStrategy(2).get()), nullptr);
    for (const int type : {0, 1, 3})
        EXPECT_NE(dynamic_cast<NullBattleStrategy*>(BattleStrategyFactory::CreateStrategy(type).get()), nullptr);
    EXPECT_FLOAT_EQ(strategy.LastServerSlice(), 0.1f);
}

TEST_F(ClientLerpStrategyTest, OneMoveMessagePerFrameThenOneStop) {
    Frame(0);
    EXPECT_EQ(SentOps(), std::vector<std::int32_t>{11002});
    Frame(0.02f);
    EXPECT_EQ(router.sent.size(), 1u);
    for (const auto& p : {BattleContext::InputActionParam{2, 1, 0}, {2, 0, 1}, {2, -0.5f, 0.25f}})
        ctx().localActionQueue.push_back(p);
    Frame(0.04f);
    ASSERT_EQ(SentOps(), (std::vector<std::int32_t>{11002, 11000}));
    proto::CSBattleActorMoveOperation m;
    ASSERT_TRUE(m.ParseFromArray(router.sent[1].Value.data(), static_cast<int>(router.sent[1].Value.size())));
    EXPECT_FLOAT_EQ(m.dir().x(), -0.5f);
    EXPECT_FLOAT_EQ(m.dir().y(), 0.25f);
    EXPECT_TRUE(ctx().localActionQueue.empty());
    Frame(0.06f);
    Frame(0.08f);
    Frame(0.10f);
    EXPECT_EQ(SentOps(), (std::vector<std::int32_t>{11002, 11000, 11002}));
    // A zero direction is sent like any other.
    ctx().localActionQueue.push_back({2, 0, 0});
    Frame(0.12f);
    EXPECT_EQ(router.sent.back().Op, 11000);
}

TEST_F(ClientLerpStrategyTest, InvalidContextStillMovesButReleasesNothing) {
    Status(1.0f);
    Pre(0.5f);
    Post(0.1f);
    ctx().localActionQueue.push_back({2, 1, 0});
    Frame(1.0f);
    Frame(1.02f);
    EXPECT_EQ(SentOps(), (std::vector<std::int32_t>{11000, 11002}));
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(ctx().mapStatusEventQueue.size(), 1u);
}

// (queue before the frame) -> (released statuses and their windows).
TEST_F(ClientLerpStrategyTest, WindowsAndCatchUp) {
    ctx().Valid = true;
    // The first status is applied at once.
    Status(1.0f);
    Frame(5.0f);
    auto first = Take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].lerp);
    EXPECT_FLOAT_EQ(first[0].start, 5.0f);
    EXPECT_FLOAT_EQ(first[0].end, 5.0f);

    // Four 0.1 apart at the standard tick: all at once, chained.
    for (float t : {1.1f, 1.2f, 1.3f, 1.4f}) Status(t);
    Frame(5.02f);
    auto four = Take();
    ASSERT_EQ(four.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(four[i].lerp);
        EXPECT_NEAR(four[i].start, 5.0f + 0.1f * i, 1e-4) << i;
        EXPECT_NEAR(four[i].end, 5.1f + 0.1f * i, 1e-4) << i;
    }

    // Up to three queued: one per frame.
    for (float t : {1.5f, 1.6f, 1.7f}) Status(t);
    Frame(5.04f);
    EXPECT_EQ(Take().size(), 1u);
    Frame(5.06f);
    Frame(5.08f);
    EXPECT_EQ(Take().size(), 2u);

    // Two updates 0.5 apart: the window is capped at 0.2; 0.01 apart: raised to 0.033.
    Status(2.2f);
    Frame(5.1f);
    auto capped = Take();
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_NEAR(capped[0].end - capped[0].start, 0.2f, 1e-4);
    Status(2.21f);
    Frame(5.12f);
    auto floor = Take();
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_NEAR(floor[0].end - floor[0].start, 0.033f, 1e-4);
    EXPECT_FLOAT_EQ(strategy.LastServerSlice(), ClientLerpStrategy::MIN_SERVER_SLICE);

    // With the tick at 0.033, ten queued release ceil(3.3) = 4.
    for (int i = 1; i <= 10; ++i) Status(2.21f + 0.033f * i);
    Frame(5.14f);
    EXPECT_EQ(Take().size(), 4u);

    // A repeated server time keeps the previous window length and does not advance the chain.
    const float endBefore = strategy.LastLerpEndTime();
    ctx().mapStatusEventQueue.clear();
    Status(2.21f + 0.033f * 4);
    Frame(5.16f);
    auto repeated = Take();
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_FLOAT_EQ(repeated[0].start, endBefore);
    EXPECT_NEAR(repeated[0].end - repeated[0].start, 0.033f, 1e-4);
    EXPECT_FLOAT_EQ(strategy.LastLerpEndTime(), endBefore);
}

// The first status is placed one frame back on the match clock: its window starts at now minus the delta.
TEST_F(ClientLerpStrategyTest, TheFirstStatusStartsOneFrameBack) {
    sys.Reset(); // the next frame's delta reads 30 ms
    ASSERT_NEAR(clock.DeltaTime(), 0.03f, 1e-6);
    ctx().Valid = true;
    Status(1.0f);
    Frame(5.0f);
    auto first = Take();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].lerp);
    EXPECT_NEAR(first[0].start, 4.97f, 1e-4);
    EXPECT_NEAR(first[0].end, 4.97f, 1e-4);
    Status(1.1f);
    Frame(5.02f);
    auto next = Take();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(next[0].start, 4.97f, 1e-4) << "the chain goes on from the first window";
    EXPECT_NEAR(next[0].end, 5.07f, 1e-4);
}

// The same status queued twice is released once.
TEST_F(ClientLerpStrategyTest, AStatusQueuedTwiceIsReleasedOnce) {
    ctx().Valid = true;
    auto e = std::make_shared<MapStatusEvent>(ActorStatusMap{}, ActorStatusListMap{}, 1.0f);
    ctx().mapStatusEventQueue.push_back(e);
    ctx().mapStatusEventQueue.push_back(e);
    Frame(5.0f);
    Frame(5.02f);
    Frame(5.04f);
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_TRUE(ctx().mapStatusEventQueue.empty());
}

// A network controller replaced since the start: the old context's queue is gone with it and nothing is read
// from it; the strategy sends nothing more until it starts again.
TEST_F(ClientLerpStrategyTest, AReplacedContextIsNotReadThroughItsOldQueue) {
    ctx().localActionQueue.push_back({2, 1, 0});
    Frame(0);
    ASSERT_EQ(SentOps(), std::vector<std::int32_t>{11000});
    orn::App::GameMgr().RemoveController("BattleNetworkController");
    net = orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());
    ASSERT_NE(net, nullptr);
    net->RegisterRouter("stage", &router);
    ctx().localActionQueue.push_back({2, 0, 1});
    Frame(0.02f);
    Frame(0.04f);
    EXPECT_EQ(SentOps(), std::vector<std::int32_t>{11000});
    strategy.Release();
    strategy.Start();
    Frame(0.06f);
    EXPECT_EQ(SentOps(), (std::vector<std::int32_t>{11000, 11000}));
}

TEST_F(ClientLerpStrategyTest, TenAtAHalfTickReleaseFive) {
    ctx().Valid = true;
    Status(1.0f);
    Frame(3.0f);
    Status(1.05f);
    Frame(3.02f);
    EXPECT_NEAR(strategy.LastServerSlice(), 0.05f, 1e-5);
    Take();
    for (int i = 1; i <= 10; ++i) Status(1.05f + 0.05f * i);
    Frame(3.04f);
    EXPECT_EQ(Take().size(), 5u);
}

TEST_F(ClientLerpStrategyTest, PreAndPostEventsAroundTheirStatus) {
    ctx().Valid = true;
    // Empty status queue: compared against the match clock.
    Pre(13.0f); // SAFE_EMIT ahead: at once
    Pre(11.0f); // waits
    Frame(10.0f);
    auto e = Take();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, "pre");
    EXPECT_FLOAT_EQ(e[0].time, 13.0f);
    ctx().mapPreStatusEventQueue.clear();

    // One server time: pre before its status in the frame, post one tick later.
    Status(20.0f);
    Frame(20.0f);
    Take();
    Pre(20.1f);
    Status(20.1f);
    Post(20.1f);
    Frame(20.1f);
    e = Take();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, "pre");
    EXPECT_EQ(e[1].kind, "status");
    EXPECT_EQ(ctx().mapPostStatusEventQueue.size(), 1u);
    Status(20.2f);
    Frame(20.2f);
    e = Take();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, "status");
    EXPECT_EQ(e[1].kind, "post");
    EXPECT_FLOAT_EQ(e[1].time, 20.1f);
}

} // namespace
} // namespace skarn
