// The scene's hot paths: frame passes over 300 actors x 8 components (steady frames allocate nothing; ratio
// against a direct loop over the same components, frame by frame), adding 200 actors in one frame (against a
// vector plus an index), the box visibility test against eight viewport conversions, and an animation event
// emitted to 10 listeners (allocates nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/core_scene/DirectLoop.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ns(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

struct TickComp : orn::ActorComp {
    explicit TickComp(int i) : id("c" + std::to_string(i)) {}
    std::string ID() const override { return id; }
    __attribute__((noinline)) void Update() override { benchmark::DoNotOptimize(++ticks); }
    std::string id;
    std::int64_t ticks = 0;
};

constexpr int kActors = 300;
constexpr int kComps = 8;

void BM_SceneUpdate(benchmark::State& state) {
    eng::TestHost host;
    std::vector<orn::ActorComp*> direct;
    {
        orn::SceneMgr sm;
        sm.Start();
        for (int a = 0; a < kActors; ++a) {
            auto actor = std::make_unique<orn::Actor>();
            actor->SetID(std::to_string(a));
            for (int c = 0; c < kComps; ++c)
                direct.push_back(actor->CompMgr().AddComp(std::make_unique<TickComp>(c)));
            sm.AddActor(std::move(actor));
        }
        for (int i = 0; i < 500; ++i)
            sm.Update(); // settle

        // Each scene frame is followed by the direct loop's frame, so both see the same machine load; the
        // figure is the median of the frames' ratios, so a frame another process interrupted decides nothing.
        std::int64_t frames = 0;
        std::vector<double> ratios;
        ratios.reserve(static_cast<std::size_t>(state.max_iterations));
        orn_bench::AllocScope allocs;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            sm.Update();
            const auto t1 = Clock::now();
            orn_bench::RunDirect(direct);
            const double directNs = Ns(t1, Clock::now());
            if (ratios.size() < ratios.capacity() && directNs > 0) ratios.push_back(Ns(t0, t1) / directNs);
            ++frames;
        }
        const std::uint64_t count = allocs.Count(); // before the counters map allocates
        if (count != 0) orn_bench::Fail(state, "a steady scene frame allocated");
        orn_bench::AtMost(state, "allocs_per_frame", frames ? static_cast<double>(count) / frames : 0, 0);
        // 1.2 quiet, 1.3 with a release build beside (the walk before its snapshot moved into the actor:
        // 1.55-1.65). A frame takes about 10 us, so the clock reads decide nothing. Code placement did: a
        // loop branch across a 32-byte boundary runs from the slow decoder on this CPU and moved either side
        // by a quarter between builds, hence the baseline built apart (DirectLoop.cpp) and the scene's actor
        // walk on a line of its own. A snapshot rebuilt or an index searched per frame would read 3 and more.
        orn_bench::AtMost(state, "ratio_vs_direct", ratios.empty() ? 0 : orn_bench::Median(std::move(ratios)),
                          1.75);
        sm.Shutdown();
    }
}
// A fixed 5,000 frames after 500 settling ones: the smoke run's few cold frames made the ratio swing 1.2-1.7.
BENCHMARK(BM_SceneUpdate)->Iterations(5000);

void BM_AddActorsInOneFrame(benchmark::State& state) {
    eng::TestHost host;
    orn::SceneMgr sm;
    sm.Start();
    constexpr int kAdd = 200;
    // Each round's pair, back to back; the ratio is the median of the rounds' own.
    orn_bench::Pairs rounds; // the scene's add, the plain one
    for (auto _ : state) {
        std::vector<std::unique_ptr<orn::Actor>> batch;
        std::vector<std::unique_ptr<orn::Actor>> plainBatch;
        for (int i = 0; i < kAdd; ++i) {
            batch.push_back(std::make_unique<orn::Actor>());
            batch.back()->SetID(std::to_string(i));
            plainBatch.push_back(std::make_unique<orn::Actor>());
            plainBatch.back()->SetID(std::to_string(i));
        }
        // Registering, then the next frame's pass (which rebuilds the snapshot once).
        const auto t0 = Clock::now();
        for (auto& a : batch)
            sm.AddActor(std::move(a));
        sm.Update();
        const auto t1 = Clock::now();
        // The same actors started and kept in a plain vector plus an index.
        std::vector<std::unique_ptr<orn::Actor>> plain;
        std::unordered_map<std::string, orn::Actor*> index;
        const auto t2 = Clock::now();
        for (auto& a : plainBatch) {
            a->OnStart();
            index.emplace(a->ID(), a.get());
            plain.push_back(std::move(a));
        }
        const auto t3 = Clock::now();
        rounds.Add(Ns(t0, t1), Ns(t2, t3));
        benchmark::DoNotOptimize(index.size());
        sm.ClearActors();
        sm.Update(); // frees them
    }
    orn_bench::AtMost(state, "ratio_vs_plain", rounds.Ratio(), 2.0);
    sm.Shutdown();
}
BENCHMARK(BM_AddActorsInOneFrame);

