// The test server's battle world played by the real process controller: the scripted match runs from the
// client's 100 % to resolution, and the controller leaves the battle with the world's result.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/flow/ProcessKit.h"
#include "server/battle/BattleWorld.h"
#include "server/rooms/RoomsWorld.h"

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

// The local tank follows the client's moves but stops at the grid's edge: no cell off the match's grid.
TEST_F(BattleWorldThreadedTest, TheLocalTankStopsAtTheGridsEdge) {
    StartWorld(4.0f);
    Install(nullptr, true, &world->Peer());
    IntoBattle();
    net->SendLoadingInfo(100);
    ASSERT_TRUE(PumpUntil([&] { return world->UpdatesSent() > 0; }));
    // Down, from row 20: the edge after 20 updates.
    proto::CSBattleActorMoveOperation down;
    down.mutable_dir()->set_x(0);
    down.mutable_dir()->set_y(-1);
    net->SendMoveAction(down);
    const int from = world->UpdatesSent();
    ASSERT_TRUE(PumpUntil([&] { return world->UpdatesSent() >= from + 25; }, 15000));
    std::string cell;
    std::istringstream capture(world->CaptureJsonLines());
    for (std::string l; std::getline(capture, l);)
        if (auto j = nlohmann::json::parse(l); j["kind"] == "last_cell" && j["actor"] == 1) cell = j["cell"];
    EXPECT_EQ(cell, "10,0");
}

// A local cast is answered in the world's next update: the local tank's Cast with that skill and aim, and
// three bullets of length 8 along the aim from the tank. Casts the match cannot know get no answer.
TEST_F(BattleWorldThreadedTest, ALocalCastComesBackAsTheTanksCastAndThreeBulletsAlongItsAim) {
    StartWorld(4.0f);
    Install(nullptr, true, &world->Peer());
    gm().AddController(std::make_unique<BattleMessageController>());
    std::vector<SCEndCastSkillData> casts;
    struct Hear {
        std::vector<SCEndCastSkillData>* out;
        void On(const orn::Event& e) {
            if (const auto* c = dynamic_cast<const EndCastSkillEvent*>(&e); c != nullptr && c->CastData)
                out->push_back(*c->CastData);
        }
    } hear{&casts};
    gm().EventMgr().RegisterHandler(EndCastSkillEvent::NAME, orn::EventMgr::EventHandler(&hear, &Hear::On));
    IntoBattle();
    net->SendLoadingInfo(100);
    ASSERT_TRUE(PumpUntil([&] { return world->UpdatesSent() > 0; }));
    // Another tank's skill, a cast without an aim and one aimed nowhere.
    net->SendEndCastSkill(41, 1.0f, 0.0f);
    net->SendEndCastSkill(11);
    net->SendEndCastSkill(11, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    const int before = world->UpdatesSent();
    ASSERT_TRUE(PumpUntil([&] { return world->UpdatesSent() >= before + 3; }));
    EXPECT_TRUE(casts.empty());

    const float x = 0.6f, y = -0.3f, len = std::hypot(x, y);
    net->SendEndCastSkill(11, x, y);
    std::shared_ptr<SkillActorRespawnEvent> spawn;
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& e : net->Context()->mapPreStatusEventQueue)
            if (auto s = std::dynamic_pointer_cast<SkillActorRespawnEvent>(e)) spawn = s;
        return spawn != nullptr && !casts.empty();
    }));
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].Data.SkillId, 11);
    EXPECT_EQ(casts[0].Data.CasterId, 1);
    // The packed aim holds hundredths of the unit direction.
    EXPECT_NEAR(casts[0].Data.ServerDir.x / 100, x / len, 0.01f);
    EXPECT_NEAR(casts[0].Data.ServerDir.y / 100, y / len, 0.01f);
    ASSERT_EQ(spawn->RespawnDatas.size(), 3u);
    std::vector<std::int32_t> ids;
    for (const auto& d : spawn->RespawnDatas) {
        ids.push_back(d->Data.ActorId);
        EXPECT_EQ(d->Data.CasterId, 1);
        EXPECT_EQ(d->Data.SkillId, 11);
        EXPECT_FLOAT_EQ(d->Data.Length, 8.0f);
        const eng::Vector3 f = d->Data.ServerForward;
        EXPECT_NEAR(f.x * (y / len) - f.y * (x / len), 0, 2.0f) << "along the aim";
        EXPECT_GT(f.x * x + f.y * y, 0);
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{16385, 16386, 16387}));
    // Each bullet starts further along the aim than the one before.
    const eng::Vector3 p0 = spawn->RespawnDatas[0]->Data.ServerPostion;
    const eng::Vector3 p2 = spawn->RespawnDatas[2]->Data.ServerPostion;
    EXPECT_GT((p2.x - p0.x) * x + (p2.y - p0.y) * y, 0);

    // The capture keeps the answer next to the cast the peer received.
    std::vector<nlohmann::json> answers;
    std::istringstream capture(world->CaptureJsonLines());
    for (std::string l; std::getline(capture, l);)
        if (auto j = nlohmann::json::parse(l); j["kind"] == "cast_answer") answers.push_back(j);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["skill"], 11);
    EXPECT_EQ(answers[0]["bullets"], nlohmann::json(ids));
    EXPECT_NEAR(answers[0]["dir"][0].get<float>(), x, 1e-5);
    gm().EventMgr().UnRegisterHandler(EndCastSkillEvent::NAME, orn::EventMgr::EventHandler(&hear, &Hear::On));
}

} // namespace
} // namespace skarn::test
