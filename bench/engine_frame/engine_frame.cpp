// Frame loop cost: 300 scene objects x 8 behaviours through the host, against a plain loop making the same
// virtual calls from prebuilt vectors. A steady frame must not allocate.
#include <benchmark/benchmark.h>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/ManualClock.h"
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int OBJECTS = 300;
constexpr int PER_OBJECT = 8;
constexpr int FRAMES = 1000;
constexpr std::int64_t FRAME_NS = 16'666'667;
constexpr std::int64_t FIXED_NS = 20'000'000;

struct Counted : eng::Behaviour {
    std::uint64_t* counter = nullptr;
    void Update() override { ++*counter; }
    void LateUpdate() override { ++*counter; }
};

struct CountedFixed : Counted {
    void FixedUpdate() override { ++*counter; }
};

std::string MakeRoot()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "eng-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
}

// A host on a manual clock, its files under `root`.
struct ClockedHost {
    eng::ManualClock clock;
    eng::Host host;
    explicit ClockedHost(const std::string& root) : host(Config(root, clock)) {}
    static eng::HostConfig Config(const std::string& root, eng::ManualClock& c)
    {
        eng::HostConfig cfg;
        cfg.rootDir = root;
        cfg.clock = &c;
        return cfg;
    }
};

void BM_EngineFrame(benchmark::State& state)
{
    const std::string root = MakeRoot();
    std::uint64_t counter = 0;
    double hostNs = 0, plainNs = 0;
    std::uint64_t allocs = 0, frames = 0;
    {
        ClockedHost clocked(root);
        eng::ManualClock& clock = clocked.clock;
        eng::Host& host = clocked.host;
        std::vector<eng::Behaviour*> fixed, update;
        for (int o = 0; o < OBJECTS; ++o) {
            auto* so = eng::SceneObject::Create("o" + std::to_string(o));
            for (int b = 0; b < PER_OBJECT; ++b) {
                Counted* c = b == 0 ? so->AddComponent<CountedFixed>() : so->AddComponent<Counted>();
                c->counter = &counter;
                update.push_back(c);
                if (b == 0)
                    fixed.push_back(c);
            }
        }
        for (int i = 0; i < 10; ++i) { // past Start and list growth
            clock.Advance(FRAME_NS);
            host.Step();
        }
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            const orn_bench::AllocScope scope;
            for (int f = 0; f < FRAMES; ++f) {
                clock.Advance(FRAME_NS);
                host.Step();
            }
            allocs += scope.Count();
            const auto t1 = std::chrono::steady_clock::now();
            // The same calls, straight from vectors, with the same fixed-step cadence.
            std::int64_t t = 0, fixedT = 0;
            for (int f = 0; f < FRAMES; ++f) {
                t += FRAME_NS;
                while (fixedT + FIXED_NS <= t) {
                    fixedT += FIXED_NS;
                    for (eng::Behaviour* b : fixed)
                        b->FixedUpdate();
                }
                for (eng::Behaviour* b : update)
                    b->Update();
                for (eng::Behaviour* b : update)
                    b->LateUpdate();
            }
            const auto t2 = std::chrono::steady_clock::now();
            hostNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
            frames += FRAMES;
            benchmark::DoNotOptimize(counter);
        }
    }
    std::filesystem::remove_all(root);
    orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / static_cast<double>(frames),
                      0);
    state.counters["host_ns_per_frame"] = hostNs / static_cast<double>(frames);
    state.counters["plain_ns_per_frame"] = plainNs / static_cast<double>(frames);
    state.counters["ratio"] = plainNs > 0 ? hostNs / plainNs : 0;
    if (allocs != 0)
        orn_bench::Fail(state, "a steady frame allocated");
}

BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond);

// The same frame with 3,000 more behaviours on inactive objects (a screen's hidden parts): they cost the
// frame nearly nothing, as the host never visits them.
constexpr int INACTIVE = 3000;

// This thread's CPU time: a loaded machine's descheduling stays out of the ratio.
double ThreadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double BestFrameNs(eng::ManualClock& clock, eng::Host& host) {
    double best = 0;
    for (int rep = 0; rep < 7; ++rep) {
        const double t0 = ThreadNs();
        for (int f = 0; f < FRAMES; ++f) {
            clock.Advance(FRAME_NS);
            host.Step();
        }
        const double ns = ThreadNs() - t0;
        best = rep == 0 ? ns : std::min(best, ns);
    }
    return best / FRAMES;
}

