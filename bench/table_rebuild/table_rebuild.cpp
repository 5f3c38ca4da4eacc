// Rebuilding data tables against plain work on the same bytes, both timed in the same run.
// - BM_TankReset: Reset of a 10,000-row, 32-column tank blob into a table already holding 10,000 rows (the
//   clearing counts) against a copy of the blob into a fresh buffer plus a walk of every value by its
//   declared type. Counter "ratio": Reset throughput over the baseline's (target >= 0.07, reported only:
//   every reload builds fresh rows, so a caller never sees a row it holds change, each with an owned string
//   per text column; 3.1 us a 32-column row on the release build, so a table of a few hundred rows rebuilds
//   in about a millisecond, once at log-in).
// - BM_KVConfRebuild: reading a full 89-key kvconf document against nlohmann::json::parse of the same text.
//   Counter "ratio" (target >= 0.5, reported only).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"
#include "framework/core/serial/ReadStream.h"
#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "server/content/TableBlobWriter.h"

namespace {

using Clock = std::chrono::steady_clock;
using W = skarn::test::TableBlobWriter;

constexpr int kRows = 10000;

std::string Text(int row, int col) {
    const std::size_t len = 4 + static_cast<std::size_t>((row * 7 + col * 13) % 37); // 4..40 bytes
    std::string s = "r" + std::to_string(row) + "c" + std::to_string(col) + "_";
    s.resize(len, static_cast<char>('a' + col % 26));
    return s;
}

std::string TankBlob() {
    auto w = W::fromSchema("tank");
    const std::string afx =
        R"({"afx_driving":{"name":"engine_loop_01","loop":true,"volume":0.85,"delay":0.0}})";
    for (int r = 0; r < kRows; ++r) {
        W::Row row = W::FullRow("tank", r);
        int col = 0;
        for (auto& [name, v] : row) {
            if (v.index() == 3 && name != "id") v = skarn::TableValue(std::in_place_index<3>, Text(r, col));
            ++col;
        }
        row["afx_config"] = skarn::TableValue(std::in_place_index<3>, afx);
        w.row(row);
    }
    return w.bytes();
}

// Copies the blob into a fresh buffer and walks every value by the header's types.
std::uint64_t CopyAndWalk(const std::string& blob) {
    std::vector<std::uint8_t> copy(blob.size());
    std::memcpy(copy.data(), blob.data(), blob.size());
    benchmark::ClobberMemory();
    const std::uint8_t* p = copy.data();
    auto i16 = [&] {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        p += 2;
        return v;
    };
    auto i32 = [&] {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    };
    std::uint64_t sum = 0;
    p += i16(); // the flag
    const int n = i32();
    const int rows = i32();
    for (int i = 0; i < n; ++i)
        p += i16();
    std::vector<char> types;
    for (int i = 0; i < n; ++i) {
        const int len = i16();
        types.push_back(*p == 's' ? 's' : (*p == 'b' ? 'b' : 'n'));
        p += len;
    }
    for (int r = 0; r < rows; ++r) {
        for (char t : types) {
            if (t == 's') {
                const int len = i16();
                for (int k = 0; k < len; ++k)
                    sum += p[k];
                p += len;
            } else if (t == 'b') {
                sum += *p++;
            } else {
                sum += static_cast<std::uint32_t>(i32());
            }
        }
    }
    return sum;
}

void BM_TankReset(benchmark::State& state) {
    orn::Logger::SetLevel(orn::Logger::LogLevel::Error);
    const std::string blob = TankBlob();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(blob.data()),
                                              blob.size());
    bool failed = skarn::tank::Reset(bytes) != 0;
    orn_bench::Pairs rounds; // the baseline's time, Reset's
    std::int64_t ops = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(CopyAndWalk(blob));
        const auto t1 = Clock::now();
        failed = failed || skarn::tank::Reset(bytes) != 0;
        const auto t2 = Clock::now();
        rounds.Add(std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
        ++ops;
    }
    failed = failed || skarn::tank::dic().size() != kRows;
    state.SetBytesProcessed(ops * static_cast<std::int64_t>(blob.size()));
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.07);
    state.counters["bytes"] = static_cast<double>(blob.size());
    if (failed) orn_bench::Fail(state, "tank blob was not read");
    skarn::tank::ResetForTest();
}
// Rounds enough for a median even in the smoke run's shortest time.
BENCHMARK(BM_TankReset)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_KVConfRebuild(benchmark::State& state) {
    orn::Logger::SetLevel(orn::Logger::LogLevel::Error);
    const std::string text = skarn::test::KvconfText();
    orn_bench::Pairs rounds; // the parse's time, the rebuild's
    bool failed = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
        const auto t1 = Clock::now();
        auto conf = skarn::KVConfTable::FromJsonText(text);
        benchmark::DoNotOptimize(conf);
        const auto t2 = Clock::now();
        failed = failed || !conf || conf->map_conf.cell_size == 0.0f;
        rounds.Add(std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
    }
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.5);
    if (failed) orn_bench::Fail(state, "kvconf text was not read");
}
BENCHMARK(BM_KVConfRebuild)->Unit(benchmark::kMicrosecond);

} // namespace
