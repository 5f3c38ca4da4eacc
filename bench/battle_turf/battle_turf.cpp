// The turf tile model's frame at 33 x 15 and 64 x 32 tiles, with 0, 10 and every tile reaching the paint
// mesh each frame (snapshot tiles flipping camp, so every frame has the same work), compared in the same run
// with a flat loop over the same cells writing the same alphas into a prebuilt colour array. Frames
// allocate nothing. Target ratio <= 1.5 for 0 and 10 tiles (a match paints a few tiles a frame: the model
// walks only its dirty tiles); <= 2.5 when every tile changes, which only a snapshot does (once per resync
// or re-entry): the tiles go through the wrap list and the mesh's scratch copy, some 15 us at 64 x 32 and
// 1.2 us at 33 x 15 once, against 16.7 ms a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/ground/BattleGroundPaint.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/support/battle/BattleTables.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
constexpr int kFrames = 200;

// A battle map whose scene is "environment" with the paint mesh, loaded at once.
class PaintMap : public BattleMap {
public:
    PaintMap() : BattleMap(test::BattleTables::SCENE, nullptr) {}
    void OnStart() override {
        eng::SceneObject* env = eng::SceneObject::Create("environment");
        eng::SceneObject* paint = eng::SceneObject::Create("paint");
        paint->transform()->SetParent(env->transform());
        paint->AddComponent<OrnGroundPaintMesh>();
        OnSceneLoaded(SceneName(), 0);
    }
};

// The flat form: the same cells in an array, the same alphas into a colour array built once.
struct FlatCell {
    std::int32_t x = 0, y = 0;
    float a = 0.5f;
    bool dirty = false;
};

void BM_TurfFrame(benchmark::State& state) {
    const auto cols = static_cast<std::int32_t>(state.range(0));
    const auto rows = static_cast<std::int32_t>(state.range(1));
    const auto flipping = static_cast<std::int32_t>(state.range(2)); // -1: every tile
    eng::TestHost host;
    orn::App::AppConfig conf;
    orn::App::Start(conf);
    {
        test::BattleTables tables;
        auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        orn_bench::StandardMatch(*model);
        // Half the map size in tiles of 2 units.
        model->MapData->width = static_cast<float>(2 * cols);
        model->MapData->height = static_cast<float>(2 * rows);
        auto& scene = orn::App::GameMgr().SceneMgr();
        scene.SetMap(std::make_unique<PaintMap>());
        BattleGroundPaint paint;
        if (paint.x_dimension() != cols || paint.y_dimension() != rows) {
            orn_bench::Fail(state, "the paint mesh is not of the asked size");
            orn::App::Destroy();
            return;
        }
        const std::int32_t n = flipping < 0 ? cols * rows : flipping;
        // Two lists over the same tiles, painted by a local (1) and another camp's (4) tank in turn.
        std::vector<BattlePaintTileData> lists[2];
        for (std::int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 2; ++k) {
                BattlePaintTileData d;
                d.X = (i * 7) % cols;
                d.Y = ((i * 7) / cols + i) % rows;
                d.ActorId = k == 0 ? 1 : 4;
                lists[k].push_back(d);
            }
        std::vector<FlatCell> flat(static_cast<std::size_t>(cols * rows));
        for (std::int32_t y = 0; y < rows; ++y)
            for (std::int32_t x = 0; x < cols; ++x)
                flat[static_cast<std::size_t>(y * cols + x)] = {x, y, 0.5f, false};
        std::vector<eng::Color32> colours(4 * flat.size(), eng::Color32{255, 255, 255, 255});
        OrnGroundPaintMesh* mesh = scene.GetMap<BattleMap>()->PaintMesh();
        paint.Update(); // the first write sizes the scratch copy

        // Stretches of frames timed on both sides in turn, one pair each: a busy moment of the machine slows
        // one pair, not one side of the run.
        constexpr int kStretch = 10;
        orn_bench::Pairs stretches;
        double mineNs = 0, flatNs = 0;
        std::uint64_t allocs = 0;
        std::uint64_t written = 0;
        for (auto _ : state) {
            for (int f = 0; f < kFrames; ++f) {
                const auto& list = lists[f % 2];
                paint.SetPaintTiles(list, false);
                for (const BattlePaintTileData& d : list) {
                    FlatCell& c = flat[static_cast<std::size_t>(d.Y * cols + d.X)];
                    c.a = f % 2 == 0 ? 0.0f : 1.0f;
                    c.dirty = true;
                }
                orn_bench::AllocScope scope;
                auto t0 = Clock::now();
                paint.Update();
                mineNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                allocs += scope.Count();
                t0 = Clock::now();
                for (FlatCell& c : flat) {
                    if (!c.dirty) continue;
                    c.dirty = false;
                    const auto alpha = static_cast<std::uint8_t>(c.a * 255.0f + 0.5f);
                    const std::size_t v = 4 * static_cast<std::size_t>(c.y * cols + c.x);
                    for (std::size_t k = v; k < v + 4; ++k)
                        colours[k].a = alpha;
                    ++written;
                }
                benchmark::DoNotOptimize(colours.data());
                flatNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                if ((f + 1) % kStretch == 0) {
                    stretches.Add(mineNs, flatNs);
                    mineNs = flatNs = 0;
                }
            }
        }
        // The workload reaches the mesh: the last list's first tile shows its camp.
        if (n > 0) {
            const BattlePaintTileData& d = lists[(kFrames - 1) % 2].front();
            const std::uint8_t want = (kFrames - 1) % 2 == 0 ? 0 : 255;
            if (mesh->CurrentMesh()->colors32()[4 * static_cast<std::size_t>(d.Y * cols + d.X)].a != want)
                orn_bench::Fail(state, "the mesh does not show the last paint");
        }
        benchmark::DoNotOptimize(written);
        const double frames = static_cast<double>(state.iterations()) * kFrames;
        orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / frames, 0);
        orn_bench::AtMost(state, "update_ratio_vs_flat", stretches.Ratio(),
                          flipping < 0 ? 2.5 : 1.5);
        state.counters["update_ns"] = stretches.First() / kStretch;
        state.counters["flat_ns"] = stretches.Second() / kStretch;
        if (allocs != 0) orn_bench::Fail(state, "a turf frame allocated");
        paint.Destroy();
        scene.SetMap(nullptr);
    }
    orn::App::Destroy();
}
BENCHMARK(BM_TurfFrame)
    ->Args({33, 15, 0})
    ->Args({33, 15, 10})
    ->Args({33, 15, -1})
    ->Args({64, 32, 0})
    ->Args({64, 32, 10})
    ->Args({64, 32, -1})
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

} // namespace
