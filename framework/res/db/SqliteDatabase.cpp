#include "framework/res/db/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "framework/core/log/Logger.h"
#include "platform/engine/app/SyncedFile.h"

namespace orn {

namespace {

namespace fs = std::filesystem;

// Finalizes on every path out of a statement call; Finish() reports the finalize result once.
class Stmt {
public:
    explicit Stmt(sqlite3_stmt* s) : s(s) {}
    ~Stmt() {
        if (s) sqlite3_finalize(s);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s; }
    int Finish() {
        int rc = sqlite3_finalize(s);
        s = nullptr;
        return rc;
    }

private:
    sqlite3_stmt* s;
};

const std::uint8_t kEmptyBlob = 0;

void ThrowNotReady() {
    throw SqliteException("SQLite database is not ready.", -1);
}

// Prepares the first statement of `sql`; refuses any further statement in the text.
sqlite3_stmt* PrepareOne(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        Logger::LogError("Prepare.ErrorCode:{0}", rc);
        throw SqliteException(sqlite3_errmsg(db), rc);
    }
    const char* end = sql.data() + sql.size();
    if (tail && tail < end) {
        sqlite3_stmt* extra = nullptr;
        int rc2 = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &extra, nullptr);
        if (extra) sqlite3_finalize(extra);
        if (rc2 != SQLITE_OK || extra) {
            if (stmt) sqlite3_finalize(stmt);
            throw SqliteException("only one SQL statement is allowed per call", SQLITE_MISUSE);
        }
    }
    return stmt;
}

