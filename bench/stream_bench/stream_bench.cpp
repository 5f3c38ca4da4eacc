// Stream receive path: the frame cutter against its own one-frame-per-read speed and against memcpy, and the
// loopback round trip of a -11 probe through a socket connection, its router and a test peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "framework/net/stream/SockConn.h"
#include "framework/net/stream/SockMgr.h"
#include "framework/net/stream/StreamFrame.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/server/stream/StreamPeer.h"

namespace {

using Clock = std::chrono::steady_clock;

orn::Bytes SmallFrames(int count, int frameLen) {
    orn::Bytes all;
    const orn::Bytes body(static_cast<std::size_t>(frameLen - 4), 0x5A);
    for (int i = 0; i < count; ++i)
        orn::wire::AppendFrame(all, body);
    return all;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Frames/s when every frame comes in one buffer, against one frame per read, in the same run.
void BM_CutterSmallFrames(benchmark::State& state) {
    constexpr int kFrames = 10000;
    constexpr int kLen = 32;
    const orn::Bytes all = SmallFrames(kFrames, kLen);
    orn::StreamFrameCutter cutter;
    std::size_t sink = 0;
    auto onBody = [&sink](std::span<const std::uint8_t> b) { sink += b.size(); };
    double oneBuffer = 0, perRead = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        cutter.Feed(all, onBody);
        auto t1 = Clock::now();
        for (int i = 0; i < kFrames; ++i)
            cutter.Feed(std::span<const std::uint8_t>(all.data() + static_cast<std::size_t>(i) * kLen, kLen),
                        onBody);
        auto t2 = Clock::now();
        oneBuffer += Seconds(t1 - t0);
        perRead += Seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(sink);
    const double n = static_cast<double>(state.iterations()) * kFrames;
    state.counters["frames_per_s_one_buffer"] = n / oneBuffer;
    state.counters["frames_per_s_per_read"] = n / perRead;
    state.counters["ratio"] = perRead / oneBuffer; // target >= 0.8
}
BENCHMARK(BM_CutterSmallFrames);

// MB/s of the cutter on 1 MiB frames against memcpy of the same bytes.
void BM_CutterLargeFrames(benchmark::State& state) {
    constexpr int kFrames = 8;
    const orn::Bytes all = SmallFrames(kFrames, orn::wire::MAX_FRAME_LEN);
    orn::Bytes copy(all.size());
    orn::StreamFrameCutter cutter;
    std::size_t sink = 0;
    auto onBody = [&sink](std::span<const std::uint8_t> b) { sink += b[b.size() / 2]; };
    double cut = 0, mem = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        cutter.Feed(all, onBody);
        auto t1 = Clock::now();
        std::memcpy(copy.data(), all.data(), all.size());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        cut += Seconds(t1 - t0);
        mem += Seconds(t2 - t1);
    }
    benchmark::DoNotOptimize(sink);
    const double mb = static_cast<double>(state.iterations()) * static_cast<double>(all.size()) / 1e6;
    state.counters["cutter_MB_per_s"] = mb / cut;
    state.counters["memcpy_MB_per_s"] = mb / mem;
    state.counters["ratio"] = mem / cut; // target >= 0.5
}
BENCHMARK(BM_CutterLargeFrames);

// Round trips of -11 over loopback; p50 and p99 in microseconds.
void BM_LoopbackRoundTrip(benchmark::State& state) {
    eng::TestHost host;
    skarn::test::StreamPeer peer;
    if (!peer.Start()) {
        state.SkipWithError("peer did not start");
        return;
    }
    auto plain = std::make_shared<orn::StreamMsgTransformer>();
    orn::StreamMsgRouter router(plain, plain, false);
    orn::SockMgr mgr;
    int answers = 0;
    int owner = 0;
    router.RegisterMsgHandler(-11, &owner, [&](auto&, auto&) { ++answers; });
    auto conn = orn::SockConn::Create("127.0.0.1", peer.Port(), &router, &mgr);
    conn->Connect();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!conn->Connected() && Clock::now() < deadline) {
        mgr.Update();
        std::this_thread::yield();
    }
    if (!conn->Connected()) {
        state.SkipWithError("no connection");
        return;
    }
    const orn::StreamMsg probe(-11, orn::Bytes{'{', '"', 't', 's', '"', ':', '1', '}'});
    std::vector<double> us;
    for (auto _ : state) {
        const int want = answers + 1;
        const auto t0 = Clock::now();
        router.SendMsg(probe);
        while (answers < want && Clock::now() - t0 < std::chrono::seconds(2)) {
            mgr.Update();
            std::this_thread::yield();
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    mgr.Shutdown();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}
BENCHMARK(BM_LoopbackRoundTrip)->Iterations(20)->UseRealTime();

} // namespace
