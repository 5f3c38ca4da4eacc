/*
 * Passes work between the main thread and the worker through three stages, each with its own lock:
 * the pending batch, the queue of published batches and the result queues. Publish moves a whole
 * batch to the worker, RunBatch executes it and fills the result queues, and the Handle methods
 * empty those queues and run the callbacks. Errors are caught on the worker and travel with the
 * results as values, so a failed statement reaches its caller instead of ending the thread.
 */
#include "framework/res/db/DB.h"

#include <exception>

#include "framework/core/log/Logger.h"

namespace orn {

namespace detail {
void LogQueryCallbackException(const std::exception* ex) {
    if (ex) {
        Logger::LogExceptionAsError(*ex, "db callback exception");
    } else {
        Logger::LogError("db callback exception: unknown exception");
    }
}
} // namespace detail

namespace {

// Any failure inside the worker becomes the exception handed to the callers.
SqliteException CurrentError() {
    // Rethrows the exception being handled to sort it by type, so this may only be called from
    // inside a catch block; elsewhere the bare throw would end the program. Exceptions of other
    // types get the code -1.
    try {
        throw;
    } catch (const SqliteException& ex) {
        return ex;
    } catch (const std::exception& ex) {
        return SqliteException(ex.what(), -1);
    } catch (...) {
        return SqliteException("unknown database error", -1);
    }
}

template <typename P> void RunAll(std::mutex& mu, std::vector<std::shared_ptr<P>>& queue) {
    std::vector<std::shared_ptr<P>> out;
    {
        std::lock_guard<std::mutex> lk(mu);
        if (queue.empty()) return;
        // Swapping empties the shared queue in one short lock, so the worker can add results while
        // callbacks run; those wait for the next call.
        out.swap(queue);
    }
    for (auto& p : out)
        p->RunCallback();
}

} // namespace

DB::DB(std::string dbPath, std::string srcDBPath) : db(std::move(dbPath), std::move(srcDBPath)) {}

DB::~DB() {
    Shutdown();
}

void DB::Start() {
    if (worker.joinable() || shut.load()) return;
    db.Open();
    // Set before the thread starts, because a loop that finds running at 0 leaves at once.
    running.store(1);
    worker = std::thread([this] { StartLoop(); });
}

void DB::Shutdown() {
    // The exchange lets only the first call through, so the destructor can follow an explicit
    // Shutdown. From here on Accepting() is false and new work is refused.
    if (shut.exchange(true)) return;
    {
        // running changes under batchMutex so that the worker cannot test its wait condition, miss
        // the notification and then sleep forever, which would block the join.
        std::lock_guard<std::mutex> lk(batchMutex);
        running.store(0);
    }
    batchCv.notify_all();
    // The connection is closed only once no statement can run on it.
    if (worker.joinable()) worker.join();
    db.Close();
    std::lock_guard<std::mutex> lk(batchMutex);
    batches.clear();
}

void DB::Update() {
    HandleExecResult();
    HandleWriteResult();
    HandleReadResult();
}

void DB::HandleExecResult() {
    if (!Accepting()) return;
    RunAll(execResultMutex, execResultQueue);
}

void DB::HandleWriteResult() {
    if (!Accepting()) return;
    std::vector<WritesDone> out;
    {
        std::lock_guard<std::mutex> lk(writeResultMutex);
        if (writeResultQueue.empty()) return;
        out.swap(writeResultQueue);
    }
    for (auto& done : out) {
        // One error serves all items of the batch; the pointer stays valid because out outlives
        // the callbacks.
        const SqliteException* error = done.error ? &*done.error : nullptr;
        for (auto& it : done.items) {
            if (it.promise) {
                it.promise->RunCallback();
            } else if (it.callback) {
                detail::RunQueryCallback(it.callback, error, !error);
            }
        }
    }
}

void DB::HandleReadResult() {
    if (!Accepting()) return;
    RunAll(readResultMutex, readResultQueue);
    Publish();
}

void DB::Publish() {
    Batch b;
    {
        std::lock_guard<std::mutex> lk(pendingMutex);
        if (pending.Empty()) return;
        b = std::move(pending);
        // Moving a Batch leaves its writeSqlAt number as it was, so a fresh Batch sets it back to
        // 0.
        pending = Batch();
    }
    {
        std::lock_guard<std::mutex> lk(batchMutex);
        batches.push_back(std::move(b));
    }
    batchCv.notify_one();
}

std::shared_ptr<DB::ReadPromise> DB::Read(std::string sql, ReadCallback callback, DbArgs args) {
    auto p = std::make_shared<ReadPromise>(std::move(callback));
    if (!Accepting()) return p;
    std::lock_guard<std::mutex> lk(pendingMutex);
    pending.reads.push_back(ReadItem{std::move(sql), p, std::move(args)});
    return p;
}

std::shared_ptr<DB::WritePromise> DB::Write(std::string sql, WriteCallback callback, DbArgs args) {
    auto p = std::make_shared<WritePromise>(std::move(callback));
    QueueWrite(sql, std::move(args), nullptr, p);
    return p;
}

void DB::QueueWrite(std::string_view sql, DbArgs args, WriteCallback callback,
                    std::shared_ptr<WritePromise> promise) {
    if (!Accepting()) return;
    std::lock_guard<std::mutex> lk(pendingMutex);
    auto& writes = pending.writes;
    // A frame's writes mostly repeat one statement: its text is kept once.
    const bool same = !writes.empty() && writes[pending.writeSqlAt].sql == sql;
    // The comparison uses the write at writeSqlAt, as the last write may hold no text. For the
    // texts A, A, B, A only the second is stored empty, and writeSqlAt goes 0, 0, 2, 3.
    if (!same) pending.writeSqlAt = writes.size();
    writes.push_back(WriteItem{same ? std::string() : std::string(sql), same, std::move(args),
                               std::move(callback), std::move(promise)});
}

std::shared_ptr<DB::ExecPromise> DB::ExecScript(ConstSql sql, ExecCallback callback) {
    auto p = std::make_shared<ExecPromise>(std::move(callback));
    if (!Accepting()) return p;
    std::lock_guard<std::mutex> lk(pendingMutex);
    pending.execs.push_back(ExecItem{sql, p});
    return p;
}

void DB::Read2(std::string sql, ReadCallback callback, DbArgs args) {
    Read(std::move(sql), std::move(callback), std::move(args));
}

void DB::Write2(std::string_view sql, WriteCallback callback, DbArgs args) {
    QueueWrite(sql, std::move(args), std::move(callback), nullptr);
}

void DB::ExecScript2(ConstSql sql, ExecCallback callback) {
    ExecScript(sql, std::move(callback));
}

void DB::StartLoop() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lk(batchMutex);
            batchCv.wait(lk, [this] { return running.load() == 0 || !batches.empty(); });
            // The stop is tested before the queue, so batches still waiting are not started.
            if (running.load() == 0) break;
            batch = std::move(batches.front());
            batches.pop_front();
            // Set under the same lock as the pop; otherwise WaitForWorker could see an empty queue
            // and no busy worker while this batch still has to run.
            busy = true;
            ++batchesTaken;
        }
        try {
            RunBatch(batch);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "db loop batch failed");
        } catch (...) {
            Logger::LogError("db loop batch failed: unknown exception");
        }
        {
            std::lock_guard<std::mutex> lk(batchMutex);
            busy = false;
        }
        idleCv.notify_all();
    }
    {
        std::lock_guard<std::mutex> lk(batchMutex);
        busy = false;
    }
    idleCv.notify_all();
}

