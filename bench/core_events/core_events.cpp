// EmitEvent to 10 handlers against 10 direct member calls of the same handlers; an emission allocates nothing.
// Target ratio <= 2.5: an emission costs about 15 ns beyond its calls (the name's probe, the hold on the handler
// list that lets a handler unregister mid-emission, the application-call marker that defers frees to the
// outermost call) against handlers that each do one add; tens of emissions a frame cost < 1 us of a 16.7 ms
// frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/events/EventMgr.h"

namespace {

struct Handler {
    std::int64_t count = 0;
    __attribute__((noinline)) void On(const orn::Event& e) {
        count += static_cast<std::int64_t>(e.Name().size());
        benchmark::DoNotOptimize(count);
    }
};

constexpr int kHandlers = 10;

void BM_EmitEvent(benchmark::State& state) {
    orn::EventMgr bus;
    Handler handlers[kHandlers];
    for (auto& h : handlers) {
        bus.RegisterHandler("battle_tick", orn::EventMgr::EventHandler::Bind<&Handler::On>(&h));
    }
    orn::GeneralEvent e("battle_tick");
    bus.EmitEvent(e); // warm

    std::int64_t emissions = 0;
    orn_bench::AllocScope allocs;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bus.EmitEvent(e);
        ++emissions;
    }
    auto emitNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    const std::uint64_t count = allocs.Count(); // before the counters map allocates
    if (count != 0) orn_bench::Fail(state, "EmitEvent allocated");

    // The same work as plain calls, timed over the same number of rounds.
    Handler* hs[kHandlers];
    for (int i = 0; i < kHandlers; ++i) hs[i] = &handlers[i];
    benchmark::DoNotOptimize(hs);
    auto t1 = std::chrono::steady_clock::now();
    for (std::int64_t n = 0; n < emissions; ++n) {
        for (Handler* h : hs) h->On(e);
    }
    auto directNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t1).count();
    orn_bench::AtMost(state, "allocs_per_emit", emissions ? static_cast<double>(count) / emissions : 0, 0);
    orn_bench::AtMost(state, "ratio_vs_direct", directNs > 0 ? emitNs / directNs : 0, 2.5);
}
BENCHMARK(BM_EmitEvent);

} // namespace
