// A turret on a real stage connection: the loopback stage peer's updates spawn it, ready it, fire its
// bullets and dismiss it, through the stage service, the dispatch, the interpolation strategy and the actor
// manager, with the match logged in on the test stage.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/net/stream/StreamAppFactory.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/NetOptimizeHelper.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/skills/MachineGunSummonComp.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/skills/SkillTestKit.h"
#include "tests/server/stage/StageMatchPeer.h"
#include "tests/support/battle/MatchBuilder.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;
using S = std::string;

constexpr int WAIT_MS = 10000;
constexpr std::int32_t GUN = 11; // the standard match's main weapon of the local player 1

class SummonStagePathThreadedTest : public SkillFixture {
protected:
    SummonStagePathThreadedTest() : SkillFixture([] { return orn::MakeSockMgrSlot(); }) {
        const proto::SCBattleMatchLogin login = builder.Build();
        stage = gm().AddService(std::make_unique<StageService>());
        StageMatchPeerConfig cfg;
        cfg.token = "stage-tok";
        cfg.roomid = "m-1";
        cfg.matchLogin = login;
        peer = std::make_unique<StageMatchPeer>(cfg);
        EXPECT_TRUE(peer->Start());
        stage->Connect(peer->Address(), "stage-tok", "m-1");
        EXPECT_TRUE(PumpUntil([&] { return stage->Ready(); }));
        net = gm().AddController(std::make_unique<BattleNetworkController>());
        gm().AddController(std::make_unique<BattleMessageController>());
        net->RegisterRouter("stage", &stage->Router());
        net->SetBattleMsgEnable(true);
        net->SendMatchLogin(true);
        EXPECT_TRUE(PumpUntil([&] { return peer->MatchLogins().size() == 1; }));

        ActorFactory::ResetForTest();
        auto saved = model->MapData;
        model->MapData = nullptr; // the test places its tanks
        mgr = std::make_unique<BattleActorMgr>();
        model->MapData = saved;
        mgr->RegisterEventHandler();
        fake->actorMgr = mgr.get();
        using H = orn::EventMgr::EventHandler;
        bus().RegisterHandler(std::string(AddSkillSummonInfoEvent::NAME), H(this, &SummonStagePathThreadedTest::OnInfo));
        bus().RegisterHandler(std::string(RemoveSkillSummonInfoEvent::NAME),
                              H(this, &SummonStagePathThreadedTest::OnInfo));

        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        basic.row({{"id", S("skill_gun")},
                   {"category", S("main_weapon")},
                   {"sfx_config",
                    S(R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab","sfx_muzzle":"fx_mg_muzzle_{0}.prefab"})")},
                   {"afx_config", S("{}")},
                   {"camera_shake_config", S("")},
                   {"binding_points", std::vector<std::string>{"Main1", "Main2", "Special1", "Special2"}}});
        levels.row({{"id", S("skill_gun_lv1")},
                    {"effect_type", S("machine_gun_summon")},
                    {"effect_params",
                     S(R"({"gun_radius":0.5,"gun_height":1,"bullet_speed":10,"bullet_radius":0.1,"max_hp":100})")}});
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        AddTank(1, {0, 0, 0});
        AddTank(4, {10, 0, 0});
        th().Step();
        th().ClearLines();
        clock->Start();
        strategy.Start();
    }
    void TearDown() override {
        if (orn::App::Instance() != nullptr) {
            using H = orn::EventMgr::EventHandler;
            bus().UnRegisterHandler(std::string(AddSkillSummonInfoEvent::NAME),
                                    H(this, &SummonStagePathThreadedTest::OnInfo));
            bus().UnRegisterHandler(std::string(RemoveSkillSummonInfoEvent::NAME),
                                    H(this, &SummonStagePathThreadedTest::OnInfo));
            strategy.Release();
            net->UnResigerRouter();
        }
        if (peer) peer->Stop();
        mgr->Destroy();
        fake->actorMgr = nullptr;
        SkillFixture::TearDown();
    }
    void OnInfo(const orn::Event& e) {
        if (auto* a = dynamic_cast<const AddSkillSummonInfoEvent*>(&e)) adds.push_back(a->id);
        if (auto* r = dynamic_cast<const RemoveSkillSummonInfoEvent*>(&e)) removes.push_back(r->id);
    }
    // Network answers without moving time.
    bool PumpUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    // One stage frame: time, then the strategy's release of the server's events, then the colliders.
    void Tick() {
        th().Step();
        orn::App::Instance()->Update();
        strategy.OnMapUpdated();
        colliders.Update();
    }
    void TickFor(double seconds) {
        for (long k = std::lround(seconds * 60); k > 0; --k) Tick();
    }
    // Sends the update and waits until the dispatch has queued its status.
    void Deliver(float time, const proto::SCBattleUpdate& u) {
        BattleContext& ctx = *net->Context();
        const std::size_t before = ctx.mapStatusEventQueue.size();
        peer->SendUpdate(time, u);
        ASSERT_TRUE(PumpUntil([&] { return ctx.mapStatusEventQueue.size() > before; }));
    }

