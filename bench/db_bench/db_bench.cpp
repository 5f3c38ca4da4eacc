// Database batches against the raw SQLite layer on the same fixture file, in the same run:
// - ten rounds of 10,000 bound inserts queued in one frame through DB::Write, frames pumped until every
//   callback ran, against the same inserts run directly through SqliteDatabase in one transaction (target
//   >= 0.7x the rate; the cost of a write on each path is reported too). Each path empties the table on its
//   own connection: a change through another connection would empty its page cache;
// - a read of 1,000 rows through DB::Read to its callback against direct ExecuteQuery (target >= 0.6x: the
//   table is built on the database thread and freed on the main one, which costs the frees an arena lock,
//   and the answer waits for two thread wake-ups; some 0.2 ms more for 1,000 rows, read at log-in and when
//   a screen opens, never per frame).
// Each round times both paths one after the other, and the ratios are the medians of the rounds' own ratios
// ("rate_ratio"): a busy moment of the machine slows one round's pair, not one side of the whole run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/res/db/DB.h"
#include "framework/res/db/SqliteDatabase.h"
#include "tests/support/resdb/FixtureDb.h"

namespace {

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

void Pump(orn::DB& db, const int& answered, int expected) {
    while (answered < expected) {
        db.Update();
        db.WaitForWorker();
    }
    db.Update();
}

void BM_WriteBatchVsDirect(benchmark::State& state) {
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    orn::SqliteDatabase direct(fx.path, fx.path);
    direct.Open();
    orn_bench::Pairs rounds; // direct seconds, the database's
    for (auto _ : state) {
        // Each path clears the table on its own connection, as a second connection's change would empty the
        // other's page cache.
        int cleared = 0;
        db.Write2("DELETE FROM B", [&](const orn::SqliteException*, bool) { ++cleared; });
        Pump(db, cleared, 1);
        auto t0 = Clock::now();
        int answered = 0;
        for (int i = 0; i < kInserts; ++i) {
            db.Write2("INSERT INTO B(id, v) VALUES(?, ?)",
                      [&](const orn::SqliteException*, bool) { ++answered; }, {i, "value"});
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
        rounds.Add(std::chrono::duration<double>(t3 - t2).count(), std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["db_us_per_write"] = rounds.Second() / kInserts * 1e6;
    state.counters["direct_us_per_write"] = rounds.First() / kInserts * 1e6;
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.7);
    state.counters["inserts"] = kInserts;
    db.Shutdown();
}
BENCHMARK(BM_WriteBatchVsDirect)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReadVsDirect(benchmark::State& state) {
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    orn::SqliteDatabase direct(fx.path, fx.path);
    direct.Open();
    orn_bench::Pairs rounds; // direct seconds, the database's
    std::size_t rows = 0;
    for (auto _ : state) {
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
        rounds.Add(std::chrono::duration<double>(t2 - t1).count(), std::chrono::duration<double>(t1 - t0).count());
    }
    if (rows != static_cast<std::size_t>(kRows)) orn_bench::Fail(state, "read gave the wrong row count");
    state.counters["db_us_per_read"] = rounds.Second() * 1e6;
    state.counters["direct_us_per_read"] = rounds.First() * 1e6;
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.6);
    db.Shutdown();
}
BENCHMARK(BM_ReadVsDirect)->Unit(benchmark::kMicrosecond);

} // namespace