void Bind(sqlite3_stmt* stmt, const DbArgs& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const DbArg& a = args[i];
        const int idx = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        switch (a.GetKind()) {
        case DbArg::Kind::Int:
            rc = sqlite3_bind_int64(stmt, idx, a.Int());
            break;
        case DbArg::Kind::Double:
            rc = sqlite3_bind_double(stmt, idx, a.Double());
            break;
        case DbArg::Kind::Text:
            rc = sqlite3_bind_text(stmt, idx, a.Text().data(), static_cast<int>(a.Text().size()),
                                   SQLITE_TRANSIENT);
            break;
        case DbArg::Kind::Blob: {
            // A null pointer would bind NULL; an empty blob must stay a zero-byte blob.
            const void* p = a.Blob().empty() ? static_cast<const void*>(&kEmptyBlob) : a.Blob().data();
            rc = sqlite3_bind_blob(stmt, idx, p, static_cast<int>(a.Blob().size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) throw SqliteException("Write Data failed", rc);
    }
}

DbValue ReadColumn(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return DbValue(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return DbValue(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        return DbValue(std::string(p ? p : "", p ? static_cast<std::size_t>(n) : 0));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
        const int n = sqlite3_column_bytes(stmt, i);
        return DbValue(p ? DbBytes(p, p + n) : DbBytes());
    }
    default:
        return DbValue();
    }
}

// Writes `bytes` whole through a synced temporary file renamed over `dst`.
bool WriteWhole(const fs::path& dst, const std::uint8_t* bytes, std::size_t size) {
    std::string error; // the caller's line names the file
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    return eng::ReplaceFileSynced(dst.string(), text, ".part", error);
}

bool ReadInBlocks(const std::string& path, std::vector<std::uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    std::uint8_t buf[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

void RemoveLeftoverJournals(const std::string& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        const fs::path journal = path + suffix;
        if (fs::remove(journal, ec)) Logger::LogWarning("removed leftover db journal:{0}", journal.string());
    }
}

} // namespace

SqliteDatabase::SqliteDatabase(std::string pathDB, std::string sourceDB)
    : pathDB(std::move(pathDB)), sourceDB(std::move(sourceDB)), urlReader(&SqliteDatabase::ReadUrlBlocking) {}

SqliteDatabase::~SqliteDatabase() {
    Close();
}

bool SqliteDatabase::CopySource() {
    std::vector<std::uint8_t> bytes;
    if (sourceDB.find("://") != std::string::npos) {
        std::string err;
        if (!urlReader || !urlReader(sourceDB, bytes, err)) {
            Logger::LogError("read source db failed:{0},{1}", sourceDB, err);
            return false;
        }
    } else {
        std::error_code ec;
        if (!fs::is_regular_file(sourceDB, ec)) {
            Logger::LogError("source db doesn't exist:{0}", sourceDB);
            return false;
        }
        if (!ReadInBlocks(sourceDB, bytes)) {
            Logger::LogError("read source db failed:{0},{1}", sourceDB, "read error");
            return false;
        }
    }
    // A journal left by a killed transaction on the old file would be rolled into the fresh copy.
    RemoveLeftoverJournals(pathDB);
    if (!WriteWhole(pathDB, bytes.data(), bytes.size())) {
        Logger::LogError("copy source db failed:{0}", pathDB);
        return false;
    }
    return true;
}

bool SqliteDatabase::Open() {
    if (handle) return Ready();
    std::error_code ec;
    const fs::path path(pathDB);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    // The user's file is never replaced: it holds the chat history and the metadata cache.
    if (!fs::exists(path, ec) && !CopySource()) return false;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(pathDB.c_str(), &db);
    if (rc != SQLITE_OK) {
        Logger::LogError("open db failed:{0},{1}", pathDB, rc);
        if (db) sqlite3_close(db);
        return false;
    }
    // Another connection's read or write makes a statement wait for it a while instead of failing at once.
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    handle = db;
    ready.store(true, std::memory_order_release);
    return true;
}

void SqliteDatabase::Close() {
    if (!handle) return;
    ready.store(false, std::memory_order_release);
    DropCache(); // an open statement would keep the connection open
    sqlite3_close(handle);
    handle = nullptr;
}

namespace {
constexpr std::size_t kCachedStatements = 16;
} // namespace

SqliteDatabase::Cached SqliteDatabase::Acquire(std::string_view sql) {
    // The most recent last: a batch of one text finds it at once.
    for (auto it = cache.rbegin(); it != cache.rend(); ++it) {
        if (it->sql == sql) {
            Cached c = std::move(*it);
            // Out of the cache while in use: a failure leaves nothing half-kept.
            cache.erase(std::next(it).base());
            return c;
        }
    }
    sqlite3_stmt* stmt = PrepareOne(handle, sql);
    return {stmt ? std::string(sql) : std::string(), stmt};
}

void SqliteDatabase::Keep(Cached c) {
    if (!c.stmt) return;
    sqlite3_reset(c.stmt);
    sqlite3_clear_bindings(c.stmt);
    if (cache.size() >= kCachedStatements) {
        sqlite3_finalize(cache.front().stmt);
        cache.erase(cache.begin());
    }
    cache.push_back(std::move(c));
}

void SqliteDatabase::DropCache() {
    for (auto& c : cache)
        sqlite3_finalize(c.stmt);
    cache.clear();
}

// A statement for one call: returned to the cache on every path out, reset.
class SqliteDatabase::Lease {
public:
    Lease(SqliteDatabase& db, std::string_view sql) : db(db), c(db.Acquire(sql)) {}
    ~Lease() { db.Keep(std::move(c)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    sqlite3_stmt* get() const { return c.stmt; }
    // The reset's result after the last step: the statement's own error, if any.
    int Finish() {
        const int rc = sqlite3_reset(c.stmt);
        db.Keep(std::move(c));
        c.stmt = nullptr;
        return rc;
    }

private:
    SqliteDatabase& db;
    Cached c;
};

void SqliteDatabase::ExecuteNonQuery(std::string_view sql, const DbArgs& args) {
    if (!handle) ThrowNotReady();
    Lease stmt(*this, sql);
    if (!stmt.get()) {
        if (!args.empty()) throw SqliteException("Write Data failed", SQLITE_RANGE);
        return;
    }
    Bind(stmt.get(), args);
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) {
        Logger::LogError("err code: {0}", rc);
        throw SqliteException("Could not execute SQL statement.", rc);
    }
    const int fin = stmt.Finish();
    if (fin != SQLITE_OK) throw SqliteException("Could not finalize SQL statement.", fin);
}

DataTable SqliteDatabase::ExecuteQuery(std::string_view sql, const DbArgs& args) {
    if (!handle) ThrowNotReady();
    Lease stmt(*this, sql);
    if (!stmt.get()) return DataTable();
    Bind(stmt.get(), args);
    int rc = sqlite3_step(stmt.get());
    // The columns after the first step: SQLite re-prepares a kept statement for a changed schema only inside
    // the step, so a count or names read before it can be those of the old table.
    const int n = sqlite3_column_count(stmt.get());
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* name = sqlite3_column_name(stmt.get(), i);
        names.emplace_back(name ? name : "");
    }
    DataTable table(std::move(names));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt.get())) {
        std::vector<DbValue> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            row.push_back(ReadColumn(stmt.get(), i));
        table.AddRow(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        Logger::LogError("err code: {0}", rc);
        throw SqliteException("Could not execute SQL statement.", rc);
    }
    const int fin = stmt.Finish();
    if (fin != SQLITE_OK) throw SqliteException("Could not finalize SQL statement.", fin);
    return table;
}

void SqliteDatabase::ExecuteScript(std::string_view script) {
    if (!handle) ThrowNotReady();
    const char* p = script.data();
    const char* end = script.data() + script.size();
    while (p < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(handle, p, static_cast<int>(end - p), &raw, &tail);
        if (rc != SQLITE_OK) {
            Logger::LogError("Prepare.ErrorCode:{0}", rc);
            throw SqliteException(sqlite3_errmsg(handle), rc);
        }
        Stmt stmt(raw);
        if (!tail || tail <= p) tail = end;
        p = tail;
        if (!stmt.get()) continue; // an empty piece: ";;" or trailing blanks and comments
        const int step = sqlite3_step(stmt.get());
        if (step != SQLITE_DONE) {
            Logger::LogError("err code: {0}", step);
            throw SqliteException("Could not execute SQL statement.", step);
        }
        const int fin = stmt.Finish();
        if (fin != SQLITE_OK) throw SqliteException("Could not finalize SQL statement.", fin);
    }
}

} // namespace orn
