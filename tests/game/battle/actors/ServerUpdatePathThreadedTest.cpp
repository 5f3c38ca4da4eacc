// The whole path of the server updates, from the loopback stage peer through the stage service, the gate,
// the dispatch, the interpolation strategy and the routing onto three real tanks. The test ticks the stage's
// frame itself: the host and the application, then the strategy, then the collider world.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "framework/net/stream/StreamAppFactory.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"
#include "server/stage/MoveBlockEncoder.h"
#include "server/stage/StageMatchPeer.h"

namespace skarn {
namespace {

using test::MatchBuilder;
using test::MoveBlockEncoder;

// Runs a fixture in which a peer and a stage service exchange real messages while the tests drive
// every frame by hand. Data goes in through Deliver, which sends one stamped update and pumps the
// application until a status is queued; match time stands still during that wait. Tick then
// advances 1/60 s and lets the strategy consume what was queued. The tests compare tank centres,
// hit points and event stamps with values worked out independently. The order matters: deliver
// first, tick afterwards, because checks made between the two see only what the dispatch itself
// applied.
constexpr int WAIT_MS = 10000;

class ServerUpdatePathThreadedTest : public test::ActorMgrTest {
protected:
    // The three tanks get actor ids 1, 2, 3, camps 1, 2, 1 and camp indices 0, 0, 1, so the third
    // is the second member of camp 1. They stand in row 20 at columns 20, 30 and 40, and the first
    // test starts its own bookkeeping from these same cells. A constructor cannot use the ASSERT
    // macros, which return from the function, so failures here are only recorded and the test body
    // still runs.
    ServerUpdatePathThreadedTest() : ActorMgrTest(std::make_shared<orn::StreamAppFactory>()) {
        MatchBuilder b;
        for (int i = 0; i < 3; ++i) {
            MatchBuilder::Player p;
            p.actorId = i + 1;
            p.camp = 1 + i % 2;
            p.campIndex = i / 2;
            p.col = 20 + 10 * i;
            p.row = 20;
            p.fx = 100;
            p.skills = {{(i + 1) * 10 + 1, "skill_gun"}};
            b.AddPlayer(p);
        }
        b.LocalPlayer(1);
        const auto login = b.Build();
        Make(login);
        for (PlayerComp* p : mgr->Players()) Load(*p);
        mgr->Update();
        EXPECT_TRUE(mgr->Registered());

        // AddService takes over the service, so the raw pointer kept here does not own it.
        stage = orn::App::GameMgr().AddService(std::make_unique<StageService>());
        test::StageMatchPeerConfig cfg;
        cfg.token = "stage-tok";
        cfg.roomid = "m-1";
        cfg.matchLogin = login;
        peer = std::make_unique<test::StageMatchPeer>(cfg);
        EXPECT_TRUE(peer->Start());
        stage->Connect(peer->Address(), "stage-tok", "m-1");
        // The router is registered and the clock started only after the stage reports ready, so
        // the time spent connecting is not part of the match.
        EXPECT_TRUE(PumpUntil([&] { return stage->Ready(); }));
        net->RegisterRouter("stage", &stage->Router());
        net->SetBattleMsgEnable(true);
        clock->Start();
        strategy.Start();
    }
    // The strategy and the router are let go before the peer stops, so neither is still attached
    // when the connection goes away.
    ~ServerUpdatePathThreadedTest() override {
        strategy.Release();
        net->UnResigerRouter();
        peer->Stop();
    }

