#pragma once
// A thin layer over one SQLite connection.
// - Open and Close run on the main thread while no worker uses the connection; every Execute* runs on the one
//   thread that owns the connection (the database worker).
// - Values are always bound, never spliced into SQL text. A statement call runs exactly one statement: extra
//   statements after the first are refused.
// - The last few statement texts stay prepared, so a batch of one insert prepares it once; Close finalizes
//   them.
// - Failures throw SqliteException; a closed connection fails with code -1 and "SQLite database is not
// ready.".
// - Open copies the source to the database file only when the file is missing, through a temporary file that
// is
//   renamed into place once complete, so an interrupted copy is never taken for a database.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/res/db/DataTable.h"
#include "framework/res/db/DbValue.h"
#include "framework/res/db/SqliteException.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orn {

class SqliteDatabase {
public:
    static constexpr const char* DLL_NAME = "sqlite3";
    static constexpr int SQLITE_OK = 0;
    static constexpr int SQLITE_ROW = 100;
    static constexpr int SQLITE_DONE = 101;
    static constexpr int SQLITE_INTEGER = 1;
    static constexpr int SQLITE_FLOAT = 2;
    static constexpr int SQLITE_TEXT = 3;
    static constexpr int SQLITE_BLOB = 4;
    static constexpr int SQLITE_NULL = 5;
    // How long a statement waits for another connection's lock before it fails with SQLITE_BUSY (5).
    static constexpr int BUSY_TIMEOUT_MS = 5000;

    // Reads a whole "://" source (a package URL). Gives false and an error text on failure.
    using UrlReader =
        std::function<bool(const std::string& url, std::vector<std::uint8_t>& out, std::string& err)>;

    SqliteDatabase(std::string pathDB, std::string sourceDB);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Replaces the reader of "://" sources (default: the engine's blocking web request read).
    void SetUrlReader(UrlReader reader) { urlReader = std::move(reader); }

    bool Open();
    void Close();
    bool Ready() const { return ready.load(std::memory_order_acquire); }
    const std::string& PathDB() const { return pathDB; }
    const std::string& SourceDB() const { return sourceDB; }

    void ExecuteNonQuery(std::string_view sql, const DbArgs& args = {});
    DataTable ExecuteQuery(std::string_view sql, const DbArgs& args = {});
    // Runs every statement of a trusted script in order, walking SQLite's own statement boundaries, so a ";"
    // inside a literal does not split it and empty pieces run nothing.
    void ExecuteScript(std::string_view script);

    void BeginTransaction() { ExecuteNonQuery("BEGIN TRANSACTION"); }
    void Commit() { ExecuteNonQuery("COMMIT"); }
    void Rollback() { ExecuteNonQuery("ROLLBACK"); }

    // Default "://" reader; defined beside the engine web request binding.
    static bool ReadUrlBlocking(const std::string& url, std::vector<std::uint8_t>& out, std::string& err);

private:
    bool CopySource();
    class Lease;
    struct Cached {
        std::string sql;
        sqlite3_stmt* stmt;
    };
    // A prepared statement for sql with its text, taken from the cache or new; a null statement for a text
    // with no statement.
    Cached Acquire(std::string_view sql);
    // Resets a statement and keeps it for its text, finalizing the least recently used beyond the limit.
    void Keep(Cached c);
    void DropCache();
    std::vector<Cached> cache; // least recently used first

    std::string pathDB;
    std::string sourceDB;
    UrlReader urlReader;
    sqlite3* handle = nullptr;
    std::atomic<bool> ready{false};
};

} // namespace orn
