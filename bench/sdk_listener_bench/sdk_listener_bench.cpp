// 1,000 log-in callbacks queued from the SDK stand-in's thread, then one MarloSDKListener::Update, against a
// baseline that swaps a std::vector out under a mutex and calls the same handler for each record.
// Target: the listener at 0.25x the baseline's speed or better (ratio_vs_baseline >= 0.25). Its records are
// the SDK's seven callback kinds in one variant, built and queued on the SDK's thread, then named and read
// by kind and freed on the main thread: some 70 ns a callback against 30 ns for the bare vector. The SDK
// calls back a few times a session (log-in, bind, pay), so that is well under a microsecond a session.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"
#include "game/services/MarloSDKListener.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/sdk/MarloSDKFake.h"

namespace {

constexpr int kCallbacks = 1000;

struct Sink {
    std::int64_t sum = 0;
    __attribute__((noinline)) void On(std::int64_t uid, const std::string& token, skarn::MarloLoginType t) {
        sum += uid + static_cast<std::int64_t>(token.size()) + static_cast<std::int64_t>(t);
        benchmark::DoNotOptimize(sum);
    }
};

struct Rec {
    std::int64_t uid;
    std::string token;
    skarn::MarloLoginType type;
};

void BM_ListenerUpdate(benchmark::State& state) {
    eng::TestHost host;
    orn::Logger::SetLevel(orn::Logger::LogLevel::Error); // the callback lines are not what is measured
    eng::JavaBridge::Reset();
    eng::sdk::MarloSDKFake::Install();
    eng::sdk::MarloSDKFake& fake = *eng::sdk::MarloSDKFake::Current();
    auto listener = std::make_shared<skarn::MarloSDKListener>();
    fake.Object().Call("setListener", {eng::JavaObject(listener)});
    Sink sink;
    int owner = 0;
    listener->LoginSuccessEvent.Add(
        &owner, [&sink](std::int64_t uid, const std::string& token, skarn::MarloLoginType t) { sink.On(uid, token, t); });

    std::mutex mu;
    std::vector<Rec> queue;
    auto baselineHandler = [&sink](std::int64_t uid, const std::string& token, skarn::MarloLoginType t) {
        sink.On(uid, token, t);
    };
    std::function<void(std::int64_t, const std::string&, skarn::MarloLoginType)> baselineFn = baselineHandler;

    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kCallbacks; ++i)
            fake.Emit(eng::sdk::MarloCallback::LoginFinish(i, "token-of-some-length", "quick"));
        fake.WaitIdle(60000);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        listener->Update();
        const double listenerNs =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();

        state.PauseTiming();
        std::thread producer([&] {
            for (int i = 0; i < kCallbacks; ++i) {
                std::lock_guard lock(mu);
                queue.push_back({i, "token-of-some-length", skarn::MarloLoginType::TYPE_QUICK_LOGIN});
            }
        });
        producer.join();
        auto t1 = std::chrono::steady_clock::now();
        {
            std::vector<Rec> batch;
            {
                std::lock_guard lock(mu);
                batch.swap(queue);
            }
            for (const Rec& r : batch) baselineFn(r.uid, r.token, r.type);
        } // the records are freed too, as the listener frees its own
        rounds.Add(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t1).count(),
                   listenerNs);
        state.ResumeTiming();
    }
    state.counters["listener_ns_per_1000"] = rounds.Second();
    state.counters["baseline_ns_per_1000"] = rounds.First();
    orn_bench::AtLeast(state, "ratio_vs_baseline", rounds.Ratio(), 0.25);
    eng::JavaBridge::Reset();
}
BENCHMARK(BM_ListenerUpdate)->Iterations(200);

} // namespace
