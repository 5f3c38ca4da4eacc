// A filtered-out LogMsg with two arguments against the same line written (no host sink, two listeners):
// the filtered call allocates nothing and should cost at most 1/20 of the written one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"

namespace {

std::atomic<std::int64_t> gHeard{0};

void Listen() {
    orn::Logger::Reset();
    orn::Logger::AddLogListener([](orn::Logger::LogLevel, const std::string& t) { gHeard += t.size() > 0; });
    orn::Logger::AddLogWithoutStackListener([](orn::Logger::LogLevel, const std::string& t) { gHeard += t.size() > 0; });
}

double TimeLines(int n, int round) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) orn::Logger::LogMsg("frame {0} took {1} ms", i + round, 16.5);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FilteredLogMsg(benchmark::State& state) {
    Listen();
    orn::Logger::SetLevel(orn::Logger::LogLevel::Error);
    int i = 0;
    orn_bench::AllocScope allocs;
    for (auto _ : state) orn::Logger::LogMsg("frame {0} took {1} ms", ++i, 16.5);
    if (allocs.Count() != 0) orn_bench::Fail(state, "a filtered-out line allocated");

    // The ratio against written lines, measured here in the same run: both in turn, a pair per round.
    constexpr int kN = 2000, kRounds = 9;
    orn_bench::Pairs rounds;
    for (int r = 0; r < kRounds; ++r) {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Error);
        const double filtered = TimeLines(kN, 2 * r);
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        rounds.Add(filtered, TimeLines(kN, 2 * r + 1));
    }
    orn_bench::AtMost(state, "ratio_filtered_vs_written", rounds.Ratio(), 1.0 / 20.0);
    orn::Logger::Reset();
}
BENCHMARK(BM_FilteredLogMsg);

void BM_WrittenLogMsg(benchmark::State& state) {
    Listen();
    int i = 0;
    for (auto _ : state) orn::Logger::LogMsg("frame {0} took {1} ms", ++i, 16.5);
    orn::Logger::Reset();
}
BENCHMARK(BM_WrittenLogMsg);

} // namespace
