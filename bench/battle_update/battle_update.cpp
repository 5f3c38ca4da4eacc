// The server update path of a six-tank match on the battle fixture's tables:
// - decode and dispatch: a typical update through the gate and OnSCServerUpdate into a context drained after
//   each pass, against ProtoBufUtil::Deserialize alone on the same bytes right after each dispatch (ratio
//   counter, the median of the updates' pairs, target >= 0.18: the path builds and queues an event object per
//   item, 23 here, and finds each tank's server-state component by id; about 7 us an update on the release
//   build, so 10 updates a second cost < 0.01 % of a core). The bare decode between dispatches takes about
//   1.5 us, some 40 % more than in a loop of decodes alone, which the figure read before (0.12-0.17, 0.05
//   under load); 0.18 keeps that old target's margin below the 0.205-0.23 measured now. The median of 15
//   passes' ratios read 0.07-0.32 over 114 runs (load 3-28, half beside 12 busy loops; 26 missed), the
//   updates' median 0.25-0.27 over 16 runs of the same mix;
//   allocations per update, beyond what decoding allocates, at most one per queued event plus a constant;
// - event release: 200 map events per frame, built once and queued again each frame, released by the
//   interpolation strategy into BattleActorMgr::OnMapEvent, against the same component operations called
//   from a prebuilt list (ratio counter, target <= 2.0); the routing adds no allocation. The two sides are
//   timed in turn per stretch of 25 frames and the figure is the stretches' median: whole runs of each side,
//   one after the other, read 0.56-2.35 (70 runs, load 3-28, half beside 12 busy loops; 6 missed), the
//   stretches' median 1.18-1.71 over 60 runs of the same mix (some 170-350 us a routed frame of 200 events
//   against 110-240 direct).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/data/Tables.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;

class NullRouter : public orn::StreamMsgRouter {
public:
    NullRouter()
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false) {}
    void SendMsg(const orn::StreamMsg*) override {}
    using StreamMsgRouter::SendMsg;
};

// The fixture match with six settled tanks, its controllers, a stage with a clock, the manager subscribed.
struct Match {
    eng::TestHost host;
    std::unique_ptr<test::BattleTables> tables;
    BattleModel* model = nullptr;
    BattleNetworkController* net = nullptr;
    BattleMessageController* mc = nullptr;
    test::FakeBattleStage* stage = nullptr;
    std::unique_ptr<MatchClock> clock;
    std::unique_ptr<BattleActorMgr> mgr;
    NullRouter router;

    Match() {
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::None;
        orn::App::Start(conf);
        auto& gm = orn::App::GameMgr();
        model = gm.AddModel(std::make_unique<BattleModel>());
        model->SubscribeRebuild();
        tables = std::make_unique<test::BattleTables>();
        using W = test::TableBlobWriter;
        auto tanks = W::fromSchema("tank");
        for (const char* id : {"tank_a", "tank_b"})
            tanks.row({{"id", std::string(id)}, {"radius", 1.0f}, {"height", 1.5f}, {"default_skin", std::string("skin_a")}});
        tank::Reset(tanks.bytes());
        auto skins = W::fromSchema("tank_skin");
        skins.row({{"id", std::string("skin_a")}, {"appearance", std::string("car_a")}});
        tank_skin::Reset(skins.bytes());
        net = gm.AddController(std::make_unique<BattleNetworkController>());
        mc = gm.AddController(std::make_unique<BattleMessageController>());

        const auto login = test::MatchBuilder::Standard().Build();
        NetOptimizeHelper::SetMapId(login.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(login.matchinfo().grid()));
        TileHelper::SetStaticParamsBy(login.matchinfo().mapid());
        auto setUp = BattleMapData::Deserialize(login.matchinfo());
        setUp->mapElementDatas.clear();
        setUp->ballData.reset();
        model->UpdateLocalPlayerId(login.playerid());
        model->UpdateMapData(setUp);

        clock = std::make_unique<MatchClock>(orn::App::Clock());
        auto s = std::make_unique<test::FakeBattleStage>();
        stage = s.get();
        stage->clock = clock.get();
        stage->playing = true;
        gm.SceneMgr().SetStage(std::move(s));
        mgr = std::make_unique<BattleActorMgr>();
        stage->actorMgr = mgr.get();
        for (PlayerComp* p : mgr->Players()) {
            p->Owner()->SetGo(eng::SceneObject::Create("car"));
            p->SetAvatarLoaded(true);
        }
        mgr->Update();
        net->RegisterRouter("stage", &router);
        net->SetBattleMsgEnable(true);
    }
    ~Match() {
        mgr->Destroy();
        mgr.reset();
        orn::App::Destroy();
    }
};

