// Four threads writing 100,000 lines each with the log ring (ReportLogsService) and the exception reporter
// subscribed, against the same writing with two empty listeners, in the same run. Counter
// "throughput_ratio" = plain time / subscribed time (higher is better, target >= 0.5).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"
#include "game/services/ExceptionReporter.h"
#include "game/services/ReportLogsService.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

constexpr int kThreads = 4;
constexpr int kLines = 100000;

std::atomic<std::int64_t> gHeard{0};

double WriteLines(int lines) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, lines] {
            for (int i = 0; i < lines; ++i)
                orn::Logger::LogMsg("thread {0} line {1}", t, i);
        });
    }
    for (auto& th : threads)
        th.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Plain(int lines) {
    orn::Logger::Reset();
    orn::Logger::AddLogListener([](orn::Logger::LogLevel, const std::string& t) { gHeard += !t.empty(); });
    orn::Logger::AddLogWithoutStackListener(
        [](orn::Logger::LogLevel, const std::string& t) { gHeard += !t.empty(); });
    double s = WriteLines(lines);
    orn::Logger::Reset();
    return s;
}

double Subscribed(eng::TestHost& host, int lines) {
    orn::Logger::Reset();
    skarn::ReportLogsService ring;
    ring.OnStart();
    eng::SceneObject* go = eng::SceneObject::Create("ExceptionReporter");
    go->AddComponent<skarn::ExceptionReporter>();
    host.Step(); // the component subscribes in its start
    double s = WriteLines(lines);
    benchmark::DoNotOptimize(ring.Count());
    eng::DestroyImmediate(go);
    ring.OnDestroy();
    orn::Logger::Reset();
    return s;
}

void BM_LogWithRingAndReporter(benchmark::State& state) {
    eng::TestHost host;
    const int lines = static_cast<int>(state.range(0));
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        const double plain = Plain(lines);
        rounds.Add(plain, Subscribed(host, lines));
    }
    state.counters["plain_s"] = rounds.First();
    state.counters["subscribed_s"] = rounds.Second();
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.5);
}
BENCHMARK(BM_LogWithRingAndReporter)->Arg(kLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
