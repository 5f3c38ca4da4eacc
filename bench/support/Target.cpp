#include "bench/support/Target.h"

#include <benchmark/benchmark.h>

namespace orn_bench {

void AtMost(benchmark::State& state, const std::string& figure, double value, double bound) {
    state.counters[figure] = value;
    state.counters[figure + "_max"] = bound;
}

void AtLeast(benchmark::State& state, const std::string& figure, double value, double bound) {
    state.counters[figure] = value;
    state.counters[figure + "_min"] = bound;
}

} // namespace orn_bench
