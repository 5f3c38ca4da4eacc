#pragma once
// A benchmark's target: the figure and its bound as two counters, `F` and `F_max` (at most) or `F_min` (at
// least). The bench main lists every such pair of a run (--orn_targets=FILE), and tools/bench-report prints
// them as one table; a miss is shown there, it does not fail the run.
#include <string>

namespace benchmark {
class State;
}

namespace orn_bench {

void AtMost(benchmark::State& state, const std::string& figure, double value, double bound);
void AtLeast(benchmark::State& state, const std::string& figure, double value, double bound);

} // namespace orn_bench
