#pragma once
// A benchmark's target: the figure and its bound as two counters, `F` and `F_max` (at most) or `F_min` (at
// least). The bench main lists every such pair of a run (--orn_targets=FILE), and tools/bench-report prints
// them as one table; a miss is shown there, it does not fail the run.
#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace orn_bench {

void AtMost(benchmark::State& state, const std::string& figure, double value, double bound);
void AtLeast(benchmark::State& state, const std::string& figure, double value, double bound);
// The median of per-pass figures (0 for none): a pass another process slowed down does not decide it.
double Median(std::vector<double> values);

} // namespace orn_bench
