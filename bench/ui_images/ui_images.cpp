// Image pool hits and the interface actor walk.
// - GetImg over 1,000 pooled names against an unordered_map find plus a direct callback on the same keys
//   (ratio counter, target >= 0.5).
// - GUIActorMgr::Update over 200 actors against a plain loop of the same virtual calls (ratio counter,
//   target <= 1.5); a steady update allocates nothing (checked).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/ui/images/ImgFakes.h"

namespace {

constexpr int NAMES = 1000;
constexpr int ACTORS = 200;

void BM_ImgPoolHits(benchmark::State& state) {
    eng::TestHost host;
    orn::testing::FakeImgRes res;
    orn::ImgPool pool;
    std::vector<std::string> names;
    std::unordered_map<std::string, eng::Texture2D*> plain;
    for (int i = 0; i < NAMES; ++i) {
        names.push_back("icon_" + std::to_string(i) + ".png");
        res.AddImage(names.back());
        pool.GetImg(names.back(), [](const std::string&, const std::shared_ptr<eng::Texture2D>&, int) {});
    }
    res.Answer();
    for (const auto& n : names)
        plain[n] = res.Texture(n);
    if (pool.BundleImgCount() != static_cast<std::size_t>(NAMES)) {
        orn_bench::Fail(state, "names did not pool");
        return;
    }
    std::int64_t hits = 0;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    auto direct = [&hits](const std::string&, eng::Texture2D* t, int c) { hits += (t != nullptr) + c; };
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& n : names) {
            pool.GetImg(n, [&hits](const std::string&, const std::shared_ptr<eng::Texture2D>& t, int c) {
                hits += (t != nullptr) + c;
            });
        }
        auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        auto t2 = std::chrono::steady_clock::now();
        for (const auto& n : names) {
            auto it = plain.find(n);
            direct(n, it == plain.end() ? nullptr : it->second, 0);
        }
        auto t3 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        rounds.Add(std::chrono::duration<double>(t3 - t2).count(),
                   std::chrono::duration<double>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(hits);
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.5);
}
BENCHMARK(BM_ImgPoolHits);

struct TickActor : orn::GUIActor {
    void Update() override {
        benchmark::DoNotOptimize(++ticks);
        orn::GUIActor::Update();
    }
    std::int64_t ticks = 0;
};

void BM_GUIActorMgrUpdate(benchmark::State& state) {
    eng::TestHost host;
    orn::GUIActorMgr mgr;
    std::vector<orn::GUIActor*> plain;
    for (int i = 0; i < ACTORS; ++i) {
        auto a = std::make_shared<TickActor>();
        plain.push_back(a.get());
        mgr.AddActor(a);
    }
    mgr.Update();
    std::uint64_t updates = 0;
    std::uint64_t allocations = 0;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        orn_bench::AllocScope allocs;
        auto t0 = std::chrono::steady_clock::now();
        mgr.Update();
        auto t1 = std::chrono::steady_clock::now();
        allocations += allocs.Count();
        state.PauseTiming();
        auto t2 = std::chrono::steady_clock::now();
        for (orn::GUIActor* a : plain)
            a->Update();
        auto t3 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        rounds.Add(std::chrono::duration<double>(t1 - t0).count(),
                   std::chrono::duration<double>(t3 - t2).count());
        ++updates;
    }
    state.counters["allocs_per_update"] =
        updates ? static_cast<double>(allocations) / static_cast<double>(updates) : 0;
    orn_bench::AtMost(state, "time_ratio", rounds.Ratio(), 1.5);
    if (allocations != 0) orn_bench::Fail(state, "a steady update allocated");
}
BENCHMARK(BM_GUIActorMgrUpdate);

} // namespace
