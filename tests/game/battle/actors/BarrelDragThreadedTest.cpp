// The local player's barrel drag over the loopback stage peer: the direction goes to the server only when
// the barrel's yaw actually changes, and only for the local tank.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "framework/net/stream/StreamAppFactory.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/StageService.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"
#include "server/stage/StageMatchPeer.h"

namespace skarn {
namespace {

// These tests drag the local tank's barrel and watch what reaches a stage peer on the other end of
// a real stream connection. The fixture loads the tanks, connects a stage service to the peer and
// registers its router, and Drag then raises the same event that a skill-direction drag raises.
// The client advances only when the test calls Update, so waiting for a frame also has to pump the
// client.
constexpr int WAIT_MS = 10000;
constexpr std::int32_t CHANGE_BARREL = 11082;

class BarrelDragThreadedTest : public test::ActorMgrTest {
protected:
    BarrelDragThreadedTest() : ActorMgrTest(std::make_shared<orn::StreamAppFactory>()) {
        const auto login = test::MatchBuilder::Standard().Build();
        Make(login);
        for (PlayerComp* p : mgr->Players())
            Load(*p);
        mgr->Update();
        stage = orn::App::GameMgr().AddService(std::make_unique<StageService>());
        test::StageMatchPeerConfig cfg;
        cfg.token = "stage-tok";
        cfg.roomid = "m-1";
        cfg.matchLogin = login;
        peer = std::make_unique<test::StageMatchPeer>(cfg);
        EXPECT_TRUE(peer->Start());
        stage->Connect(peer->Address(), "stage-tok", "m-1");
        // The router is registered only once the stage reports ready, so the drags in the test
        // body start on an established connection.
        EXPECT_TRUE(PumpUntil([&] { return stage->Ready(); }, WAIT_MS));
        net->RegisterRouter("stage", &stage->Router());
        net->SetBattleMsgEnable(true);
    }
    ~BarrelDragThreadedTest() override {
        net->UnResigerRouter();
        peer->Stop();
    }
    // The predicate is tested before the deadline, so a condition that already holds succeeds
    // without a single client update. The limit is a ceiling, not a fixed delay.
    bool PumpUntil(const std::function<bool()>& pred, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    // The next barrel frame the peer sees within `ms`, pumping the client meanwhile.
    std::optional<test::StageFrame> NextBarrel(int ms) {
        std::optional<test::StageFrame> got;
        PumpUntil(
            [&] {
                // Each attempt blocks for a short slice of 5 ms, so control returns to PumpUntil
                // and the client gets its update between attempts.
                got = peer->WaitFor(
                    CHANGE_BARREL, [](const std::string&) { return true; }, 5);
                return got.has_value();
            },
            ms);
        return got;
    }
    void Drag(eng::Vector2 dir, std::int32_t actorId) {
        orn::App::GameMgr().EventMgr().EmitEvent(ChoosingSkillDirEvent(dir, actorId));
    }

    StageService* stage = nullptr;
    std::unique_ptr<test::StageMatchPeer> peer;
};

TEST_F(BarrelDragThreadedTest, TheDirectionIsSentOnlyWhenTheYawChanges) {
    PlayerComp* local = mgr->LocalPlayer();
    ASSERT_NE(local, nullptr);
    Drag({0.6f, 0.8f}, local->PlayerData().actorId);
    auto first = NextBarrel(WAIT_MS);
    ASSERT_TRUE(first.has_value());
    proto::CSBattleActorChangeBarrel m;
    ASSERT_TRUE(m.ParseFromString(first->payload));
    EXPECT_TRUE(m.has_dir());
    // The yaw is measured from the y axis towards x: atan2(0.6, 0.8) is 36.8699 degrees.
    EXPECT_NEAR(local->CurrentBarrelDegY(), 36.8699f, 1e-3);
    // The same yaw again, and another tank's drag: nothing goes out.
    Drag({0.6f, 0.8f}, local->PlayerData().actorId);
    // Actor 2 is not the local tank. If its drag were applied here, the local yaw would turn to 90
    // and the check below would fail.
    Drag({1.0f, 0.0f}, 2);
    // Proving silence costs the full 300 ms, which is why this wait is much shorter than WAIT_MS.
    EXPECT_FALSE(NextBarrel(300).has_value());
    EXPECT_NEAR(local->CurrentBarrelDegY(), 36.8699f, 1e-3);
    // A new yaw goes out.
    Drag({1.0f, 0.0f}, local->PlayerData().actorId);
    EXPECT_TRUE(NextBarrel(WAIT_MS).has_value());
    EXPECT_NEAR(local->CurrentBarrelDegY(), 90.0f, 1e-3);
}

} // namespace
} // namespace skarn