// 6 tanks by offsets, 20 projectiles, 10 hurts, 5 buffs, 2 effect updates, 1 map change.
proto::SCBattleUpdate TypicalUpdate() {
    proto::SCBattleUpdate u;
    std::string block;
    block.push_back(static_cast<char>(0x3f)); // six tanks, offsets
    for (int i = 0; i < 6; ++i) {
        block.push_back(0);
        block.push_back(static_cast<char>(12)); // the centre of the 5 x 5 square: no move
    }
    block.push_back(static_cast<char>(20));
    for (int i = 0; i < 20; ++i) {
        block.push_back(static_cast<char>(i + 1));
        const std::int32_t code = 200000 + 37 * i;
        for (int s = 24; s >= 0; s -= 8) block.push_back(static_cast<char>((code >> s) & 0xff));
    }
    block.push_back(0);
    u.set_movestatus(block);
    for (int i = 0; i < 10; ++i) {
        auto* h = u.add_hurt();
        h->set_actorid(i % 6 + 1);
        h->set_srcid(6 - i % 6);
        h->set_totalhp(900);
    }
    for (int i = 0; i < 5; ++i) {
        auto* b = u.add_buffupdate();
        b->set_buffid(100 + i);
        b->set_inputoutput(i % 2);
        b->set_buffstate(7);
        b->set_actorid(i + 1);
        b->set_duration(2.0f);
    }
    for (int i = 0; i < 2; ++i) {
        auto* e = u.add_effectupdate();
        e->set_effectid(300 + i);
        e->set_center(40000 + i);
        auto* s = u.add_effectstart(); // started in the same update, so the update finds its start
        s->set_effectid(300 + i);
        s->set_casterid(i + 1);
        s->set_skillid((i + 1) * 10 + 1);
    }
    auto* c = u.add_mapchange();
    c->set_actorid(100);
    c->set_hp(200.0f);
    return u;
}

std::size_t Queued(const BattleContext& ctx) {
    return ctx.mapPreStatusEventQueue.size() + ctx.mapStatusEventQueue.size() + ctx.mapPostStatusEventQueue.size();
}

