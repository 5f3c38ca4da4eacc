// The chat store's statements on one fixture file with 100,000 messages in one channel and 100,000 in others:
// - a deep page (bounds at the 90,000th newest message of the channel) through DB::Read to its callback
//   against the newest page (target >= 0.5x its rate: the page index serves both);
// - 31 500-message log-in batches after one warm-up, each queued in one frame through DB::Write, against the
//   same bound inserts run directly in one transaction (target >= 0.7x the rate; the median of the batches'
//   own ratios). Both connections skip the commit's flush to disk, whose time is the disk's and drawn anew
//   for every commit: with it, ten batches read 0.67 once in a full table beside a release build;
// - 10,000 log-in messages queued in one frame through DB::Write into the indexed chat table against the same
//   inserts into a plain table of the same columns without indexes, run directly in one transaction with one
//   prepared statement (target: at most 3.5x its time). The chat table needs its two indexes, one for the
//   owner's unique server ids and one for the page query: the same inserts run directly into it
//   ("direct_us_per_message") take 1.5-2.7x the plain table's time on this 200,000-row file, SQLite's
//   descent and insert into both index trees for every row. The worker's queue, hand-off and answers add
//   1.0-1.3 us a message on top (held by the row above): 1.9-2.7x in most of 25 runs on a loaded machine
//   (5.1-8.9 against 2.3-4.5 us a message), up to 3.5x at a load average of 10-20.
// Each path clears its rows on its own connection: a change made through another connection empties a
// connection's page cache, which the worker's, the only writer in the game, never meets.
// The ratios are reported as counters ("rate_ratio", "time_vs_plain").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/DbRounds.h"
#include "bench/support/Target.h"
#include "framework/res/db/DB.h"
#include "framework/res/db/SqliteDatabase.h"
#include "game/chat/ChatStore.h"
#include "tests/support/resdb/FixtureDb.h"

namespace {

using orn_bench::NoFlush;
using orn_bench::Pump;

using Clock = std::chrono::steady_clock;
namespace store = skarn::chat_store;

constexpr std::int64_t kPerChannel = 100000;
constexpr std::int64_t kOthers = 100000;
constexpr std::int64_t kDeep = 90000;
constexpr int kBatch = 500;
constexpr int kCapacity = 10;
const std::string kChannel = "u1-u2";

orn::DbArgs MessageArgs(std::int64_t id, const std::string& channel) {
    return {id,
            "u1",
            "",
            channel,
            "u2",
            "u1",
            "pm",
            "aGVsbG8gd29ybGQ=",
            1600000000 + id,
            "bnVsbA==",
            "False",
            std::int64_t{0}};
}

struct Fixture {
    orn_test::TempDir dir;
    std::string path;
    Fixture() {
        std::string err;
        path = orn_test::BuildFixtureDb(dir.Path(), err, "orn.db");
        orn::SqliteDatabase db(path, path);
        db.Open();
        db.ExecuteScript(std::string(store::kSchema.Text()));
        db.BeginTransaction();
        const std::string insert(store::kInsertMessage.Text());
        for (std::int64_t i = 1; i <= kPerChannel; ++i)
            db.ExecuteNonQuery(insert, MessageArgs(i, kChannel));
        for (std::int64_t i = 1; i <= kOthers; ++i)
            db.ExecuteNonQuery(insert, MessageArgs(kPerChannel + i, "u1-o" + std::to_string(i % 500)));
        db.Commit();
    }
};

// Runs one statement through the worker and waits for its answer.
void Clear(orn::DB& db, std::string_view sql, orn::DbArgs args) {
    int answered = 0;
    db.Write2(
        sql, [&](const orn::SqliteException*, bool) { ++answered; }, std::move(args));
    Pump(db, answered, 1);
}

double TimedPage(orn::DB& db, orn::ConstSql sql, orn::DbArgs args, std::size_t& rows) {
    const auto t0 = Clock::now();
    int answered = 0;
    db.Read2(
        std::string(sql.Text()),
        [&](const orn::SqliteException*, const orn::DataTable& t) {
            rows = t.RowCount();
            ++answered;
        },
        std::move(args));
    Pump(db, answered, 1);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_DeepPageVsNewest(benchmark::State& state) {
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    // The 90,000th newest message of the channel.
    const std::int64_t boundId = kPerChannel - kDeep + 1;
    const std::int64_t boundTs = 1600000000 + boundId;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::size_t newestRows = 0, deepRows = 0;
    for (auto _ : state) {
        const double newest =
            TimedPage(db, store::kPage, {kChannel, "u1", std::int64_t{2 * kCapacity}}, newestRows);
        // Row key 0: strictly below the bound's (ts, id), as a message not read from the store pages.
        const double deep = TimedPage(
            db, store::kPageBelow,
            {kChannel, "u1", boundTs, boundId, std::int64_t{0}, std::int64_t{2 * kCapacity}}, deepRows);
        rounds.Add(newest, deep);
    }
    if (newestRows != 2 * kCapacity || deepRows != 2 * kCapacity)
        state.SkipWithError("a page gave the wrong row count");
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.5);
    db.Shutdown();
}
BENCHMARK(BM_DeepPageVsNewest)->Unit(benchmark::kMicrosecond);

void BM_LoginBatchVsDirect(benchmark::State& state) {
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    orn::SqliteDatabase direct(fx.path, fx.path);
    direct.Open();
    if (!NoFlush(db, direct)) orn_bench::Fail(state, "a connection still flushes its commits");
    const std::string insert(store::kInsertMessage.Text());
    const std::int64_t base = kPerChannel + kOthers + 1;
    // One batch through the worker, then the same inserts directly; the seconds of each, direct first.
    auto round = [&] {
        Clear(db, "DELETE FROM Message WHERE id >= ?", {base});
        const auto t0 = Clock::now();
        int answered = 0;
        for (int i = 0; i < kBatch; ++i)
            db.Write2(
                insert, [&](const orn::SqliteException*, bool) { ++answered; },
                MessageArgs(base + i, kChannel));
        Pump(db, answered, kBatch);
        const auto t1 = Clock::now();
        direct.ExecuteNonQuery("DELETE FROM Message WHERE id >= ?", {base});
        const auto t2 = Clock::now();
        direct.BeginTransaction();
        for (int i = 0; i < kBatch; ++i)
            direct.ExecuteNonQuery(insert, MessageArgs(base + i, kChannel));
        direct.Commit();
        const auto t3 = Clock::now();
        return std::pair{std::chrono::duration<double>(t3 - t2).count(),
                         std::chrono::duration<double>(t1 - t0).count()};
    };
    round();                 // warm-up: both connections' first statements and pages are cold
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        const auto [directSec, dbSec] = round();
        rounds.Add(directSec, dbSec);
    }
    state.counters["db_us_per_write"] = rounds.Second() / kBatch * 1e6;
    state.counters["direct_us_per_write"] = rounds.First() / kBatch * 1e6;
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.7);
    state.counters["inserts"] = kBatch;
    db.Shutdown();
}
BENCHMARK(BM_LoginBatchVsDirect)->Unit(benchmark::kMillisecond)->Iterations(31);

