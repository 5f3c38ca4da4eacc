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

// Two sides timed alternately, one pair per round: the figure is the median of the rounds' own ratios, so a
// busy moment of the machine slows one pair, not one side of the whole run.
class Pairs {
public:
    // One round's timings of the two sides; its ratio is first / second.
    void Add(double first, double second) {
        first_.push_back(first);
        second_.push_back(second);
        ratios_.push_back(second > 0 ? first / second : 0);
    }
    double Ratio() const { return Median(ratios_); }
    double First() const { return Median(first_); }
    double Second() const { return Median(second_); }

private:
    std::vector<double> first_, second_, ratios_;
};

} // namespace orn_bench