void BM_DecodeAndDispatch(benchmark::State& state) {
    Match m;
    const std::string bytes = TypicalUpdate().SerializeAsString();
    const orn::TsStreamMsg msg(11133, 1.0f, orn::Bytes(bytes.begin(), bytes.end()));
    const std::span<const std::uint8_t> raw(msg.Value.data(), msg.Value.size());
    constexpr int kUpdates = 200;
    // Beyond what decoding the bytes allocates (one block per item, the same for any client of the message).
    constexpr std::uint64_t kConstant = 16;
    std::uint64_t decodeOnce = 0;
    {
        orn_bench::AllocScope scope;
        auto decoded = orn::ProtoBufUtil::Deserialize<proto::SCBattleUpdate>(raw);
        benchmark::DoNotOptimize(decoded);
        decodeOnce = scope.Count();
    }
    BattleContext& ctx = *m.net->Context();

    m.router.Dispatch(msg); // warm: the records and scratch maps have their capacity
    ctx.Reset();
    double pathNs = 0;
    std::uint64_t worstExcess = 0;
    std::uint64_t allocs = 0;
    std::uint64_t events = 0;
    // Each update's dispatch is followed by a bare decode of the same bytes, one pair, and the figure is the
    // pairs' median: a pass of 200 updates lasts about one scheduler slice, so on a loaded machine most
    // passes lost a 4 ms slice to another process, more often on the path's side, its longer one.
    orn_bench::Pairs pairs; // decode, path
    for (auto _ : state) {
        for (int i = 0; i < kUpdates; ++i) {
            m.mc->Reset();
            for (const PlayerComp* p : m.mgr->Players())
                m.mc->SetServerPosRecrod(p->PlayerData().actorId, p->PlayerData().spawnPostion);
            const auto t0 = Clock::now();
            orn_bench::AllocScope scope;
            m.router.Dispatch(msg);
            const std::uint64_t n = scope.Count();
            const auto t1 = Clock::now();
            {
                auto decoded = orn::ProtoBufUtil::Deserialize<proto::SCBattleUpdate>(raw);
                benchmark::DoNotOptimize(decoded);
            }
            const double updateNs = std::chrono::duration<double, std::nano>(t1 - t0).count();
            pairs.Add(std::chrono::duration<double, std::nano>(Clock::now() - t1).count(), updateNs);
            pathNs += updateNs;
            const std::uint64_t queued = Queued(ctx);
            allocs += n;
            events += queued;
            const std::uint64_t own = n > decodeOnce ? n - decodeOnce : 0;
            if (own > queued + kConstant) worstExcess = std::max(worstExcess, own - queued - kConstant);
            ctx.Reset();
        }
    }
    if (worstExcess > 0)
        orn_bench::Fail(state, "an update allocated more than its decoding, one per queued event and a constant");
    const double updates = static_cast<double>(state.iterations()) * kUpdates;
    state.counters["ns_per_update"] = pathNs / updates;
    orn_bench::AtMost(state, "allocs_per_update", static_cast<double>(allocs) / updates,
                      static_cast<double>(decodeOnce + kConstant) + static_cast<double>(events) / updates);
    state.counters["decode_allocs"] = static_cast<double>(decodeOnce);
    state.counters["events_per_update"] = static_cast<double>(events) / updates;
    orn_bench::AtLeast(state, "throughput_vs_decode", pairs.Ratio(), 0.18);
}
BENCHMARK(BM_DecodeAndDispatch)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_EventRelease(benchmark::State& state) {
    Match m;
    BattleContext& ctx = *m.net->Context();
    ClientLerpStrategy strategy;
    strategy.Start();
    constexpr int kFrames = 500;

    // Two status events (the strategy skips the one it released last), 100 hurts, 99 buffs.
    std::vector<std::shared_ptr<MapStatusEvent>> statuses;
    for (int k = 0; k < 2; ++k) {
        ActorStatusMap single;
        for (const PlayerComp* p : m.mgr->Players()) {
            BattleActorMoveStatus s;
            s.ActorId = p->PlayerData().actorId;
            s.ServerPosition = p->PlayerData().spawnPostion + eng::Vector3(0.5f * static_cast<float>(k), 0, 0);
            s.ServerForward = {1, 0, 0};
            single.insert_or_assign(s.ActorId, s);
        }
        statuses.push_back(std::make_shared<MapStatusEvent>(single, ActorStatusListMap{}, 0.0f));
    }
    std::vector<std::shared_ptr<MapPostStatusEvent>> hurts;
    for (int i = 0; i < 100; ++i) hurts.push_back(std::make_shared<ActorHurtEvent>(i % 6 + 1, 2, 900.0f, -1.0f)); // one tick behind
    std::vector<std::shared_ptr<MapPreStatusEvent>> buffs;
    for (int i = 0; i < 99; ++i) {
        if (i % 2 == 0)
            buffs.push_back(std::make_shared<AddBuffEvent>(500 + i / 2, "buff_slow", i % 6 + 1, 2, 5.0f, 0.0f));
        else
            buffs.push_back(std::make_shared<RemoveBuffEvent>(500 + i / 2, (i - 1) % 6 + 1, 0.0f));
    }
    // A warm frame: every container has its capacity.
    const auto queue = [&](int frame) {
        for (auto& b : buffs) ctx.mapPreStatusEventQueue.push_back(b);
        ctx.mapStatusEventQueue.push_back(statuses[static_cast<std::size_t>(frame % 2)]);
        for (auto& h : hurts) ctx.mapPostStatusEventQueue.push_back(h);
    };
    m.clock->CurrentTime = 5.0f;
    queue(0);
    strategy.OnMapUpdated();

    // The same operations called directly. Both sides act on the same six tanks, and a frame of either leaves
    // them as it found them (each buff added is removed, each status replaces the target of its time, each
    // hurt sets the same hp), so they are timed in turn per stretch of frames. Each hurt leaves a 0.3 s timer
    // that frames would end: the timer list grows by the same on both sides.
    std::vector<EntityComp*> entities;
    std::vector<PlayerComp*> players;
    std::vector<BuffComp*> buffComps;
    for (PlayerComp* p : m.mgr->Players()) {
        entities.push_back(p->Owner()->CompMgr().GetComp<EntityComp>());
        players.push_back(p);
        buffComps.push_back(p->Owner()->CompMgr().GetComp<BuffComp>());
    }
    const std::string slow = "buff_slow";
    const auto direct = [&](int f) {
        for (int i = 0; i < 99; ++i) {
            const std::size_t k = static_cast<std::size_t>(i % 2 == 0 ? i % 6 : (i - 1) % 6);
            if (i % 2 == 0)
                buffComps[k]->AddBuff(500 + i / 2, slow, static_cast<std::int32_t>(k + 1), 2, 5.0f);
            else
                buffComps[k]->RemoveBuff(500 + i / 2, static_cast<std::int32_t>(k + 1));
        }
        const auto& st = *statuses[static_cast<std::size_t>(f % 2)];
        for (std::size_t k = 0; k < entities.size(); ++k) {
            LerpCommand c;
            c.Status = st.ActorEntityStatus.find(static_cast<std::int32_t>(k + 1))->second;
            c.StartTime = st.lerpStartTime;
            c.EndTime = st.lerpEndTime;
            entities[k]->LerpTo(c);
        }
        for (int i = 0; i < 100; ++i)
            players[static_cast<std::size_t>(i % 6)]->OnDamage(900.0f, 2);
    };
    // Each frame's queueing of the routed side stays outside its timing, as the direct side has none.
    constexpr int kStretch = 25;
    orn_bench::Pairs stretches; // routed, direct
    std::uint64_t directAllocs = 0, routedAllocs = 0;
    for (auto _ : state) {
        for (int first = 0; first < kFrames; first += kStretch) {
            double directNs = 0, routedNs = 0;
            for (int f = first; f < first + kStretch; ++f) {
                const auto t0 = Clock::now();
                orn_bench::AllocScope scope;
                direct(f);
                directAllocs += scope.Count();
                directNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            }
            for (int f = first; f < first + kStretch; ++f) {
                queue(f + 1);
                const auto t0 = Clock::now();
                orn_bench::AllocScope scope;
                strategy.OnMapUpdated();
                routedAllocs += scope.Count();
                routedNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            }
            stretches.Add(routedNs, directNs);
        }
    }
    if (!ctx.mapPreStatusEventQueue.empty() || !ctx.mapStatusEventQueue.empty() || !ctx.mapPostStatusEventQueue.empty())
        orn_bench::Fail(state, "the strategy should release every queued event each frame");

    // Amortised: a container's rare growth is not a per-frame allocation.
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    if (static_cast<double>(routedAllocs) > static_cast<double>(directAllocs) + frames / 100)
        orn_bench::Fail(state, "the routing allocated beyond the component operations");
    state.counters["ns_per_frame"] = stretches.First() / kStretch;
    state.counters["direct_ns_per_frame"] = stretches.Second() / kStretch;
    state.counters["allocs_per_frame"] = static_cast<double>(routedAllocs) / frames;
    state.counters["direct_allocs_per_frame"] = static_cast<double>(directAllocs) / frames;
    orn_bench::AtMost(state, "ratio_vs_direct", stretches.Ratio(), 2.0);
    strategy.Release();
}
BENCHMARK(BM_EventRelease)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