// The log-in messages inserted in one transaction through `direct`: the seconds taken.
double DirectInserts(orn::SqliteDatabase& direct, const std::string& sql, std::int64_t base, int count) {
    const auto t0 = Clock::now();
    direct.BeginTransaction();
    for (int i = 0; i < count; ++i)
        direct.ExecuteNonQuery(sql, MessageArgs(base + i, "u1-o" + std::to_string(i % 50)));
    direct.Commit();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_LoginMessagesVsPlainTable(benchmark::State& state) {
    constexpr int kLogin = 10000;
    Fixture fx;
    orn::DB db(fx.path, fx.path);
    db.Start();
    orn::SqliteDatabase direct(fx.path, fx.path);
    direct.Open();
    direct.ExecuteScript("CREATE TABLE IF NOT EXISTS Plain(id INTEGER, uid TEXT, tmpID TEXT, channelID TEXT, "
                         "sender TEXT, receiver TEXT, type TEXT, content TEXT, ts INTEGER, redeemers TEXT, "
                         "claimed TEXT, expiredAt INTEGER);");
    const std::string insert(store::kInsertMessage.Text());
    const std::string plain(
        "INSERT INTO Plain(id, uid, tmpID, channelID, sender, receiver, type, content, ts, "
        "redeemers, claimed, expiredAt) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const std::int64_t base = kPerChannel + kOthers + 1;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::vector<double> directSeconds;
    for (auto _ : state) {
        Clear(db, "DELETE FROM Message WHERE id >= ?", {base});
        direct.ExecuteNonQuery("DELETE FROM Plain");
        const auto t0 = Clock::now();
        int answered = 0;
        for (int i = 0; i < kLogin; ++i)
            db.Write2(
                insert, [&](const orn::SqliteException*, bool) { ++answered; },
                MessageArgs(base + i, "u1-o" + std::to_string(i % 50)));
        Pump(db, answered, kLogin);
        const auto t1 = Clock::now();
        rounds.Add(std::chrono::duration<double>(t1 - t0).count(),
                   DirectInserts(direct, plain, base, kLogin));
        direct.ExecuteNonQuery("DELETE FROM Message WHERE id >= ?", {base});
        directSeconds.push_back(DirectInserts(direct, insert, base, kLogin));
    }
    state.counters["chat_us_per_message"] = rounds.First() / kLogin * 1e6;
    state.counters["direct_us_per_message"] = orn_bench::Median(directSeconds) / kLogin * 1e6;
    state.counters["plain_us_per_message"] = rounds.Second() / kLogin * 1e6;
    orn_bench::AtMost(state, "time_vs_plain", rounds.Ratio(), 3.5);
    db.Shutdown();
}
BENCHMARK(BM_LoginMessagesVsPlainTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
