/*
 * Stores a figure and its bound as paired counters without comparing them, and computes medians.
 */
#include "bench/support/Target.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace orn_bench {

void AtMost(benchmark::State& state, const std::string& figure, double value, double bound) {
    state.counters[figure] = value;
    state.counters[figure + "_max"] = bound;
}

void AtLeast(benchmark::State& state, const std::string& figure, double value, double bound) {
    state.counters[figure] = value;
    state.counters[figure + "_min"] = bound;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // With 4 values this averages indexes 1 and 2; with 5 both indexes are 2, giving the middle
    // value itself.
    return (values[(n - 1) / 2] + values[n / 2]) / 2;
}

} // namespace orn_bench
