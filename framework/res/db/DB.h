#pragma once
// The local database: reads, writes and scripts queued on the main thread, run on one worker thread, answered
// on the main thread.
// - A batch is the work queued during one frame. It is handed to the worker at the end of HandleReadResult;
//   the worker runs its scripts, then its writes (all in one transaction), then its reads.
// - Per frame the owner calls HandleExecResult, HandleWriteResult, HandleReadResult (or Update): callbacks of
//   finished work run there, on the calling (main) thread, scripts first, then writes, then reads. Callbacks
//   run outside every queue lock and may queue more work, which joins the current frame's batch.
// - A write reports true only when its whole batch committed; otherwise every write of the batch reports
// false
//   with the same error, and the database is unchanged.
// - A frame's writes go to the worker and come back in one hand-off each (no promise or lock per write
//   unless Write's caller keeps the promise), and are freed on the main thread that made them.
// - Work queued before Start waits for the worker. Shutdown lets the worker finish its current batch, joins
// it
//   and then closes the connection; work queued or left waiting after that never runs and is never answered.
// - Statements take their values only as bound arguments; scripts are compile-time constants.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/res/db/DataTable.h"
#include "framework/res/db/DbValue.h"
#include "framework/res/db/QueryPromise.h"
#include "framework/res/db/SqliteDatabase.h"

namespace orn {

class DB : public IDBSlot {
public:
    using ReadPromise = QueryPromise<DataTable>;
    using WritePromise = QueryPromise<bool>;
    using ExecPromise = QueryPromise<bool>;
    using ReadCallback = std::function<void(const SqliteException* error, const DataTable& table)>;
    using WriteCallback = std::function<void(const SqliteException* error, bool ok)>;
    using ExecCallback = std::function<void(const SqliteException* error, bool ok)>;

    DB(std::string dbPath, std::string srcDBPath);
    ~DB() override;
    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;

    void Start() override;
    void Shutdown() override;
    void HandleExecResult() override;
    void HandleWriteResult() override;
    void HandleReadResult() override;
    void Update();

    // Hands this frame's work to the worker and blocks until the worker has run every batch handed to it
    // (returns at once when no worker runs). For start-up, tests and benchmarks; callbacks still wait for the
    // Handle*Result calls.
    void WaitForWorker();

    // Batches the worker has taken so far (a diagnostic for tests and benchmarks).
    std::uint64_t BatchesTaken() const { return batchesTaken.load(); }

    bool Ready() const { return db.Ready(); }
    SqliteDatabase& Connection() { return db; }

    std::shared_ptr<ReadPromise> Read(std::string sql, ReadCallback callback, DbArgs args = {});
    std::shared_ptr<WritePromise> Write(std::string sql, WriteCallback callback, DbArgs args = {});
    std::shared_ptr<ExecPromise> ExecScript(ConstSql sql, ExecCallback callback);
    void Read2(std::string sql, ReadCallback callback, DbArgs args = {});
    void Write2(std::string_view sql, WriteCallback callback, DbArgs args = {});
    void ExecScript2(ConstSql sql, ExecCallback callback);

private:
    struct ReadItem {
        std::string sql;
        std::shared_ptr<ReadPromise> promise;
        DbArgs args;
    };
    // A write holds its callback itself unless its caller keeps a promise: no promise and no lock of its own.
    struct WriteItem {
        std::string sql; // empty when it repeats the text of the write before it
        bool sameSql = false;
        DbArgs args;
        WriteCallback callback;
        std::shared_ptr<WritePromise> promise;
    };
    // A batch's writes come back whole, with the one outcome they share.
    struct WritesDone {
        std::vector<WriteItem> items;
        std::optional<SqliteException> error;
    };
    struct ExecItem {
        ConstSql sql;
        std::shared_ptr<ExecPromise> promise;
    };
    struct Batch {
        std::vector<ExecItem> execs;
        std::vector<WriteItem> writes;
        std::vector<ReadItem> reads;
        std::size_t writeSqlAt = 0; // the write holding the text of the last one
        bool Empty() const { return execs.empty() && writes.empty() && reads.empty(); }
    };

    void StartLoop();
    void RunBatch(Batch& batch);
    void DoExec(std::vector<ExecItem>& items);
    void DoWrite(std::vector<WriteItem>& items);
    void DoRead(std::vector<ReadItem>& items);
    void QueueWrite(std::string_view sql, DbArgs args, WriteCallback callback,
                    std::shared_ptr<WritePromise> promise);
    void Publish();
    bool Accepting() const { return !shut.load(std::memory_order_acquire); }

    SqliteDatabase db;
    std::atomic<std::int64_t> running{0};
    std::atomic<bool> shut{false};
    std::atomic<std::uint64_t> batchesTaken{0};

    // Work queued this frame (main thread).
    std::mutex pendingMutex;
    Batch pending;

    // Published batches waiting for the worker.
    std::mutex batchMutex;
    std::condition_variable batchCv;
    std::deque<Batch> batches;
    bool busy = false;
    std::condition_variable idleCv;

    std::mutex readResultMutex;
    std::vector<std::shared_ptr<ReadPromise>> readResultQueue;
    std::mutex writeResultMutex;
    std::vector<WritesDone> writeResultQueue;
    std::mutex execResultMutex;
    std::vector<std::shared_ptr<ExecPromise>> execResultQueue;

    std::thread worker;
};

} // namespace orn
