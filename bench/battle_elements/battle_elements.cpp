// 40 grass components with 3 living allies on the map: 1,000 frames of GrassComp::Update once their fades
// have settled (some half transparent, most shown). Steady frames allocate nothing; the time is compared with
// a flat loop doing the same tile-distance tests over plain arrays of the allies' transforms and hit points,
// stretch by stretch in turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/GridInfo.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "server/content/MatchBuilder.h"
#include "tests/support/battle/BattleTables.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
constexpr int kGrass = 40;
// Frames per benchmark iteration. Keep it a multiple of the stretch length used below: with 1,020
// frames and stretches of 50 the loop would run 21 stretches, 1,050 frames, while the per-frame
// allocation figure would still divide by 1,020.
constexpr int kFrames = 1000;

// Tile (0, 0) has its corner at minus the half extents, so index i is centred i + 0.5 tiles in
// from that edge: i = 3 gives -halfMapWidth + 3.5 t. The tile's j runs along world z, and y stays
// 0.
eng::Vector3 TileCentre(int i, int j) {
    const float t = TileHelper::tileSize();
    return {-TileHelper::halfMapWidth() + t * static_cast<float>(i) + t / 2, 0,
            -TileHelper::halfMapHeight() + t * static_cast<float>(j) + t / 2};
}

