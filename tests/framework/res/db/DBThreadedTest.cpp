/*
 * Tests the DB class with its worker thread: the test thread queues scripts, writes and reads,
 * Update publishes them as one batch, the worker runs the batch, and a later Update calls the
 * callbacks on the test thread. Promises are the other way to an answer and are set by the worker
 * itself, so they can be ready before the callbacks run. The cases cover the order inside a batch,
 * the shared transaction of its writes, failures, locks held by other connections, and work queued
 * around Start and Shutdown. Nothing runs before Start, and WaitForWorker must come between two
 * updates wherever a test relies on a result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/res/db/DB.h"
#include "tests/framework/res/LogCapture.h"
#include "tests/support/resdb/FixtureDb.h"

// After DB.h, whose constants share the library's macro names.
#include <sqlite3.h>

#include <chrono>

namespace {

using orn::DataTable;
using orn::DB;
using orn::SqliteException;

class DBThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        src = orn_test::BuildFixtureDb(dir.Path(), err, "source.db");
        ASSERT_FALSE(src.empty()) << err;
        // The database is only constructed here. Each test calls Start itself, so it can also
        // queue work before the worker exists or put another database in its place.
        db = std::make_unique<DB>(dir.File("db/orn.db"), src);
    }
    // One frame: hand out results, hand this frame's work to the worker, wait for it, hand out again.
    void Frame() {
        db->Update();
        db->WaitForWorker();
        db->Update();
    }
    // Returns -1 if the callback never ran and -2 if the read failed, so neither can be taken for
    // a real count. It runs a whole frame, which also carries out whatever was queued before the
    // call, and the callback has to run before the local n goes out of scope.
    int Count(const std::string& table) {
        int n = -1;
        db->Read2("SELECT count(*) AS n FROM " + table, [&](const SqliteException* e, const DataTable& t) {
            n = e ? -2 : static_cast<int>(*t[0].GetInt("n"));
        });
        Frame();
        return n;
    }

    // Members are destroyed in reverse order, so the log and the directory still exist while the
    // database is taken down.
    orn_test::LogCapture log;
    orn_test::TempDir dir;
    std::string src;
    std::unique_ptr<DB> db;
};

TEST_F(DBThreadedTest, OneFrameRunsScriptsThenWritesThenReadsAndAnswersOnTheMainThread) {
    db->Start();
    ASSERT_TRUE(db->Ready());
    const auto mainId = std::this_thread::get_id();
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    int rowsSeen = -1;
    // Queued in the reverse of the order they must run in.
    db->Read2("SELECT * FROM T", [&](const SqliteException* e, const DataTable& t) {
        order.push_back(e ? std::string("read failed: ") + e->what() : "read");
        rowsSeen = static_cast<int>(t.RowCount());
        threads.push_back(std::this_thread::get_id());
    });
    auto w = db->Write(
        "INSERT INTO T(x) VALUES(?)",
        [&](const SqliteException* e, bool ok) {
            order.push_back(e ? std::string("write failed: ") + e->what() : ok ? "write" : "write false");
            threads.push_back(std::this_thread::get_id());
        },
        {7});
    db->ExecScript2("CREATE TABLE T(x INTEGER);", [&](const SqliteException* e, bool ok) {
        order.push_back(e ? std::string("exec failed: ") + e->what() : ok ? "exec" : "exec false");
        threads.push_back(std::this_thread::get_id());
    });
    EXPECT_FALSE(w->Get().Finished);
    db->Update(); // publishes the batch
    db->WaitForWorker();
    EXPECT_TRUE(order.empty()) << "callbacks run only in the frame update";
    // The worker sets the promise as soon as the batch is done, while the callback for the same
    // write is still waiting for an update.
    EXPECT_TRUE(w->Get().OK());
    db->Update();
    EXPECT_EQ(order, (std::vector<std::string>{"exec", "write", "read"}));
    EXPECT_EQ(rowsSeen, 1);
    for (auto id : threads)
        EXPECT_EQ(id, mainId);
}

TEST_F(DBThreadedTest, ResultsAreHandedOutScriptsFirstThenWritesThenReads) {
    db->Start();
    std::vector<std::string> order;
    // Finished work of all three kinds waits until the same frame's update.
    db->Read2("SELECT 1", [&](auto*, const DataTable&) { order.push_back("read"); });
    db->Write2("CREATE TABLE W(x)", [&](auto*, bool) { order.push_back("write"); });
    db->ExecScript2("CREATE TABLE E(x);", [&](auto*, bool) { order.push_back("exec"); });
    db->Update();
    db->WaitForWorker();
    // The three kinds are handed out by separate calls, made here in the opposite order on
    // purpose. That shows each call delivers only its own kind, and that the order checked further
    // down comes from Update.
    db->HandleReadResult();
    EXPECT_EQ(order, (std::vector<std::string>{"read"}));
    db->HandleWriteResult();
    db->HandleExecResult();
    EXPECT_EQ(order, (std::vector<std::string>{"read", "write", "exec"}));

    // The same three kinds again, now delivered by Update, which puts scripts first, then writes,
    // then reads.
    order.clear();
    db->Read2("SELECT 1", [&](auto*, const DataTable&) { order.push_back("read"); });
    db->Write2("INSERT INTO W VALUES(1)", [&](auto*, bool) { order.push_back("write"); });
    db->ExecScript2("INSERT INTO E VALUES(1);", [&](auto*, bool) { order.push_back("exec"); });
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"exec", "write", "read"}));
}

TEST_F(DBThreadedTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    db->Start();
    int ran = 0;
    // The text of a standard exception has to reach the log. The write further down throws an int,
    // which has no text and must be caught all the same.
    db->Read2("SELECT 1", [&](auto*, const DataTable&) { throw std::runtime_error("callback broke here"); });
    db->Read2("SELECT 2", [&](auto*, const DataTable&) { ++ran; });
    db->Write2("CREATE TABLE X(x)", [&](auto*, bool) { throw 42; });
    db->Write2("CREATE TABLE Y(x)", [&](auto*, bool) { ++ran; });
    Frame();
    // One read and one write, each queued behind a callback that throws.
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(log.Has("callback broke here"));
    EXPECT_TRUE(log.Has("db callback exception"));
}

TEST_F(DBThreadedTest, WritesOfOneFrameCommitOrFailTogether) {
    db->Start();
    db->ExecScript2("CREATE TABLE K(k TEXT PRIMARY KEY);", nullptr);
    Frame();

    struct Answer {
        bool called = false;
        // Starts as true, so a false seen later was really delivered by the callback.
        bool ok = true;
        std::string error;
        int code = 0;
    };
    Answer a, b;
    auto record = [](Answer& to) {
        return [&to](const SqliteException* e, bool ok) {
            to.called = true;
            to.ok = ok;
            if (e) {
                to.error = e->what();
                to.code = e->errcode;
            }
        };
    };
    db->Write2("INSERT INTO K VALUES(?)", record(a), {"one"});
    // Both writes belong to one batch and share its transaction, so the broken key undoes the
    // first insert as well and both callbacks get the same error.
    db->Write2("INSERT INTO K VALUES(?)", record(b), {"one"}); // violates the key
    Frame();
    ASSERT_TRUE(a.called && b.called);
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(a.error, "Could not execute SQL statement.");
    EXPECT_EQ(a.error, b.error);
    // SQLite's result code for a violated constraint.
    EXPECT_EQ(a.code, 19);
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(Count("K"), 0) << "the first write was rolled back";

    Answer c;
    // The rollback ends with its batch; a write in the next frame commits normally.
    db->Write2("INSERT INTO K VALUES(?)", record(c), {"two"});
    Frame();
    EXPECT_TRUE(c.called);
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.error.empty());
    EXPECT_EQ(Count("K"), 1);
}

TEST_F(DBThreadedTest, AKeptReadSeesAScriptsNewColumnsInTheSameFrame) {
    db->Start();
    db->ExecScript2("CREATE TABLE C(a, b); INSERT INTO C VALUES(1, 2);", nullptr);
    std::vector<std::string> columns;
    // Reads with the same text each time, so a statement kept from an earlier frame meets a table
    // whose columns have changed since. An error would appear in place of the column names.
    auto read = [&] {
        db->Read2("SELECT * FROM C", [&](const SqliteException* e, const DataTable& t) {
            columns = e ? std::vector<std::string>{e->what()} : t.Columns();
        });
    };
    read();
    Frame();
    EXPECT_EQ(columns, (std::vector<std::string>{"a", "b"}));
    db->ExecScript2("ALTER TABLE C ADD COLUMN c DEFAULT 3;", nullptr); // runs before the frame's reads
    read();
    Frame();
    EXPECT_EQ(columns, (std::vector<std::string>{"a", "b", "c"}));
    // Dropping the first column also moves the others, so a stale column list would show the wrong
    // names and not just one too many.
    db->ExecScript2("ALTER TABLE C DROP COLUMN a;", nullptr);
    read();
    Frame();
    EXPECT_EQ(columns, (std::vector<std::string>{"b", "c"}));
}

TEST_F(DBThreadedTest, AFramesWritesWaitForAnotherConnectionsReadToEnd) {
    db->Start();
    db->ExecScript2("CREATE TABLE B(k TEXT);", nullptr);
    Frame();
    // Another connection holds a read; a third sees the worker's commit waiting for it.
    sqlite3* reader = nullptr;
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("db/orn.db").c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(dir.File("db/orn.db").c_str(), &probe), SQLITE_OK);
    // The transaction stays open after the select, so this connection keeps its read lock until
    // the COMMIT below, and the worker cannot finish its own commit before then.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM B;", nullptr, nullptr, nullptr), SQLITE_OK);
    bool called = false, ok = false;
    int code = 0;
    db->Write2(
        "INSERT INTO B VALUES(?)",
        [&](const SqliteException* e, bool k) {
            called = true;
            ok = k;
            code = e ? e->errcode : 0;
        },
        {"x"});
    db->Update(); // hands the write to the worker
    // Waits while the worker is still at it and a new read still gets in; the guard only stops a hang.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool waiting = false;
    // Leaves the loop once the probe is turned away as busy, which shows that the worker has
    // reached its commit and is waiting there. Ending the reader earlier could let the write
    // through without any wait, and the test would prove nothing.
    while (!waiting && std::chrono::steady_clock::now() < guard) {
        db->Update();
        if (called) break; // it failed at once
        // A commit that waits for the lock keeps new readers out.
        waiting = sqlite3_exec(probe, "BEGIN; SELECT count(*) FROM B; COMMIT;", nullptr, nullptr, nullptr) ==
                  SQLITE_BUSY;
        // When the select is refused, the BEGIN before it has already taken effect, so the
        // transaction must be closed before the next try. After a successful round there is none
        // open and the error is ignored.
        sqlite3_exec(probe, "ROLLBACK;", nullptr, nullptr, nullptr);
        std::this_thread::yield();
    }
    // Gives up the read lock, after which the waiting commit can go through.
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    sqlite3_close(probe);
    db->WaitForWorker();
    db->Update();
    ASSERT_TRUE(called);
    EXPECT_TRUE(ok) << "the write failed with " << code;
    EXPECT_EQ(Count("B"), 1);
}

TEST_F(DBThreadedTest, WritesOfOneFrameRunTheirOwnTextsInOrderAndAnswerInOrder) {
    db->Start();
    db->ExecScript2("CREATE TABLE S(k TEXT, n INTEGER);", nullptr);
    Frame();
    const std::string insert = "INSERT INTO S VALUES(?, ?)";
    const std::string remove = "DELETE FROM S WHERE k = ?";
    std::vector<std::string> answers;
    // Each callback keeps its own copy of the name and adds it to the shared list, with the error
    // text or " false" behind it if the write did not succeed.
    auto answer = [&](std::string name) {
        return [&answers, name](const SqliteException* e, bool ok) {
            answers.push_back(name + (e ? std::string(" failed: ") + e->what() : ok ? "" : " false"));
        };
    };
    // Runs of one text broken by others, and a write whose caller keeps its promise among them.
    db->Write2(insert, answer("a"), {"a", 1});
    db->Write2(insert, answer("b"), {"b", 2});
    // Its place among the others matters: it multiplies the rows a and b that exist by then, but
    // not c and d, which are inserted after it.
    auto times = db->Write("UPDATE S SET n = n * 10", answer("times"));
    db->Write2(insert, answer("c"), {"c", 3});
    db->Write2(remove, answer("-b"), {"b"});
    // Deleting a key that is not there changes no row and still counts as success.
    db->Write2(remove, answer("-z"), {"z"});
    db->Write2(insert, answer("d"), {"d", 4});
    Frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"a", "b", "times", "c", "-b", "-z", "d"}));
    EXPECT_TRUE(times->Get().OK());
    std::string rows;
    db->Read2("SELECT k, n FROM S ORDER BY k", [&](const SqliteException*, const DataTable& t) {
        for (std::size_t i = 0; i < t.RowCount(); ++i)
            rows += *t[i].GetText("k") + "=" + std::to_string(*t[i].GetInt("n")) + " ";
    });
    Frame();
    // a was 1 and became 10, b became 20 and was then deleted, and c=3 and d=4 kept their values
    // because they came after the update.
    EXPECT_EQ(rows, "a=10 c=3 d=4 ");

    // A failed batch answers both kinds of write with its error.
    answers.clear();
    db->Write2(insert, answer("e"), {"e", 5});
    // The table does not exist, so the whole batch fails. The valid insert of e is undone and
    // answered with the same message, which leaves the three rows from before.
    auto bad = db->Write("INSERT INTO Missing VALUES(1)", answer("bad"));
    Frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"e failed: no such table: Missing",
                                                 "bad failed: no such table: Missing"}));
    EXPECT_TRUE(bad->Get().ERR());
    EXPECT_EQ(Count("S"), 3);
}

TEST_F(DBThreadedTest, WorkQueuedBeforeStartWaitsForTheWorker) {
    bool done = false;
    db->Write2("CREATE TABLE P(x)", [&](auto* e, bool ok) { done = !e && ok; });
    // With no worker to take it, the write must stay queued and unanswered until Start.
    db->Update();
    db->WaitForWorker(); // no worker yet: returns at once
    db->Update();
    EXPECT_FALSE(done);
    db->Start();
    Frame();
    EXPECT_TRUE(done);
}

TEST_F(DBThreadedTest, AFailedOpenFailsEveryStatementWithMinusOne) {
    // Replaces the fixture's database with one whose source file is missing, so opening it has to
    // fail.
    db = std::make_unique<DB>(dir.File("db2/orn.db"), dir.File("absent.db"));
    db->Start();
    EXPECT_FALSE(db->Ready());
    EXPECT_TRUE(log.Has("source db doesn't exist:"));
    std::vector<std::pair<int, std::string>> errors;
    auto rec = [&](const SqliteException* e) { errors.emplace_back(e ? e->errcode : 0, e ? e->what() : ""); };
    db->Read2("SELECT 1", [&](auto* e, const DataTable&) { rec(e); });
    db->Write2("SELECT 1", [&](auto* e, bool) { rec(e); });
    db->ExecScript2("SELECT 1;", [&](auto* e, bool) { rec(e); });
    // Statements are still accepted and answered through their callbacks after a failed open, so a
    // caller gets an error instead of waiting forever.
    Frame();
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& [code, text] : errors) {
        EXPECT_EQ(code, -1);
        EXPECT_EQ(text, "SQLite database is not ready.");
    }
}

TEST_F(DBThreadedTest, ShutdownFinishesTheCurrentBatchAndDropsLaterWork) {
    db->Start();
    db->ExecScript2("CREATE TABLE L(x INTEGER);", nullptr);
    Frame();
    // Remembered so that the loop below can tell when the worker has picked up the next batch.
    const auto taken = db->BatchesTaken();
    // A batch that starts with a slow script (it fails once computed: a script step must not give rows) and
    // goes on with many writes is under way when Shutdown is called.
    db->ExecScript2("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
                    "SELECT count(*) FROM c;",
                    nullptr);
    std::atomic<int> answered{0};
    for (int i = 0; i < 2000; ++i)
        db->Write2("INSERT INTO L VALUES(?)", [&](auto*, bool) { ++answered; }, {i});
    db->Update();
    // The worker must hold the big batch before anything else is queued. Otherwise the late write
    // could end up in the same batch and be carried out with it.
    while (db->BatchesTaken() == taken)
        std::this_thread::yield();
    bool late = false;
    db->Write2("INSERT INTO L VALUES(-1)", [&](auto*, bool) { late = true; });
    db->Update(); // handed over, but never taken: the worker stops after its current batch
    db->Shutdown();
    EXPECT_FALSE(db->Ready());
    bool afterShutdown = false;
    // After Shutdown a write still returns a promise, but that promise is never finished, so
    // nobody may wait on it.
    auto p = db->Write("INSERT INTO L VALUES(-2)", [&](auto*, bool) { afterShutdown = true; });
    db->Update();
    db->WaitForWorker();
    db->Update();
    EXPECT_FALSE(late);
    EXPECT_FALSE(afterShutdown);
    EXPECT_FALSE(p->Get().Finished);
    EXPECT_EQ(answered.load(), 0) << "no callback runs after shutdown";

    // The batch under way committed whole before the connection closed; later work never ran.
    orn::SqliteDatabase check(dir.File("db/orn.db"), src);
    // Opens the file again through a separate object, since the database under test is closed.
    ASSERT_TRUE(check.Open());
    // The 2000 inserts are there although the script in front of them failed, so a failed script
    // does not undo the writes of its batch.
    EXPECT_EQ(*check.ExecuteQuery("SELECT count(*) AS n FROM L")[0].GetInt("n"), 2000);
    // Only the two refused writes used negative numbers, -1 before the shutdown and -2 after it.
    EXPECT_EQ(*check.ExecuteQuery("SELECT count(*) AS n FROM L WHERE x < 0")[0].GetInt("n"), 0);
}

TEST_F(DBThreadedTest, CallbacksMayQueueMoreWorkForTheSameFrame) {
    db->Start();
    int second = 0;
    db->Write2("CREATE TABLE Q(x)", [&](auto*, bool) {
        // Queued while an update is handing out results. The flag is 1 only if this insert
        // succeeded, -1 if it failed, and stays 0 if it was never answered.
        db->Write2("INSERT INTO Q VALUES(1)", [&](auto* e, bool ok) { second = (!e && ok) ? 1 : -1; });
    });
    Frame(); // runs the first; its callback queues the second into this frame's batch
    // The second write needs a round of its own: the worker runs it here, and the update after
    // that calls its callback.
    db->WaitForWorker();
    db->Update();
    EXPECT_EQ(second, 1);
}

TEST_F(DBThreadedTest, ManyThreadsReadPromisesWhileTheWorkerSetsThem) {
    db->Start();
    std::vector<std::shared_ptr<DB::ReadPromise>> promises;
    // Without a callback the promise is the only way to the result. Each statement returns its own
    // number, so a mixed-up answer would be noticed.
    for (int i = 0; i < 200; ++i)
        promises.push_back(db->Read("SELECT ? AS v", nullptr, {i}));
    db->Update();
    std::atomic<bool> stop{false};
    // Reads all the promises over and over while the worker is setting them, so Get has to cope
    // with being called during the write of a result.
    std::thread poller([&] {
        while (!stop.load()) {
            for (auto& p : promises)
                (void)p->Get();
        }
    });
    db->WaitForWorker();
    stop = true;
    poller.join();
    for (int i = 0; i < 200; ++i) {
        // No second Update has run yet: the results are readable as soon as the worker has
        // finished the batch.
        auto r = promises[static_cast<std::size_t>(i)]->Get();
        ASSERT_TRUE(r.OK());
        EXPECT_EQ(*r.Value[0].GetInt("v"), i);
    }
    db->Update();
}

} // namespace
