// Benchmark entry: runs the registered benchmarks and exits non-zero when any of them reported an error,
// so a missed allocation target fails the smoke run.
#include "bench/support/AllocCounter.h"

#include <benchmark/benchmark.h>

namespace {
class FailureTrackingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) failed = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    FailureTrackingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return (reporter.failed || orn_bench::Failed()) ? 1 : 0;
}
