// Summons on a real stage connection: the loopback stage peer's updates spawn a turret, ready it, fire its
// bullets and dismiss it, and warn and explode a trap, through the stage service, the dispatch, the
// interpolation strategy and the actor manager, with the match logged in on the test stage.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "server/stage/StageMatchPeer.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;
using S = std::string;

// Builds a logged-in match against an in-process stage peer, then checks what the client makes of
// the updates that peer sends. Each test calls Use first, to load its skill tables and add two
// tanks, and then alternates Deliver and Tick. Deliver pumps the application until the update's
// status is in mapStatusEventQueue, without stepping the test clock; Tick steps the clock and lets
// the strategy release what is queued. The tests then read the actors, their components and
// effects, and the ids that OnInfo has recorded. Waits on the network are bounded by wall-clock
// time, waits on game behaviour by the test clock.
constexpr int WAIT_MS = 10000;
constexpr std::int32_t GUN = 11; // the standard match's main weapon of the local player 1

class SummonStagePathThreadedTest : public SkillFixture {
protected:
    // The order matters: the peer must have started before its address is used, the connection
    // must be ready before the controllers go in, and the "stage" router is registered before the
    // login is sent. The checks are EXPECT because gtest's ASSERT macros return from the function
    // and do not compile in a constructor.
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
        // The constructor goes on only once the peer has recorded the login, so every later
        // SendUpdate goes to a peer that has seen it.
        EXPECT_TRUE(PumpUntil([&] { return peer->MatchLogins().size() == 1; }));

        ActorFactory::ResetForTest();
        // Kept so the map data can be put back at once: it is null only while the manager is
        // constructed.
        auto saved = model->MapData;
        model->MapData = nullptr; // the test places its tanks
        mgr = std::make_unique<BattleActorMgr>();
        model->MapData = saved;
        mgr->RegisterEventHandler();
        // A borrowed pointer: mgr owns the manager, so TearDown resets this one to null after
        // Destroy.
        fake->actorMgr = mgr.get();
        using H = orn::EventMgr::EventHandler;
        // Both events go to the same handler, which tells them apart by their type.
        bus().RegisterHandler(std::string(AddSkillSummonInfoEvent::NAME),
                              H(this, &SummonStagePathThreadedTest::OnInfo));
        bus().RegisterHandler(std::string(RemoveSkillSummonInfoEvent::NAME),
                              H(this, &SummonStagePathThreadedTest::OnInfo));

        // Deliver stamps each update with this clock's time, so it has to run before the first
        // one.
        clock->Start();
        strategy.Start();
    }
    // Handlers, strategy and router are detached first, while the application may still be there;
    // without an instance that part is skipped. The peer stops next, then the manager is
    // destroyed, and the base fixture goes last because fake and the bus come from it.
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
    // The "skill_gun" rows every standard player's main weapon uses, then the tanks 1 (local) and 4.
    void Use(const std::string& type, const std::string& params, const std::string& sfx) {
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        basic.row({{"id", S("skill_gun")},
                   {"category", S("main_weapon")},
                   {"sfx_config", sfx},
                   {"afx_config", S("{}")},
                   {"camera_shake_config", S("")},
                   {"binding_points", std::vector<std::string>{"Main1", "Main2", "Special1", "Special2"}}});
        levels.row({{"id", S("skill_gun_lv1")}, {"effect_type", type}, {"effect_params", params}});
        // The rows are in place before the tanks are added and before any update is sent, so
        // whatever looks up skill_gun from here on finds this test's effect type and parameters.
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        AddTank(1, {0, 0, 0});
        AddTank(4, {10, 0, 0});
        th().Step();
        th().ClearLines();
    }
    // Ids are kept in order of arrival and with repeats, so comparing a whole list also proves
    // that an event came exactly once.
    void OnInfo(const orn::Event& e) {
        if (auto* a = dynamic_cast<const AddSkillSummonInfoEvent*>(&e)) adds.push_back(a->id);
        if (auto* r = dynamic_cast<const RemoveSkillSummonInfoEvent*>(&e)) removes.push_back(r->id);
    }
    // Network answers without moving time.
    bool PumpUntil(const std::function<bool()>& pred) {
        // A steady clock keeps the limit right even if the system time is changed. The predicate
        // is tested before the deadline, so a condition that already holds returns true without a
        // single update.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            // Gives other threads a chance to run between two polls.
            std::this_thread::yield();
        }
        return true;
    }
    // One stage frame of the host's delta: time, then the strategy's release of the server's events, then the
    // colliders. The host's frame runs the application once: a second update would age the effects twice.
    void Tick() {
        th().Step();
        strategy.OnMapUpdated();
        colliders.Update();
    }
    void TickFor(double seconds) {
        // Runs whole frames while less than the requested time has passed: 0.1 becomes 100,000,000
        // ns. The wait can overshoot by part of a frame but does not end short, and 0 runs no
        // frame.
        const std::int64_t start = th().clock().MonotonicNs();
        while (th().clock().MonotonicNs() - start < std::llround(seconds * 1e9))
            Tick();
    }
    // Sends the update stamped with the match time, as the server does, and waits until the dispatch has
    // queued its status.
    void Deliver(const proto::SCBattleUpdate& u) {
        BattleContext& ctx = *net->Context();
        // The wait looks for growth over this size, not for a fixed count, because earlier
        // statuses may still be queued. The strategy is not called during the wait; that happens
        // in Tick.
        const std::size_t before = ctx.mapStatusEventQueue.size();
        peer->SendUpdate(clock->CurrentTime, u);
        // A failed ASSERT here leaves Deliver only; the calling test carries on after it.
        ASSERT_TRUE(PumpUntil([&] { return ctx.mapStatusEventQueue.size() > before; }));
    }

    MatchBuilder builder = MatchBuilder::Standard();
    // Not owned: AddService took the unique_ptr and returned this pointer. The same holds for net
    // and AddController.
    StageService* stage = nullptr;
    std::unique_ptr<StageMatchPeer> peer;
    BattleNetworkController* net = nullptr;
    std::unique_ptr<BattleActorMgr> mgr;
    ClientLerpStrategy strategy;
    std::vector<std::string> adds, removes;
};