    MatchBuilder builder = MatchBuilder::Standard();
    StageService* stage = nullptr;
    std::unique_ptr<StageMatchPeer> peer;
    BattleNetworkController* net = nullptr;
    std::unique_ptr<BattleActorMgr> mgr;
    ClientLerpStrategy strategy;
    std::vector<std::string> adds, removes;
};

TEST_F(SummonStagePathThreadedTest, TheServersTurretOpensFiresItsBulletsAndIsDismissed) {
    const std::int32_t at = builder.Cell3D(40, 40, 0);
    proto::SCBattleUpdate spawn;
    auto* r = spawn.add_summonerspawn();
    r->set_casterid(1);
    r->set_actorid(420);
    r->set_skillid(GUN);
    r->set_center(at);
    r->set_dir(MatchBuilder::Forward(0, 100, 0));
    Deliver(0.1f, spawn);
    Tick();
    orn::Actor* turret = Find(420);
    ASSERT_TRUE(Arrived(turret));
    const eng::Vector3 want = NetOptimizeHelper::UnTranslate3D(at);
    const eng::Vector3 got = turret->CompMgr().GetComp<EntityComp>()->Center();
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    auto* comp = turret->CompMgr().GetComp<MachineGunSummonComp>();
    auto* anim = turret->CompMgr().GetComp<MachineGunSummonAnimatorComp>();
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(comp->HP(), 100);
    EXPECT_FALSE(comp->Ready());

    proto::SCBattleUpdate ready;
    ready.add_summonerready()->set_actorid(420);
    Deliver(0.2f, ready);
    TickFor(0.1);
    EXPECT_TRUE(comp->Ready());
    TickFor(0.6);
    EXPECT_TRUE(anim->Opened);
    EXPECT_EQ(adds, std::vector<std::string>{"420"});

    proto::SCBattleUpdate fire;
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* s = fire.add_actorspawn();
        s->set_casterid(420);
        s->set_actorid(421 + i);
        s->set_skillid(GUN);
        s->set_center(at);
        s->set_dir(MatchBuilder::Forward(100, 0, 0));
        s->set_castoffsetindex(i % 2);
        s->set_length(2);
    }
    Deliver(0.3f, fire);
    Tick();
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_NE(Find(421 + i), nullptr) << i;
    EXPECT_TRUE(anim->Atking);
    TickFor(0.6);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(Find(421 + i), nullptr) << "ended at its path's end " << i;
    EXPECT_FALSE(anim->Atking);

    proto::SCBattleUpdate end;
    end.add_summonerdismisses()->set_actorid(420);
    end.add_summonerdestroy()->set_actorid(420);
    Deliver(0.4f, end);
    Tick();
    EXPECT_FALSE(comp->IsDead()) << "dismissals wait one server window";
    Deliver(0.5f, proto::SCBattleUpdate());
    for (int k = 0; k < 30 && !comp->IsDead(); ++k) Tick();
    ASSERT_TRUE(comp->IsDead());
    TickFor(0.4);
    EXPECT_NE(Find(420), nullptr) << "the death clip runs";
    TickFor(0.8);
    EXPECT_EQ(Find(420), nullptr);
    EXPECT_EQ(removes, std::vector<std::string>{"420"});
    EXPECT_TRUE(peer->Violations().empty());
}

} // namespace
} // namespace skarn::test
