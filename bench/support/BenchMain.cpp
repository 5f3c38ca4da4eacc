// Benchmark entry: runs the registered benchmarks and exits non-zero when any of them reported an error,
// so a missed allocation target fails the smoke run. With --orn_targets=FILE it also writes one line per
// target (see Target.h) to FILE, tab-separated: program, benchmark, figure, measured, <= or >=, bound, met or
// missed.
#include "bench/support/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Prints as the console reporter does and, on the way, keeps what main needs after the runs:
// whether a run reported an error, and one text row per target.
class FailureTrackingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) failed = true;
            // Aggregate runs, such as the mean over repetitions, are left out, so rows come from
            // measured runs only; a run that ended in an error gives no row either.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) Collect(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool failed = false;
    std::vector<std::string> rows;

private:
    void Collect(const Run& run) {
        for (const auto& [name, bound] : run.counters) {
            const std::string_view n = name;
            // A name of four characters or fewer has no figure in front of the suffix; the check
            // also keeps the subtraction below from wrapping around.
            if (n.size() <= 4) continue;
            const std::string_view suffix = n.substr(n.size() - 4);
            const bool atMost = suffix == "_max";
            if (!atMost && suffix != "_min") continue;
            // Dropping the suffix leads from the bound to its figure: "ratio_min" looks up
            // "ratio". A bound without a figure gives no row.
            const auto figure = run.counters.find(std::string(n.substr(0, n.size() - 4)));
            if (figure == run.counters.end()) continue;
            const double v = figure->second.value;
            // The bound itself counts as met: 0.5 against a "_min" of 0.5 passes.
            const bool met = atMost ? v <= bound.value : v >= bound.value;
            char line[512];
            // A row longer than the buffer is cut at 511 characters rather than written past its
            // end.
            std::snprintf(line, sizeof line, "%s\t%s\t%.4g\t%s\t%.4g\t%s", run.benchmark_name().c_str(),
                          figure->first.c_str(), v, atMost ? "<=" : ">=", bound.value,
                          met ? "met" : "missed");
            rows.emplace_back(line);
        }
    }
};

std::string_view Program(const char* argv0) {
    const std::string_view p = argv0;
    const auto slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kTargets = "--orn_targets=";
    std::string targetsFile;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.substr(0, kTargets.size()) == kTargets) {
            targetsFile = a.substr(kTargets.size());
        } else {
            // Closes the gap left by the option taken out, because the library would report it as
            // unrecognized below. kept never runs ahead of i, so no argument is overwritten before
            // it is read: with the option at index 1, argument 2 moves to 1 and argc becomes 2.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    FailureTrackingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The rows are complete only after the runs, and they are written even when a benchmark
    // failed; an option with an empty value writes no file.
    if (!targetsFile.empty()) {
        std::FILE* f = std::fopen(targetsFile.c_str(), "w");
        if (f == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", targetsFile.c_str());
            return 1;
        }
        const std::string program(Program(argv[0]));
        for (const auto& row : reporter.rows)
            std::fprintf(f, "%s\t%s\n", program.c_str(), row.c_str());
        std::fclose(f);
    }
    // A "missed" row does not count here; only a reported error or a call to Fail gives 1.
    return (reporter.failed || orn_bench::Failed()) ? 1 : 0;
}