    // Network answers without moving time: the application's frame delta stays 0.
    bool PumpUntil(const std::function<bool()>& pred) {
        // The limit uses the steady clock, since match time does not move here and could never end
        // the wait. The predicate is tested first: a condition that already holds returns true
        // without a single application update.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    // One stage frame of 1/60 s.
    void Tick() {
        th().Step();
        orn::App::Instance()->Update();
        strategy.OnMapUpdated();
        colliders.Update();
    }
    // Sends the update and waits until the dispatch has queued its status.
    void Deliver(float time, const proto::SCBattleUpdate& u) {
        BattleContext& ctx = *net->Context();
        // The size is read before sending, otherwise a fast answer could already be counted and
        // the wait would run into its limit. Nothing drains the queue meanwhile, because the
        // strategy runs only in Tick.
        const std::size_t before = ctx.mapStatusEventQueue.size();
        peer->SendUpdate(time, u);
        ASSERT_TRUE(PumpUntil([&] { return ctx.mapStatusEventQueue.size() > before; }));
    }
    eng::Vector3 Body(std::int64_t id) { return Find(id)->CompMgr().GetComp<EntityComp>()->Center(); }
    static void ExpectNear(eng::Vector3 got, eng::Vector3 want, const std::string& what) {
        EXPECT_NEAR(got.x, want.x, 1e-5) << what;
        EXPECT_NEAR(got.y, want.y, 1e-5) << what;
        EXPECT_NEAR(got.z, want.z, 1e-5) << what;
    }

    StageService* stage = nullptr;
    std::unique_ptr<test::StageMatchPeer> peer;
    ClientLerpStrategy strategy;
};

TEST_F(ServerUpdatePathThreadedTest, TanksFollowTheServerAtEachWindowsEnd) {
    const GridInfo& g = NetOptimizeHelper::GridInfo();
    // Each tank's server cell, moved by offsets most updates and re-anchored by absolute cells every fourth.
    std::int32_t col[3] = {20, 30, 40};
    std::int32_t row[3] = {20, 20, 20};
    // Reads the cells by reference, so it gives the position after the latest change to col and
    // row. The cell number is the column plus the row times DWidth.
    const auto expected = [&](int i) {
        const eng::Vector2 p = NetOptimizeHelper::UnTranslate2D(col[i] + row[i] * g.DWidth);
        return eng::Vector3(p.x, p.y, 0);
    };
    for (int k = 1; k <= 12; ++k) {
        MoveBlockEncoder enc;
        for (int i = 0; i < 3; ++i) {
            // Updates 4, 8 and 12 send whole cells, the rest send steps. For tank 1 the column
            // goes 20, 21, 20 over the first three updates, then the fourth puts it at 23. A
            // wrongly added step would show up before the next absolute cell could hide it.
            if (k % 4 == 0) {
                col[i] += 3;
                enc.TankCell(i + 1, MoveBlockEncoder::Cell2D(col[i], row[i], g.DWidth));
            } else {
                // The horizontal step runs through -1, 0 and 1, shifted per tank: in update 1 the
                // tanks move by 0, 1 and -1. The vertical step is 1 only in updates 5 and 10, for
                // all three tanks.
                const int dx = (k + i) % 3 - 1;
                const int dy = (k * (i + 1)) % 5 == 0 ? 1 : 0;
                col[i] += dx;
                row[i] += dy;
                enc.TankOffset(i + 1, MoveBlockEncoder::Offset(dx, dy, g.Scope));
            }
        }
        proto::SCBattleUpdate u;
        u.set_movestatus(enc.Text());
        Deliver(0.1f * static_cast<float>(k), u);
        // The window of this status ends 0.1 s of match time after the previous one.
        for (int t = 0; t < 7; ++t) Tick();
        // Seven ticks are about 0.117 s, just over the 0.1 s between stamps, so the tank has
        // reached the end of its window. Six would sit exactly on the boundary, where float
        // rounding decides.
        for (int i = 0; i < 3; ++i) ExpectNear(Body(i + 1), expected(i), "update " + std::to_string(k));
    }
    // A tank whose updates were dropped with a warning could still be near its place after an
    // absolute cell, so the log is checked too.
    EXPECT_EQ(Warnings("no record for tank:"), 0);
    EXPECT_EQ(Warnings("dadd false for tank:"), 0);
}

TEST_F(ServerUpdatePathThreadedTest, AHurtAppliesOneTickAfterItsStatusAndARespawnMovesAtOnce) {
    proto::SCBattleUpdate first;
    // A zero step leaves tank 2 where it is and only gives the strategy a first status to start
    // from.
    first.set_movestatus(MoveBlockEncoder().TankOffset(2, MoveBlockEncoder::Offset(0, 0, 2)).Text());
    Deliver(0.1f, first);
    Tick();
    proto::SCBattleUpdate hurt;
    auto* h = hurt.add_hurt();
    h->set_actorid(2);
    h->set_srcid(3);
    h->set_totalhp(640);
    Deliver(0.2f, hurt);
    Tick(); // the hurt's status is released; the hurt waits one server tick
    EXPECT_FLOAT_EQ(Tank(2)->Hp(), Tank(2)->MaxHp());
    // An empty update still queues a status, and that is enough to let the waiting hurt through.
    Deliver(0.3f, proto::SCBattleUpdate());
    Tick();
    EXPECT_FLOAT_EQ(Tank(2)->Hp(), 640);

    proto::SCBattleUpdate respawn;
    auto* r = respawn.add_tankrespawn();
    r->set_actorid(3);
    // The target cell (70, 30) is far from tank 3's start at (40, 20), so a tank still waiting for
    // its tick could not pass the check.
    r->set_position(MoveBlockEncoder::Cell2D(70, 30, NetOptimizeHelper::GridInfo().DWidth));
    r->set_forward(MatchBuilder::Forward(0, 100, 0));
    r->set_hp(1000);
    Deliver(0.4f, respawn);
    const eng::Vector2 p = NetOptimizeHelper::UnTranslate2D(r->position());
    ExpectNear(Body(3), {p.x, p.y, 0}, "respawn, before any tick");
    // The stored server position has to jump together with the body.
    ExpectNear(mc->serverPosRecords.find(3)->second, {p.x, p.y, 0}, "respawn record");
}

TEST_F(ServerUpdatePathThreadedTest, ThePeersStampReachesEveryEventBitExact) {
    const float t = 7.3456789f;
    std::vector<float> times;
    // Collects the stamps of events emitted at once during the dispatch; the cast skips events of
    // other classes. Events that were queued instead are read from the three queues afterwards,
    // which still hold them because no tick runs in this test.
    struct Watch {
        std::vector<float>* out;
        void On(const orn::Event& e) {
            if (auto* me = dynamic_cast<const MapEvent*>(&e)) out->push_back(me->ServerTime);
        }
    } watch{&times};
    orn::App::GameMgr().EventMgr().RegisterHandler("MapEvent", {&watch, &Watch::On});
    proto::SCBattleUpdate u;
    u.add_tankrespawn()->set_actorid(2);
    u.add_hurt()->set_actorid(3);
    u.add_effectstart()->set_effectid(4);
    u.add_effectstop()->set_effectid(4);
    u.add_actorspawn()->set_actorid(16385);
    u.add_summonerdestroy()->set_actorid(20001);
    u.set_tankspawnindex(1);
    u.mutable_paintmatch()->add_tiles()->set_x(1);
    Deliver(t, u);
    // The watcher lives on the stack, so it must be unregistered before the test returns, with the
    // same object and method pair.
    orn::App::GameMgr().EventMgr().UnRegisterHandler("MapEvent", {&watch, &Watch::On});
    BattleContext& ctx = *net->Context();
    for (const auto& e : ctx.mapPreStatusEventQueue) times.push_back(e->ServerTime);
    for (const auto& e : ctx.mapStatusEventQueue) times.push_back(e->ServerTime);
    for (const auto& e : ctx.mapPostStatusEventQueue) times.push_back(e->ServerTime);
    // Without a minimum count the loop below would pass on an empty list.
    ASSERT_GE(times.size(), 14u);
    // The bytes are compared because a float comparison with tolerance would accept a stamp that
    // had been rounded on the way.
    for (float got : times) EXPECT_EQ(std::memcmp(&got, &t, sizeof t), 0) << got;
}

} // namespace
} // namespace skarn
