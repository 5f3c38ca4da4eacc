#pragma once
// Allocation counting for benchmarks: every benchmark program replaces global operator new with a counting one.
// - Allocations() is the number of operator new calls made so far by the calling thread.
// - Fail(state, why) skips the benchmark with an error and makes the program exit non-zero (smoke runs fail).
#include <cstdint>

namespace benchmark {
class State;
}

namespace orn_bench {

std::uint64_t Allocations();
void Fail(benchmark::State& state, const char* why);
bool Failed();

// Counts allocations over a scope: `AllocScope s; ...; s.Count()`.
class AllocScope {
public:
    AllocScope() : start_(Allocations()) {}
    std::uint64_t Count() const { return Allocations() - start_; }

private:
    std::uint64_t start_;
};

} // namespace orn_bench