// Follows turret 420 through spawn, ready, three shots and dismissal, one update for each stage.
// Each stage builds on the state the one before it left.
TEST_F(SummonStagePathThreadedTest, TheServersTurretOpensFiresItsBulletsAndIsDismissed) {
    Use("machine_gun_summon",
        R"({"gun_radius":0.5,"gun_height":1,"bullet_speed":10,"bullet_radius":0.1,"max_hp":100})",
        R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab","sfx_muzzle":"fx_mg_muzzle_{0}.prefab"})");
    const std::int32_t at = builder.Cell3D(40, 40, 0);
    proto::SCBattleUpdate spawn;
    auto* r = spawn.add_summonerspawn();
    r->set_casterid(1);
    r->set_actorid(420);
    r->set_skillid(GUN);
    r->set_center(at);
    r->set_dir(MatchBuilder::Forward(0, 100, 0));
    Deliver(spawn);
    Tick();
    orn::Actor* turret = Find(420);
    ASSERT_TRUE(Arrived(turret));
    // The packed cell that was sent is turned back into a position. The entity's centre is
    // compared in the server's x and y, not in the engine's ground plane.
    const eng::Vector3 want = NetOptimizeHelper::UnTranslate3D(at);
    const eng::Vector3 got = turret->CompMgr().GetComp<EntityComp>()->Center();
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    auto* comp = turret->CompMgr().GetComp<MachineGunSummonComp>();
    auto* anim = turret->CompMgr().GetComp<MachineGunSummonAnimatorComp>();
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(anim, nullptr);
    // The 100 comes from max_hp in the effect parameters. A fresh turret has its health but is not
    // ready until the server says so.
    EXPECT_EQ(comp->HP(), 100);
    EXPECT_FALSE(comp->Ready());

    proto::SCBattleUpdate ready;
    ready.add_summonerready()->set_actorid(420);
    Deliver(ready);
    // The ready flag is checked after 0.1 s, the finished opening only after a further 0.6 s,
    // since the animation needs time to run.
    TickFor(0.1);
    EXPECT_TRUE(comp->Ready());
    TickFor(0.6);
    EXPECT_TRUE(anim->Opened);
    EXPECT_EQ(adds, std::vector<std::string>{"420"});

    proto::SCBattleUpdate fire;
    // The shots name the turret, not player 1, as their caster. They get ids 421, 422 and 423 and
    // offset indexes 0, 1 and 0, so both offsets are used.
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
    Deliver(fire);
    Tick();
    for (std::int32_t i = 0; i < 3; ++i)
        ASSERT_NE(Find(421 + i), nullptr) << i;
    EXPECT_TRUE(anim->Atking);
    // If length and bullet_speed share a unit, a path of 2 at speed 10 takes 0.2 s, so 0.6 s
    // leaves ample room for the bullets to end and the attack state to drop.
    TickFor(0.6);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Find(421 + i), nullptr) << "ended at its path's end " << i;
    EXPECT_FALSE(anim->Atking);

    proto::SCBattleUpdate end;
    // Dismissal and destruction of the same actor travel in one update, and together they must
    // produce a single removal.
    end.add_summonerdismisses()->set_actorid(420);
    end.add_summonerdestroy()->set_actorid(420);
    Deliver(end);
    Tick();
    EXPECT_FALSE(comp->IsDead()) << "dismissals wait one server window";
    // An empty update still queues a status, which gives the strategy a later server window to
    // move on to. The loop's limit of 30 frames turns a turret that does not die into a failure
    // instead of a hang.
    Deliver(proto::SCBattleUpdate());
    for (int k = 0; k < 30 && !comp->IsDead(); ++k)
        Tick();
    ASSERT_TRUE(comp->IsDead());
    // The component counts as dead before its actor leaves the scene: the actor is still found
    // after 0.4 s and gone after 1.2 s in all. comp is not read beyond this point, because it goes
    // with the actor.
    TickFor(0.4);
    EXPECT_NE(Find(420), nullptr) << "the death clip runs";
    TickFor(0.8);
    EXPECT_EQ(Find(420), nullptr);
    EXPECT_EQ(removes, std::vector<std::string>{"420"});
    EXPECT_TRUE(peer->Violations().empty());
}