void BM_EngineFrameInactive(benchmark::State& state) {
    const std::string root = MakeRoot();
    std::uint64_t counter = 0;
    // Each round times the frames without the inactive behaviours, then with them: one pair, so a busy moment
    // of the machine slows one pair, not one side.
    orn_bench::Pairs rounds;
    {
        ClockedHost clocked(root);
        eng::ManualClock& clock = clocked.clock;
        eng::Host& host = clocked.host;
        for (int o = 0; o < OBJECTS; ++o) {
            auto* so = eng::SceneObject::Create("o" + std::to_string(o));
            for (int b = 0; b < PER_OBJECT; ++b)
                (b == 0 ? so->AddComponent<CountedFixed>() : so->AddComponent<Counted>())->counter = &counter;
        }
        std::vector<eng::SceneObject*> hidden;
        for (int o = 0; o < INACTIVE / PER_OBJECT; ++o) {
            auto* so = eng::SceneObject::Create("h" + std::to_string(o));
            so->SetActive(false);
            hidden.push_back(so);
        }
        for (int i = 0; i < 10; ++i) {
            clock.Advance(FRAME_NS);
            host.Step();
        }
        for (auto _ : state) {
            const double without = BestFrameNs(clock, host);
            // Behaviours join the hidden objects (once), which then stay inactive.
            for (eng::SceneObject* so : hidden)
                while (so->GetComponents<Counted>().size() < PER_OBJECT)
                    so->AddComponent<Counted>()->counter = &counter;
            rounds.Add(BestFrameNs(clock, host), without);
            for (eng::SceneObject* so : hidden)
                for (Counted* c : so->GetComponents<Counted>())
                    eng::Destroy(c);
            clock.Advance(FRAME_NS);
            host.Step();
            benchmark::DoNotOptimize(counter);
        }
    }
    std::filesystem::remove_all(root);
    state.counters["without_ns_per_frame"] = rounds.Second();
    state.counters["with_ns_per_frame"] = rounds.First();
    orn_bench::AtMost(state, "inactive_3000_ratio", rounds.Ratio(), 1.2);
}

BENCHMARK(BM_EngineFrameInactive)->Unit(benchmark::kMillisecond)->Iterations(5);

// Destroying behaviours that own no routine while 2,000 routines wait on 200 others (timers of a busy
// screen): the figure is the cost of one such behaviour's destroy, which must not grow with the others'
// routines.
eng::Routine Waiting()
{
    for (;;)
        co_await eng::NextFrame();
}

void BM_DestroyBesideRoutines(benchmark::State& state)
{
    constexpr int OWNERS = 200, ROUTINES_EACH = 10, DESTROYED = 200;
    const std::string root = MakeRoot();
    std::uint64_t counter = 0;
    std::uint64_t destroyed = 0;
    double ns = 0;
    {
        ClockedHost clocked(root);
        eng::ManualClock& clock = clocked.clock;
        eng::Host& host = clocked.host;
        for (int o = 0; o < OWNERS; ++o) {
            auto* c = eng::SceneObject::Create("r" + std::to_string(o))->AddComponent<Counted>();
            c->counter = &counter;
            for (int r = 0; r < ROUTINES_EACH; ++r)
                c->StartRoutine(Waiting());
        }
        clock.Advance(FRAME_NS);
        host.Step();
        std::vector<eng::SceneObject*> doomed;
        for (auto _ : state) {
            state.PauseTiming();
            doomed.clear();
            for (int i = 0; i < DESTROYED; ++i) {
                auto* so = eng::SceneObject::Create("d");
                so->AddComponent<Counted>()->counter = &counter;
                doomed.push_back(so);
            }
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            for (eng::SceneObject* so : doomed)
                eng::DestroyImmediate(so);
            ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            destroyed += DESTROYED;
            state.PauseTiming();
            clock.Advance(FRAME_NS);
            host.Step(); // frees the buried objects
            state.ResumeTiming();
        }
    }
    std::filesystem::remove_all(root);
    state.counters["ns_per_destroy"] = destroyed > 0 ? ns / static_cast<double>(destroyed) : 0;
}

BENCHMARK(BM_DestroyBesideRoutines);

} // namespace