void BM_GrassFrame(benchmark::State& state) {
    eng::TestHost host;
    orn::App::AppConfig conf;
    // The block that follows closes before App::Destroy, so the tables, actors and materials it
    // holds are released while the app still exists.
    orn::App::Start(conf);
    {
        test::BattleTables tables(false);
        auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        model->SubscribeRebuild();
        tables.FillAll();
        const auto login = test::MatchBuilder::Standard().Build();
        NetOptimizeHelper::SetMapId(login.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(login.matchinfo().grid()));
        // Must come before the first TileCentre call, which reads the tile size and the half
        // extents of the map.
        TileHelper::SetStaticParamsBy(login.matchinfo().mapid());
        model->UpdateMapData(BattleMapData::Deserialize(login.matchinfo()));
        model->UpdateLocalPlayerId(login.playerid());

        // The three allies of camp 1, on tiles (3, 3), (15, 7) and (26, 11).
        const std::vector<std::pair<int, int>> allyTiles = {{3, 3}, {15, 7}, {26, 11}};
        // Borrowed pointers: the transforms belong to the allies' objects, and the flat loop reads
        // them until the measuring ends, so the allies are cleared only after it.
        std::vector<eng::Transform*> allyTrans;
        // Ids start at 1 and serve both as the actor's id and as the key of its player data; id -
        // 1 indexes the tile list.
        for (int id = 1; id <= 3; ++id) {
            auto a = std::make_unique<orn::Actor>();
            a->SetID(std::to_string(id));
            auto* go = eng::SceneObject::Create("tank");
            go->transform()->SetPosition(TileCentre(allyTiles[id - 1].first, allyTiles[id - 1].second));
            a->SetGo(go);
            a->CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(id)));
            allyTrans.push_back(go->transform());
            orn::App::GameMgr().SceneMgr().AddActor(std::move(a));
        }

        auto shader = eng::Shader::Create("grass", {{"_alpha", eng::ShaderPropertyType::Float}});
        auto mat = std::make_shared<eng::Material>(shader);
        std::vector<std::unique_ptr<orn::Actor>> grassActors;
        std::vector<GrassComp*> grass;
        for (int i = 0; i < kGrass; ++i) {
            BattleMapElementData d;
            d.ActorId = "grass" + std::to_string(i);
            // Spreads the grass over 30 columns and 14 rows without repeating a tile: the pair
            // only recurs after 210 steps, the least common multiple of 30 and 14. For i = 39 it
            // gives (3, 5), two rows from the ally on (3, 3).
            const int x = (i * 7) % 30, y = (i * 3) % 14;
            d.TileRect = TileRect({x, y}, {x, y});
            auto a = std::make_unique<orn::Actor>();
            a->SetID(d.ActorId);
            auto* go = eng::SceneObject::Create("grass");
            go->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(mat);
            a->SetGo(go);
            // The actor takes ownership of the component, so these raw pointers hold only as long
            // as grassActors keeps the actors.
            grass.push_back(a->CompMgr().AddComp(std::make_unique<GrassComp>(d)));
            grassActors.push_back(std::move(a));
        }
        for (int f = 0; f < 20; ++f) // the fades settle
            for (auto* g : grass) g->Update();
        int half = 0;
        for (auto* g : grass) half += g->AlphaControl()->Transparent() < 1.0f ? 1 : 0;

        // The flat loop: the same tests over arrays.
        std::vector<orn::Int2> grassTiles;
        // Each grass covers a single tile, so one corner of its rectangle is enough for the
        // distance test.
        for (auto* g : grass) grassTiles.push_back(g->Data().TileRect.LB);
        std::vector<float> hps(allyTrans.size(), 1000.0f);
        std::vector<unsigned char> nearFlags(grass.size());
        auto flatFrame = [&] {
            const int vision = KVConfTable::Conf()->battle_conf.grass_vision;
            for (std::size_t g = 0; g < grassTiles.size(); ++g) {
                bool near = false;
                // Stops at the first ally in range, so the cost for a grass depends on where its
                // near ally stands in the list.
                for (std::size_t k = 0; k < allyTrans.size() && !near; ++k) {
                    if (hps[k] <= 0) continue;
                    const orn::Int2 t = TileHelper::EnginePosToTileIndex(allyTrans[k]->position());
                    // The range is a square, not a circle: with a vision of 2, an ally on (3, 3)
                    // reaches grass on (5, 1) but not on (6, 3).
                    near = std::abs(t.x - grassTiles[g].x) <= vision && std::abs(t.y - grassTiles[g].y) <= vision;
                }
                nearFlags[g] = near ? 1 : 0;
            }
            benchmark::DoNotOptimize(nearFlags.data());
        };

        // Each stretch of frames is timed on both sides in turn, one pair: a busy moment of the machine slows
        // one pair, not one side of the whole run.
        constexpr int kStretch = 50;
        // First is the components' time and second the flat loop's. Each iteration adds 20 pairs,
        // 60 over the three iterations.
        orn_bench::Pairs stretches;
        std::uint64_t allocs = 0;
        for (auto _ : state) {
            for (int first = 0; first < kFrames; first += kStretch) {
                orn_bench::AllocScope scope;
                const auto t0 = Clock::now();
                for (int fr = 0; fr < kStretch; ++fr)
                    for (auto* g : grass) g->Update();
                const auto t1 = Clock::now();
                // Read before the flat loop starts, so only allocations made during the
                // components' frames count.
                allocs += scope.Count();
                for (int fr = 0; fr < kStretch; ++fr) flatFrame();
                const auto t2 = Clock::now();
                stretches.Add(std::chrono::duration<double, std::nano>(t1 - t0).count(),
                              std::chrono::duration<double, std::nano>(t2 - t1).count());
            }
        }
        if (allocs != 0) orn_bench::Fail(state, "a steady grass frame allocated");
        // If every grass had settled in the same state, the timing would cover just one of the two
        // cases, so such a run fails.
        if (half == 0 || half == kGrass) orn_bench::Fail(state, "the scene should mix shown and half-transparent grass");
        const double frames = static_cast<double>(state.iterations()) * kFrames;
        orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / frames, 0);
        // The recorded times are per stretch, hence the division by kStretch and not by the total
        // frame count.
        state.counters["ns_per_frame"] = stretches.First() / kStretch;
        orn_bench::AtMost(state, "ratio_vs_flat", stretches.Ratio(), 2.0);
        state.counters["half_transparent"] = half;
        // This function owns the grass actors and never gave them to the scene manager, so it ends
        // them itself; ClearActors handles the allies that were added there.
        for (auto& a : grassActors) a->OnDestroy();
        orn::App::GameMgr().SceneMgr().ClearActors();
    }
    orn::App::Destroy();
}
BENCHMARK(BM_GrassFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
