// The test server's battle world played by the real process controller: the scripted match runs from the
// client's 100 % to resolution, and the controller leaves the battle with the world's result.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/flow/ProcessKit.h"
#include "tests/server/battle/BattleWorld.h"
#include "tests/server/rooms/RoomsWorld.h"

namespace skarn::test {
namespace {

class BattleWorldThreadedTest : public ProcessKit {
protected:
    void StartWorld(float regular) {
        BattleWorldConfig c;
        c.stageToken = kStageToken;
        c.regularSeconds = regular;
        c.startAnimSeconds = 0.5f;
        c.countdownSeconds = 0.5f;
        c.startDelayMs = 0;
        world = std::make_unique<BattleWorld>(*server, nullptr, c);
        ASSERT_TRUE(world->Start());
    }
    void TearDown() override {
        if (world) world->Stop();
        ProcessKit::TearDown();
    }
    std::unique_ptr<BattleWorld> world;
};

TEST_F(BattleWorldThreadedTest, TheScriptedMatchRunsToResolutionAndTheResultState) {
    StartWorld(1.0f);
    Install(nullptr, true, &world->Peer());
    IntoBattle();
    EXPECT_EQ(model->MapData->playerDatas.size(), 6u);
    int bots = 0;
    for (const auto& p : model->MapData->playerDatas)
        bots += p.loadingPercent >= 100;
    EXPECT_EQ(bots, 5);
    EXPECT_EQ(world->UpdatesSent(), 0) << "nothing before the client's 100 %";
    net->SendLoadingInfo(50);
    net->SendLoadingInfo(100);
    ASSERT_TRUE(PumpUntil([&] { return bpc->ServerMatchResolved(); }, 20000));
    EXPECT_TRUE(world->MatchOver());
    // 0.5 s count-down and 1 s regular time at ten updates a second.
    EXPECT_GE(world->UpdatesSent(), 14);
    EXPECT_LE(world->UpdatesSent(), 16);
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::BATTLE_END_ANIM_END);
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }));
    ASSERT_NE(result->Result(), nullptr);
    EXPECT_EQ(Posts("/match/result"), 1);
    EXPECT_TRUE(world->Peer().Violations().empty());
}

} // namespace
} // namespace skarn::test
