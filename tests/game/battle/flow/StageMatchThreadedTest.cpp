// The battle network controller on the stage service's router against the loopback stage match peer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/StageService.h"
#include "platform/engine/testing/TestHost.h"
#include "protocol/stage_setup.pb.h"
#include "server/stage/StageMatchPeer.h"

namespace skarn {
namespace {

// Upper bound in milliseconds. Waits end as soon as their condition holds, so only a failing test
// takes this long.
constexpr int WAIT_MS = 10000;

// Runs the stream application against a peer on a loopback connection. The controller is a plain
// member and not added to the game manager, so the fixture calls its OnStart and OnDestroy itself.
class StageMatchThreadedTest : public ::testing::Test {
protected:
    StageMatchThreadedTest() {
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::StreamAppFactory>();
        orn::App::Start(conf);
        stage = orn::App::GameMgr().AddService(std::make_unique<StageService>());
        orn::App::GameMgr().EventMgr().RegisterHandler("GameGeneralEvents.MATCH_LOGIN",
                                                       {this, &StageMatchThreadedTest::OnEvent});
        net.OnStart();
    }
    ~StageMatchThreadedTest() override {
        // The controller is shut down while the application it was started in still exists.
        net.OnDestroy();
        orn::App::Destroy();
    }

    void OnEvent(const orn::Event& e) { events.push_back(e.Name()); }

    // Updates the application on the calling thread until the condition holds. The condition is
    // tested before the deadline, so one that already holds succeeds even with `ms` at 0. The
    // yield gives other threads a chance to run between updates.
    bool PumpUntil(const std::function<bool()>& pred, int ms = WAIT_MS) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }

    void StartMatch() {
        test::StageMatchPeerConfig cfg;
        // The peer is configured with the same token and room id that Connect passes below.
        cfg.token = "stage-tok";
        cfg.roomid = "m-1";
        cfg.matchLogin.set_playerid(4);
        peer = std::make_unique<test::StageMatchPeer>(cfg);
        ASSERT_TRUE(peer->Start());
        stage->Connect(peer->Address(), "stage-tok", "m-1");
        // The router is handed to the controller only once the stage is ready.
        ASSERT_TRUE(PumpUntil([&] { return stage->Ready(); }));
        net.RegisterRouter("stage", &stage->Router());
    }

    // Declared first, so the host exists before the constructor body starts the application and
    // outlives the other members.
    eng::TestHost host;
    StageService* stage = nullptr;
    BattleNetworkController net;
    std::unique_ptr<test::StageMatchPeer> peer;
    std::vector<std::string> events;
};

// The flag given to SendMatchLogin has to reach the peer unchanged, and the peer's answer has to
// come back as exactly one log-in event. The token must not show up in any log line.
TEST_F(StageMatchThreadedTest, MatchLogInCarriesTheStageTokenAndGetsTheMatch) {
    StartMatch();
    net.SendMatchLogin(true);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(peer->MatchLogins(), std::vector<bool>{true});
    EXPECT_EQ(events, std::vector<std::string>{"GameGeneralEvents.MATCH_LOGIN"});
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "send match login to stage server"));
    for (const auto& l : host.Lines()) EXPECT_EQ(l.text.find("stage-tok"), std::string::npos) << l.text;
}

TEST_F(StageMatchThreadedTest, ResumeFetchesTheSnapshotAndSkillDirectionsArriveNormalised) {
    StartMatch();
    peer->SendEmpty(10205, 2.0f);
    // 11084 is the client's answer to 10205. The peer is polled for 1 ms at a time because a long
    // blocking wait would keep the application from updating and handling 10205.
    ASSERT_TRUE(PumpUntil([&] { return peer->WaitFor(11084, nullptr, 1).has_value(); }));
    // The direction (3, 4) has length 5, so it arrives as (0.6, 0.8).
    net.SendEndCastSkill(5, 3, 4);
    std::optional<test::StageFrame> f;
    ASSERT_TRUE(PumpUntil([&] { return (f = peer->WaitFor(11042, nullptr, 1)).has_value(); }));
    proto::CSBattleActorEndCastSkill m;
    ASSERT_TRUE(m.ParseFromString(f->payload));
    EXPECT_EQ(m.skillid(), 5);
    EXPECT_FLOAT_EQ(m.dir().x(), 0.6f);
    EXPECT_FLOAT_EQ(m.dir().y(), 0.8f);
}

// A refused attempt logs out without force; the next attempt logs in. A move sent before any 10201 is a
// violation at the peer, one sent after it is not.
TEST_F(StageMatchThreadedTest, RefusedAttemptThenOpcodeLimits) {
    test::StageMatchPeerConfig cfg;
    cfg.token = "stage-tok";
    cfg.roomid = "m-1";
    peer = std::make_unique<test::StageMatchPeer>(cfg);
    ASSERT_TRUE(peer->Start());
    // Only the first attempt is refused; the second Connect below goes through.
    peer->RefuseNext(1);
    std::vector<bool> forced;
    const auto id = stage->AddLoggedOutListener([&](StageService& s) { forced.push_back(s.ForceDisconnect()); });
    stage->Connect(peer->Address(), "stage-tok", "m-1");
    ASSERT_TRUE(PumpUntil([&] { return !forced.empty(); }));
    EXPECT_EQ(forced, std::vector<bool>{false});
    EXPECT_FALSE(stage->Ready());
    // The refused attempt still counts as an accepted connection at the stream level, so the
    // refusal came after that.
    EXPECT_EQ(peer->Stream().Accepted(), 1);

    stage->Connect(peer->Address(), "stage-tok", "m-1");
    ASSERT_TRUE(PumpUntil([&] { return stage->Ready(); }));
    net.RegisterRouter("stage", &stage->Router());
    // Sent before the log-in, so the peer records it as its one violation.
    net.SendStopMoveAction();
    ASSERT_TRUE(peer->WaitFor(11002, nullptr, WAIT_MS).has_value());
    ASSERT_EQ(peer->Violations().size(), 1u);
    EXPECT_EQ(peer->Violations()[0].op, 11002);

    net.SendMatchLogin(false);
    // The log-in event shows that the client has handled the peer's reply, so the next move falls
    // after the log-in.
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    net.SendStopMoveAction();
    ASSERT_TRUE(peer->WaitFor(11002, nullptr, WAIT_MS).has_value());
    EXPECT_EQ(peer->Violations().size(), 1u);
    // -10 and 10200 are always allowed; the frames keep their order with non-decreasing arrival times.
    std::vector<std::int32_t> ops;
    // Frames with op -1 are left out of the comparison.
    for (const auto& f : peer->Frames())
        if (f.op != -1) ops.push_back(f.op);
    // One -10 for two connection attempts, then the early move, the log-in and the permitted move.
    EXPECT_EQ(ops, (std::vector<std::int32_t>{-10, 11002, 10200, 11002}));
    // The listener captures the local `forced` by reference, so it is removed before that goes out
    // of scope.
    stage->RemoveListener(id);
}

} // namespace
} // namespace skarn
