// EmitEvent to 10 handlers against 10 direct member calls of the same handlers; an emission allocates
// nothing. Target ratio <= 2.5: an emission costs about 20 ns beyond its calls (the name's probe, the hold on
// the handler list that lets a handler unregister mid-emission, the application-call marker that defers frees
// to the outermost call, one indirect call per run of handlers of one kind) against handlers that each do one
// add; a delivery inside a run costs what a direct call does. Measured 2.09-2.20 at a load of 4-19 on 15
// cores. Tens of emissions a frame cost < 1 us of a 16.7 ms frame.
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

    Handler* hs[kHandlers];
    for (int i = 0; i < kHandlers; ++i) hs[i] = &handlers[i];
    benchmark::DoNotOptimize(hs);

    // Each round times a batch of emissions, then the same handlers called directly as many times: a busy
    // moment of the machine slows one round, not one side.
    constexpr int kBatch = 256;
    using Clock = std::chrono::steady_clock;
    orn_bench::Pairs rounds;
    std::uint64_t count = 0;
    std::int64_t emissions = 0;
    for (auto _ : state) {
        const orn_bench::AllocScope allocs;
        const auto t0 = Clock::now();
        for (int n = 0; n < kBatch; ++n) bus.EmitEvent(e);
        const auto t1 = Clock::now();
        count += allocs.Count(); // the pair's list grows outside the scope
        for (int n = 0; n < kBatch; ++n) {
            for (Handler* h : hs) h->On(e);
        }
        const auto t2 = Clock::now();
        emissions += kBatch;
        rounds.Add(std::chrono::duration<double, std::nano>(t1 - t0).count(),
                   std::chrono::duration<double, std::nano>(t2 - t1).count());
    }
    if (count != 0) orn_bench::Fail(state, "EmitEvent allocated");
    state.counters["ns_per_emit"] = rounds.First() / kBatch;
    orn_bench::AtMost(state, "allocs_per_emit", emissions ? static_cast<double>(count) / emissions : 0, 0);
    orn_bench::AtMost(state, "ratio_vs_direct", rounds.Ratio(), 2.5);
}
BENCHMARK(BM_EmitEvent);

} // namespace
