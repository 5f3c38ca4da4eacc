// Decode and encode costs of the wire entry against the raw library calls on the same bytes, each pair timed
// in the same run. Counters: "ratio" is the entry's throughput over the raw call's (targets: decode >= 0.9,
// the median of its passes, encode >= 0.3), "allocs" the entry's allocations per operation. The encode's
// strip pass read the direction's presence through reflection three times and marked it mutable (0.29-0.32);
// a direction whose required values are all set is now passed by the generated check: 0.42-0.46 quiet or
// beside 12 busy loops.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bench/protocol/BattleUpdateFixture.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_DecodeBattleUpdate(benchmark::State& state) {
    const proto::SCBattleUpdate fixture = orn_bench::MakeUpdate();
    const orn::ProtoBufUtil::Bytes bytes = orn::ProtoBufUtil::Serialize(fixture);
    std::uint64_t allocs = 0;
    std::int64_t ops = 0;
    // Each pass times one raw and one entry decode, which goes first alternating; the median of the passes'
    // ratios keeps a few passes another process interrupted from deciding the result.
    std::vector<double> ratios;
    ratios.reserve(static_cast<std::size_t>(state.max_iterations));
    const auto rawDecode = [&] {
        const auto t0 = Clock::now();
        {
            proto::SCBattleUpdate m;
            bool ok = m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(m);
        }
        return Clock::now() - t0;
    };
    const auto entryDecode = [&] {
        const auto t0 = Clock::now();
        const auto a0 = orn_bench::Allocations();
        {
            auto m = orn::ProtoBufUtil::Deserialize<proto::SCBattleUpdate>(bytes);
            benchmark::DoNotOptimize(m);
        }
        allocs += orn_bench::Allocations() - a0;
        return Clock::now() - t0;
    };
    for (auto _ : state) {
        Clock::duration raw{}, entry{};
        if (ops % 2 == 0) {
            raw = rawDecode();
            entry = entryDecode();
        } else {
            entry = entryDecode();
            raw = rawDecode();
        }
        ratios.push_back(entry.count() > 0 ? static_cast<double>(raw.count()) / entry.count() : 0.0);
        ++ops;
    }
    state.SetBytesProcessed(ops * static_cast<std::int64_t>(bytes.size()));
    orn_bench::AtLeast(state, "ratio", orn_bench::Median(std::move(ratios)), 0.9);
    state.counters["allocs"] = ops > 0 ? static_cast<double>(allocs) / ops : 0.0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
// A fixed 2,000 passes: the smoke run's few hundred made the ratio swing 0.87-1.13.
BENCHMARK(BM_DecodeBattleUpdate)->Iterations(2000);

void BM_EncodeMoveOperation(benchmark::State& state) {
    proto::CSBattleActorMoveOperation stripped;
    stripped.mutable_dir()->set_x(0.70710677f);
    stripped.mutable_dir()->set_y(-0.70710677f);
    orn::ProtoBufUtil::StripDefaults(stripped);
    std::vector<std::uint8_t> rawOut(64);
    proto::CSBattleActorMoveOperation op = stripped;
    orn::ProtoBufUtil::Bytes out;
    out.reserve(64);
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::uint64_t allocs = 0;
    std::int64_t ops = 0;
    float x = 0.0f;
    // Batches, so that reading the clock does not dominate an operation of a few nanoseconds.
    constexpr int kBatch = 64;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            const int size = static_cast<int>(stripped.ByteSizeLong());
            bool ok = stripped.SerializeToArray(rawOut.data(), size);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(rawOut.data());
        }
        const auto t1 = Clock::now();
        const auto a0 = orn_bench::Allocations();
        for (int i = 0; i < kBatch; ++i) {
            // A frame's input: the direction changes, one component may be 0.
            op.mutable_dir()->set_x(x);
            x = x == 0.0f ? 0.5f : 0.0f;
            bool ok = orn::ProtoBufUtil::SerializeTo(&op, out);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(out.data());
        }
        allocs += orn_bench::Allocations() - a0;
        const auto t2 = Clock::now();
        rounds.Add(static_cast<double>((t1 - t0).count()), static_cast<double>((t2 - t1).count()));
        ops += kBatch;
    }
    orn_bench::AtLeast(state, "ratio",
                       rounds.Ratio(), 0.3);
    state.counters["allocs"] = ops > 0 ? static_cast<double>(allocs) / ops : 0.0;
    if (allocs > 0) orn_bench::Fail(state, "encoding into a reused buffer allocated");
}
BENCHMARK(BM_EncodeMoveOperation);

} // namespace
