// Decoding a little-endian table blob with ReadStream against a memcpy plus a byte-sum scan of the same
// bytes, timed in turn each round. Counters: "ratio" is the reader's throughput over the copy-and-scan
// (target >= 0.3, reported only), "allocs" the reader's allocations per decode (target 0, checked: the
// 8-byte strings fit in the small-string buffer), "copy_us" and "decode_us" the two sides' medians.
// Measured on the 15-core build machine: ratio 0.70-0.77 quiet (decode 1.3 ms, copy-and-scan 1.0 ms) and
// 0.44-0.54 at load 17-25 (decode 2.5-3.5 ms, copy-and-scan 1.2-1.7 ms); the same runs read 0.19-0.41
// before short ASCII strings were read inline. A busy machine slows the decode side more than the copy
// side (one binary pinned to each core in turn: decode 1.3-2.8 ms, copy 1.0-1.5 ms), which is why a full
// table run beside other work reads lower than a run alone; the pairs keep a busy moment out of the
// median, not that.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/serial/ReadStream.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;
constexpr int kColumns = 32;

// Columns cycle int, float, 8-byte string.
std::vector<std::uint8_t> MakeBlob() {
    std::vector<std::uint8_t> b;
    auto put = [&](const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            switch (c % 3) {
            case 0: {
                const std::int32_t v = r * 31 + c;
                put(&v, 4);
                break;
            }
            case 1: {
                const float v = static_cast<float>(r) * 0.5f + static_cast<float>(c);
                put(&v, 4);
                break;
            }
            default: {
                const std::int16_t len = 8;
                put(&len, 2);
                char s[9];
                std::snprintf(s, sizeof(s), "r%06dc", r % 1000000);
                put(s, 8);
                break;
            }
            }
        }
    }
    return b;
}

// One full decode; returns a checksum so nothing is optimised away.
std::int64_t Decode(const std::vector<std::uint8_t>& blob) {
    orn::ReadStream s(blob);
    std::int64_t sum = 0;
    double fsum = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            switch (c % 3) {
            case 0:
                sum += s.ReadInt();
                break;
            case 1:
                fsum += s.ReadFloat();
                break;
            default: {
                std::string str = s.ReadString();
                sum += static_cast<unsigned char>(str[0]) + static_cast<std::int64_t>(str.size());
                break;
            }
            }
        }
    }
    if (s.Failed()) return -1;
    return sum + static_cast<std::int64_t>(fsum);
}

std::uint64_t CopyAndScan(const std::vector<std::uint8_t>& blob, std::vector<std::uint8_t>& scratch) {
    std::memcpy(scratch.data(), blob.data(), blob.size());
    benchmark::ClobberMemory();
    std::uint64_t sum = 0;
    for (std::uint8_t v : scratch)
        sum += v;
    return sum;
}

void BM_ReadStreamTable(benchmark::State& state) {
    const std::vector<std::uint8_t> blob = MakeBlob();
    std::vector<std::uint8_t> scratch(blob.size());
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::uint64_t allocs = 0;
    std::int64_t ops = 0;
    bool failed = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(CopyAndScan(blob, scratch));
        const auto t1 = Clock::now();
        const auto a0 = orn_bench::Allocations();
        const std::int64_t check = Decode(blob);
        allocs += orn_bench::Allocations() - a0;
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(check);
        failed = failed || check < 0;
        rounds.Add(static_cast<double>((t1 - t0).count()), static_cast<double>((t2 - t1).count()));
        ++ops;
    }
    state.SetBytesProcessed(ops * static_cast<std::int64_t>(blob.size()));
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.3);
    orn_bench::AtMost(state, "allocs", ops > 0 ? static_cast<double>(allocs) / ops : 0.0, 0);
    state.counters["bytes"] = static_cast<double>(blob.size());
    state.counters["copy_us"] = rounds.First() / 1000;
    state.counters["decode_us"] = rounds.Second() / 1000;
    if (failed) orn_bench::Fail(state, "decode failed");
    if (allocs != 0) orn_bench::Fail(state, "ReadStream allocated while decoding");
}
// A fixed 15 rounds: the smoke run's two made the median of pairs swing 0.2-0.6 on a busy machine.
BENCHMARK(BM_ReadStreamTable)->Unit(benchmark::kMicrosecond)->Iterations(15);

} // namespace