// Takes trap 410, cast by player 4, through spawn, warning and destruction. The colour in the
// effect names is red here because the caster is not on the local player's side.
TEST_F(SummonStagePathThreadedTest, TheServersTrapWarnsThenExplodesWhereTheServerSays) {
    Use("explode_trap", R"({"radius":0.5,"trigger_time":0.4,"explode_radius":2})",
        R"({"sfx_projectile":"fx_trap_{0}.prefab","sfx_warning":"fx_trap_warning_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab"})");
    const std::int32_t at = builder.Cell3D(30, 40, 0);
    proto::SCBattleUpdate spawn;
    auto* r = spawn.add_summonerspawn();
    r->set_casterid(4);
    r->set_actorid(410);
    r->set_skillid(41);
    r->set_center(at);
    Deliver(spawn);
    Tick();
    ASSERT_NE(Find(410), nullptr);

    proto::SCBattleUpdate warn;
    auto* w = warn.add_summonerwarning();
    w->set_casterid(4);
    w->set_actorid(410);
    w->set_skillid(41);
    w->set_center(at);
    Deliver(warn);
    Tick();
    ASSERT_TRUE(HasEffect("fx_trap_warning_red.prefab"));
    // The id is copied because the effect's actor will be gone later; looking it up by id then
    // gives null, where a kept pointer would dangle.
    const std::string warnId = OfType("effect").front()->ID();
    // With trigger_time 0.4 the warning must still stand after 0.2 s and be gone after 0.5 s.
    TickFor(0.2);
    EXPECT_NE(scene().GetActor(std::string_view(warnId)), nullptr);
    TickFor(0.3);
    EXPECT_EQ(scene().GetActor(std::string_view(warnId)), nullptr) << "the trigger time ends the warning";

    proto::SCBattleUpdate boom;
    auto* d = boom.add_summonerdestroy();
    d->set_actorid(410);
    d->set_center(at);
    Deliver(boom);
    Tick();
    EXPECT_NE(Find(410), nullptr) << "destructions wait one server window";
    Deliver(proto::SCBattleUpdate());
    // The explosion's collider lives for one frame: counted after each frame's collider update.
    int explosions = 0;
    // The count adds up over all frames until the trap is gone, so a total of 1 proves both that
    // the collider appeared and that it did not last into a second frame.
    for (int k = 0; k < 30 && Find(410) != nullptr; ++k) {
        Tick();
        for (const auto& [id, c] : colliders.DynamicColliders())
            explosions += c->Mask == 256 ? 1 : 0;
    }
    EXPECT_EQ(Find(410), nullptr);
    EXPECT_EQ(explosions, 1);
    // The pattern fx_explode_{0}_{1}.prefab is filled with explode_radius 2 and the colour red.
    EXPECT_TRUE(HasEffect("fx_explode_2_red.prefab"));
    // Every effect has to have arrived before the loop below reads positions from its object.
    for (orn::Actor* e : OfType("effect"))
        ASSERT_TRUE(Arrived(e));
    const eng::Vector3 want = NetOptimizeHelper::UnTranslate3D(at);
    bool placed = false;
    // Effects from other loaders, with other resource names or without an object are passed over.
    // If no explosion matches, placed stays false and the test fails.
    for (orn::Actor* e : OfType("effect")) {
        auto* l = dynamic_cast<ObjectPoolLoader*>(&e->Loader());
        if (l == nullptr || l->ResName() != "fx_explode_2_red.prefab" || e->Go() == nullptr) continue;
        const eng::Vector3 p = e->Go()->transform()->position(); // the ground plane is the server's x-y
        placed = std::abs(p.x - want.x) < 1e-3f && std::abs(p.z - want.y) < 1e-3f;
    }
    EXPECT_TRUE(placed) << "the explosion stands on the server's cell";
    EXPECT_TRUE(peer->Violations().empty());
}

} // namespace
} // namespace skarn::test