void DB::WaitForWorker() {
    Publish();
    std::unique_lock<std::mutex> lk(batchMutex);
    idleCv.wait(lk, [this] { return running.load() == 0 || (batches.empty() && !busy); });
}

void DB::RunBatch(Batch& batch) {
    // This order lets writes use tables the scripts create, and lets reads see the batch's
    // committed writes.
    DoExec(batch.execs);
    DoWrite(batch.writes);
    DoRead(batch.reads);
}

void DB::DoExec(std::vector<ExecItem>& items) {
    if (items.empty()) return;
    for (auto& it : items) {
        // Each script has its own try, so a failure is reported to that script alone and the next
        // ones still run.
        try {
            db.ExecuteScript(it.sql.Text());
            it.promise->Set(true, std::nullopt);
        } catch (...) {
            it.promise->Set(false, CurrentError());
        }
    }
    std::lock_guard<std::mutex> lk(execResultMutex);
    for (auto& it : items)
        execResultQueue.push_back(std::move(it.promise));
}

void DB::DoWrite(std::vector<WriteItem>& items) {
    if (items.empty()) return;
    std::optional<SqliteException> error;
    try {
        db.BeginTransaction();
        const std::string* sql = nullptr;
        for (auto& it : items) {
            // Points at the latest stored text. It is set by the first item, since QueueWrite
            // never marks the first write of a batch as a repeat.
            if (!it.sameSql) sql = &it.sql;
            db.ExecuteNonQuery(*sql, it.args);
        }
        db.Commit();
    } catch (...) {
        // Taken before the rollback, so the callers get the first error even if the rollback
        // throws too.
        error = CurrentError();
        try {
            if (db.Ready()) db.Rollback();
        } catch (...) {
            // A failed BEGIN leaves nothing to roll back.
        }
    }
    // Promises get their outcome before the hand-off, because the items and the error are moved
    // away below and the main thread may run the callbacks at once.
    for (auto& it : items) {
        if (it.promise) it.promise->Set(!error, error);
    }
    // Handed back whole, so the main thread that made the items also frees them.
    std::lock_guard<std::mutex> lk(writeResultMutex);
    writeResultQueue.push_back(WritesDone{std::move(items), std::move(error)});
}

void DB::DoRead(std::vector<ReadItem>& items) {
    if (items.empty()) return;
    for (auto& it : items) {
        try {
            it.promise->Set(db.ExecuteQuery(it.sql, it.args), std::nullopt);
        } catch (...) {
            // A failed read delivers an empty table with its own error, and the remaining reads
            // still run.
            it.promise->Set(DataTable(), CurrentError());
        }
    }
    std::lock_guard<std::mutex> lk(readResultMutex);
    for (auto& it : items)
        readResultQueue.push_back(std::move(it.promise));
}

} // namespace orn
