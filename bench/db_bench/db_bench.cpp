// Database batches against the raw SQLite layer on the same fixture file, in the same run:
// - rounds of 10,000 bound inserts queued in one frame through DB::Write, frames pumped until every
//   callback ran, against the same inserts run directly through SqliteDatabase in one transaction (target
//   >= 0.7x the rate; the cost of a write on each path is reported too). Each path empties the table on its
//   own connection: a change through another connection would empty its page cache. Both connections skip
//   the commit's flush to disk, whose time is the disk's, drawn anew for every commit: a flush took 0.1-9 ms
//   on a quiet disk and 3-74 ms while other builds wrote, a round's side 24-168 ms for some 30 ms of work,
//   and the ratio read 0.42-1.24. Without it: 0.71-1.06 (18 runs, load 3-26), 0.62-1.0 beside 12 busy loops
//   (34 runs, load 10-28; 3 missed with 15 rounds, 1 of 16 with 31). There the inserts run on the database
//   thread and the direct ones on the main thread, and the load slows the two threads' cores unequally;
// - a read of 1,000 rows through DB::Read to its callback against direct ExecuteQuery (target >= 0.6x: the
//   table is built on the database thread and freed on the main one, which costs the frees an arena lock,
//   and the answer waits for two thread wake-ups; some 0.2 ms more for 1,000 rows, read at log-in and when
//   a screen opens, never per frame). Quiet runs read 0.69-1.45 (10 runs, load 3-5). On a loaded machine
//   each wake-up waits for a core, and no pairing cancels that, as only this side hands work between
//   threads: beside 12 busy loops (load 22-28) a wait for the scheduler averaged 0.77 ms and reached 14 ms
//   (0.02 ms quiet), many rounds' reads took 4-9 ms for 1.5 ms of work, and 6 of 34 runs (load 10-28) read
//   0.21-0.56 (before the warm-up and the fixed 61 rounds, 13 of 39); 1 of 8 at load 22 without the loops.
// Each round times both paths one after the other, after one warm-up round (the first statements and pages
// are cold), and the ratios are the medians of the rounds' own ratios ("rate_ratio"): a busy moment of the
// machine slows one round's pair, not one side of the whole run. The round counts are fixed, so the smoke
// run takes as many.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "bench/support/AllocCounter.h"
#include "bench/support/DbRounds.h"
#include "bench/support/Target.h"
#include "framework/res/db/DB.h"
#include "framework/res/db/SqliteDatabase.h"
#include "tests/support/resdb/FixtureDb.h"

namespace {

using orn_bench::NoFlush;
using orn_bench::Pump;

using Clock = std::chrono::steady_clock;

constexpr int kInserts = 10000;
constexpr int kRows = 1000;

struct Fixture {
    orn_test::TempDir dir;
    std::string path;
    Fixture() {
        std::string err;
        const std::string src = orn_test::BuildFixtureDb(dir.Path(), err, "source.db");
        path = dir.File("orn.db");
        orn::SqliteDatabase db(path, src);
        db.Open();
        db.ExecuteScript("CREATE TABLE IF NOT EXISTS B(id INTEGER, v TEXT);"
                         "CREATE TABLE IF NOT EXISTS R(id INTEGER, v TEXT, d REAL);");
        db.BeginTransaction();
        for (int i = 0; i < kRows; ++i) {
            db.ExecuteNonQuery("INSERT INTO R(id, v, d) VALUES(?, ?, ?)",
                               {i, "row text of some length", i * 0.5});
        }
        db.Commit();
    }
};

// One round: the inserts queued in one frame through the database, then the same inserts directly, each path
// clearing the table on its own connection; gives the seconds of each, direct first.
std::pair<double, double> WriteRound(orn::DB& db, orn::SqliteDatabase& direct) {
    int cleared = 0;
    db.Write2("DELETE FROM B", [&](const orn::SqliteException*, bool) { ++cleared; });
    Pump(db, cleared, 1);
    auto t0 = Clock::now();
    int answered = 0;
    for (int i = 0; i < kInserts; ++i) {
        db.Write2("INSERT INTO B(id, v) VALUES(?, ?)", [&](const orn::SqliteException*, bool) { ++answered; },
                  {i, "value"});
    }
    Pump(db, answered, kInserts);
    auto t1 = Clock::now();
    direct.ExecuteNonQuery("DELETE FROM B");
    auto t2 = Clock::now();
    direct.BeginTransaction();
    for (int i = 0; i < kInserts; ++i)
        direct.ExecuteNonQuery("INSERT INTO B(id, v) VALUES(?, ?)", {i, "value"});
    direct.Commit();
    auto t3 = Clock::now();
    return {std::chrono::duration<double>(t3 - t2).count(), std::chrono::duration<double>(t1 - t0).count()};
}

void BM_WriteBatchVsDirect(benchmark::State& state) {
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    orn::SqliteDatabase direct(fx.path, fx.path);
    direct.Open();
    if (!NoFlush(db, direct)) orn_bench::Fail(state, "a connection still flushes its commits");
    WriteRound(db, direct);  // warm-up: both connections' first statements and pages are cold
    orn_bench::Pairs rounds; // direct seconds, the database's
    for (auto _ : state) {
        const auto [directSec, dbSec] = WriteRound(db, direct);
        rounds.Add(directSec, dbSec);
    }
    state.counters["db_us_per_write"] = rounds.Second() / kInserts * 1e6;
    state.counters["direct_us_per_write"] = rounds.First() / kInserts * 1e6;
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.7);
    state.counters["inserts"] = kInserts;
    db.Shutdown();
}
BENCHMARK(BM_WriteBatchVsDirect)->Unit(benchmark::kMillisecond)->Iterations(31);

// One round: the rows read through the database to its callback, then directly; gives the seconds of each,
// direct first, and leaves the count of rows the callback saw in `rows`.
std::pair<double, double> ReadRound(orn::DB& db, orn::SqliteDatabase& direct, std::size_t& rows) {
    auto t0 = Clock::now();
    int answered = 0;
    db.Read2("SELECT id, v, d FROM R", [&](const orn::SqliteException*, const orn::DataTable& t) {
        rows = t.RowCount();
        ++answered;
    });
    Pump(db, answered, 1);
    auto t1 = Clock::now();
    {
        // Freed inside the timing, as the read's table is once its callback has run.
        auto table = direct.ExecuteQuery("SELECT id, v, d FROM R");
        benchmark::DoNotOptimize(table);
    }
    auto t2 = Clock::now();
    return {std::chrono::duration<double>(t2 - t1).count(), std::chrono::duration<double>(t1 - t0).count()};
}

void BM_ReadVsDirect(benchmark::State& state) {
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    orn::SqliteDatabase direct(fx.path, fx.path);
    direct.Open();
    std::size_t rows = 0;
    ReadRound(db, direct, rows); // warm-up: both connections' first statements and pages are cold
    orn_bench::Pairs rounds;     // direct seconds, the database's
    for (auto _ : state) {
        const auto [directSec, dbSec] = ReadRound(db, direct, rows);
        rounds.Add(directSec, dbSec);
    }
    if (rows != static_cast<std::size_t>(kRows)) orn_bench::Fail(state, "read gave the wrong row count");
    state.counters["db_us_per_read"] = rounds.Second() * 1e6;
    state.counters["direct_us_per_read"] = rounds.First() * 1e6;
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.6);
    db.Shutdown();
}
BENCHMARK(BM_ReadVsDirect)->Unit(benchmark::kMicrosecond)->Iterations(61);

} // namespace