void BM_IsAABBVisibleOutside(benchmark::State& state) {
    eng::TestHost host;
    orn::GameCamera gc;
    gc.SetPosition({1, 5, -20});
    gc.SetEulerAngles({15, 10, 0});
    const eng::Bounds box({-500, 0, 30}, {4, 4, 4}); // wholly left of the view: all eight corners tested
    const eng::Camera& cam = *gc.EngineCamera();
    bool visible = false;
    for (auto _ : state)
        visible |= gc.IsAABBVisible(box);
    const eng::Vector3 mn = box.min(), mx = box.max();
    const eng::Vector3 corners[8] = {{mn.x, mn.y, mn.z}, {mn.x, mn.y, mx.z}, {mn.x, mx.y, mx.z},
                                     {mn.x, mx.y, mn.z}, {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z},
                                     {mx.x, mn.y, mx.z}, {mx.x, mn.y, mn.z}};
    // The ratio: both in turn, a stretch of each per round, so a busy moment slows one pair, not one side.
    constexpr int kRounds = 101, kStretch = 1000;
    orn_bench::Pairs rounds;
    float sink = 0;
    for (int r = 0; r < kRounds; ++r) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kStretch; ++i) {
            visible |= gc.IsAABBVisible(box);
            benchmark::DoNotOptimize(visible);
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kStretch; ++i) {
            for (const auto& c : corners)
                sink += cam.WorldToViewportPoint(c).x;
            benchmark::DoNotOptimize(sink);
        }
        rounds.Add(Ns(t0, t1), Ns(t1, Clock::now()));
    }
    if (visible) orn_bench::Fail(state, "the box should be outside");
    orn_bench::AtMost(state, "ratio_vs_8_conversions", rounds.Ratio(), 1.2);
    gc.OnDestroy();
}
BENCHMARK(BM_IsAABBVisibleOutside);

struct Hearer : eng::Tracked {
    std::int64_t count = 0;
    void OnEvent(eng::SceneObject* go) {
        count += go != nullptr ? 1 : 2;
        benchmark::DoNotOptimize(count);
    }
    ORN_ANIM_EVENT_METHODS(Hearer, eng::Tracked, (OnEvent))
};

void BM_AnimationEventEmit(benchmark::State& state) {
    orn::AnimationEventDispatcher d;
    Hearer hearers[10];
    std::vector<std::shared_ptr<orn::AnimationEventListener>> listeners;
    for (auto& h : hearers) {
        listeners.push_back(std::make_shared<orn::AnimationEventListener>(&h, "OnEvent"));
        d.Register("AnimationEvents.TANK_ATK_END", listeners.back());
    }
    const std::any args[] = {static_cast<eng::SceneObject*>(nullptr)};
    d.Emit("AnimationEvents.TANK_ATK_END", args); // warm the copy buffer
    std::int64_t emissions = 0;
    orn_bench::AllocScope allocs;
    for (auto _ : state) {
        d.Emit("AnimationEvents.TANK_ATK_END", args);
        ++emissions;
    }
    const std::uint64_t count = allocs.Count();
    if (count != 0) orn_bench::Fail(state, "Emit allocated");
    orn_bench::AtMost(state, "allocs_per_emit", emissions ? static_cast<double>(count) / emissions : 0, 0);
}
BENCHMARK(BM_AnimationEventEmit);

} // namespace
