/*
 * These tests run the SQLite wrapper on real files in a temporary directory. For the fixture tests
 * SetUp builds a source database and only names the working path, so the first Open in a test has
 * to produce that file from the source. The tests then send statements and compare the returned
 * tables, or the code and text of the thrown SqliteException. The copy tests look at the file
 * system and at the captured log as well. The last test needs no fixture and checks the builder
 * that makes a database from a schema.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <type_traits>

#include <zip.h>

#include "framework/res/db/DataTable.h"
#include "framework/res/db/DbBuilder.h"
#include "framework/res/db/DbValue.h"
#include "framework/res/db/SqliteDatabase.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/res/LogCapture.h"
#include "tests/support/resdb/FixtureDb.h"

// After SqliteDatabase.h, whose constants share the library's macro names.
#include <sqlite3.h>

namespace {

using orn::DataTable;
using orn::DbArg;
using orn::DbArgs;
using orn::DbBytes;
using orn::DbValue;
using orn::SqliteDatabase;
using orn::SqliteException;

// Checked while compiling, so loosening a constructor breaks the build. The bool line matters
// because bool would otherwise convert silently to the integer types accepted below.
static_assert(!std::is_constructible_v<DbArg, bool>, "a bool argument must not compile");
// Only implicit conversion is ruled out here, which is what passing a string straight to a
// ConstSql parameter would need. An explicit constructor would not trip these two lines.
static_assert(!std::is_convertible_v<std::string, orn::ConstSql>, "a runtime string is not a script");
static_assert(!std::is_convertible_v<const char*, orn::ConstSql>, "a runtime pointer is not a script");
static_assert(std::is_constructible_v<DbArg, std::int16_t> && std::is_constructible_v<DbArg, std::int64_t> &&
              std::is_constructible_v<DbArg, float> && std::is_constructible_v<DbArg, DbBytes>);

class SqliteDatabaseTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so tests may rely on src being a usable
    // file. Nothing creates dbPath or its db directory.
    void SetUp() override {
        std::string err;
        src = orn_test::BuildFixtureDb(dir.Path(), err, "source.db");
        ASSERT_FALSE(src.empty()) << err;
        dbPath = dir.File("db/orn.db");
    }
    orn_test::LogCapture log;
    orn_test::TempDir dir;
    std::string src;
    std::string dbPath;
};

TEST_F(SqliteDatabaseTest, ValuesRoundTripWhole) {
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    // The column v has no declared type, so SQLite stores each value in the kind it was bound
    // with. In a TEXT column -12345 would come back as the text "-12345" and the comparison by
    // kind would mean nothing.
    db.ExecuteNonQuery("CREATE TABLE V(id INTEGER PRIMARY KEY, v)");
    struct Case {
        const char* what;
        DbArg arg;
        DbValue expected;
    };
    // UTF-8 with 21 bytes for 7 characters: four of 3 bytes, a space, and two of 4 bytes. A length
    // counted in characters would cut it.
    const std::string cjk =
        "\xe4\xb8\xad\xe6\x96\x87\xe6\xb5\x8b\xe8\xaf\x95 \xf0\x9f\x98\x80\xf0\x9f\x9a\x97";
    // The values sit where a shortcut would show: 4294967301 cut to 32 bits is 5, 0.1 + 0.2
    // changes if printed with too few digits, and the string holding a NUL needs its explicit
    // length of 3. Empty text and an empty blob must come back as their own kinds, not as NULL.
    const Case cases[] = {
        {"2^32+5", std::int64_t{4294967301LL}, DbValue(std::int64_t{4294967301LL})},
        {"-1", -1, DbValue(std::int64_t{-1})},
        {"int64 min", std::numeric_limits<std::int64_t>::min(),
         DbValue(std::numeric_limits<std::int64_t>::min())},
        {"int64 max", std::numeric_limits<std::int64_t>::max(),
         DbValue(std::numeric_limits<std::int64_t>::max())},
        {"int16", std::int16_t{-12345}, DbValue(std::int64_t{-12345})},
        {"double", 0.1 + 0.2, DbValue(0.1 + 0.2)},
        {"float", 1.5f, DbValue(1.5)},
        {"tiny double", 4.9e-324, DbValue(4.9e-324)},
        {"cjk and emoji", cjk, DbValue(cjk)},
        {"text with nul", std::string("a\0b", 3), DbValue(std::string("a\0b", 3))},
        {"empty text", "", DbValue(std::string())},
        {"empty blob", DbBytes{}, DbValue(DbBytes{})},
        {"blob", DbBytes{0, 1, 255, 0}, DbValue(DbBytes{0, 1, 255, 0})},
    };
    std::int64_t id = 0;
    for (const auto& c : cases) {
        ++id;
        db.ExecuteNonQuery("INSERT INTO V(id, v) VALUES(?, ?)", {id, c.arg});
        DataTable t = db.ExecuteQuery("SELECT v FROM V WHERE id = ?", {id});
        ASSERT_EQ(t.RowCount(), 1u) << c.what;
        EXPECT_EQ(t[0]["v"], c.expected) << c.what;
    }
    // A statement whose own text holds non-ASCII is prepared whole, not cut at a character count.
    db.ExecuteNonQuery("INSERT INTO V(id, v) VALUES(100, '" + cjk + "')");
    EXPECT_EQ(*db.ExecuteQuery("SELECT v FROM V WHERE id = 100")[0].GetText("v"), cjk);

    // A missing column read through [] gives a null value, just as a stored NULL does. Find tells
    // a missing column by nullptr and GetInt by an empty optional.
    db.ExecuteNonQuery("INSERT INTO V(id, v) VALUES(101, NULL)");
    DataTable t = db.ExecuteQuery("SELECT v, id FROM V WHERE id = 101");
    EXPECT_TRUE(t[0]["v"].IsNull());
    EXPECT_EQ(t[0].GetInt("id"), 101);
    EXPECT_EQ(t[0].Find("missing"), nullptr);
    EXPECT_TRUE(t[0]["missing"].IsNull());
    EXPECT_FALSE(t[0].GetInt("missing").has_value());
    // Columns follow the SELECT list, v before id, not the order in the table.
    EXPECT_EQ(t.Columns(), (std::vector<std::string>{"v", "id"}));
}

// The text "12" does not read as an integer, and the integer 12 does not read as text or blob. The
// one conversion expected here is widening an integer to a double.
TEST_F(SqliteDatabaseTest, TypedAccessorsDoNotConvertBetweenKinds) {
    DbValue text(std::string("12"));
    DbValue num(std::int64_t{12});
    EXPECT_FALSE(text.AsInt().has_value());
    EXPECT_EQ(text.AsText()->size(), 2u);
    EXPECT_EQ(num.AsDouble(), 12.0);
    EXPECT_EQ(num.AsText(), nullptr);
    EXPECT_EQ(num.AsBlob(), nullptr);
}

TEST_F(SqliteDatabaseTest, ScriptsRunOnlyTheirStatements) {
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    // Semicolons inside a quoted value or a comment must not split a statement, and empty
    // statements between semicolons are passed over. Just the two INSERTs add rows.
    db.ExecuteScript("CREATE TABLE S(x TEXT);; ;\n"
                     "INSERT INTO S VALUES('a;b');\n"
                     "-- a comment; with a semicolon\n"
                     "INSERT INTO S VALUES('c');;");
    DataTable t = db.ExecuteQuery("SELECT x FROM S ORDER BY x");
    ASSERT_EQ(t.RowCount(), 2u);
    EXPECT_EQ(*t[0].GetText("x"), "a;b");
    EXPECT_EQ(*t[1].GetText("x"), "c");

    // The statements before a failing one stay done; the failure carries SQLite's code.
    try {
        db.ExecuteScript(
            "INSERT INTO S VALUES('d'); INSERT INTO Missing VALUES(1); INSERT INTO S VALUES('e');");
        FAIL() << "expected a failure";
    } catch (const SqliteException& ex) {
        EXPECT_NE(ex.errcode, 0);
    }
    // The rows are a;b, c and d. The script stopped at the missing table, so e was not inserted.
    EXPECT_EQ(db.ExecuteQuery("SELECT x FROM S").RowCount(), 3u);
    EXPECT_TRUE(log.Has("Prepare.ErrorCode:1"));
}

TEST_F(SqliteDatabaseTest, StatementFailuresCarryTheirCodes) {
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    db.ExecuteNonQuery("CREATE TABLE U(k TEXT PRIMARY KEY)");
    db.ExecuteNonQuery("INSERT INTO U VALUES(?)", {"x"});
    struct Case {
        const char* what;
        std::string sql;
        DbArgs args;
        std::string message;
        int code;
    };
    // The codes are SQLite's own: 19 constraint, 1 error, 25 parameter index out of range, 21
    // misuse, 100 a row is ready. The first and last cases depend on the row x inserted above: it
    // makes the key a duplicate and gives the SELECT a row to return.
    const Case cases[] = {
        {"constraint", "INSERT INTO U VALUES(?)", {"x"}, "Could not execute SQL statement.", 19},
        {"syntax", "INSERT INTO", {}, "incomplete input", 1},
        {"too many args", "INSERT INTO U VALUES(?)", {"y", "z"}, "Write Data failed", 25},
        {"two statements", "INSERT INTO U VALUES('p'); DELETE FROM U", {}, "only one SQL statement", 21},
        {"a query with rows as a write", "SELECT * FROM U", {}, "Could not execute SQL statement.", 100},
    };
    for (const auto& c : cases) {
        try {
            db.ExecuteNonQuery(c.sql, c.args);
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const SqliteException& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos)
                << c.what << ": " << ex.what();
            EXPECT_EQ(ex.errcode, c.code) << c.what;
        }
    }
    // Nothing of the refused two-statement text ran.
    EXPECT_EQ(db.ExecuteQuery("SELECT k FROM U").RowCount(), 1u);
    EXPECT_TRUE(log.Has("err code: 19"));
}

// Statement texts stay prepared between calls: a failure, a schema change and the cache's limit must not
// change what a text does, and Close must leave no statement open (the leak check would see the connection).
TEST_F(SqliteDatabaseTest, KeptStatementsBehaveAsFreshOnes) {
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    db.ExecuteNonQuery("CREATE TABLE U(k TEXT PRIMARY KEY)");
    // The same text is used throughout, so each call can meet the statement kept from the one
    // before.
    const std::string insert = "INSERT INTO U VALUES(?)";
    db.ExecuteNonQuery(insert, {"a"});
    EXPECT_THROW(db.ExecuteNonQuery(insert, {"a"}), SqliteException);
    // Succeeds only if the failed insert before it left the kept statement ready to run again with
    // a new value.
    db.ExecuteNonQuery(insert, {"b"});
    db.ExecuteNonQuery(insert); // a parameter left unbound is NULL, not the last call's value
    // SQLite allows NULL in a primary key that is not INTEGER, so the unbound insert is accepted
    // and can be counted.
    EXPECT_EQ(db.ExecuteQuery("SELECT k FROM U WHERE k IS NULL").RowCount(), 1u);
    // The kept text follows the new schema: its check applies.
    db.ExecuteScript("DROP TABLE U; CREATE TABLE U(k INTEGER CHECK (k > 5));");
    // The new check is k > 5, so 7 passes and 3 below fails with the constraint code 19.
    db.ExecuteNonQuery(insert, {std::int64_t{7}});
    try {
        db.ExecuteNonQuery(insert, {std::int64_t{3}});
        ADD_FAILURE() << "the new table's check did not apply";
    } catch (const SqliteException& ex) {
        EXPECT_EQ(ex.errcode, 19);
    }
    // Forty different texts, from "SELECT ? + 0" to "SELECT ? + 39", pass between two uses of the
    // insert. It must work afterwards whether or not its statement is still kept.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(db.ExecuteQuery("SELECT ? + " + std::to_string(i), {std::int64_t{1}}).RowCount(), 1u);
    }
    db.ExecuteNonQuery(insert, {std::int64_t{8}});
    // The rows are 7 and 8, since 3 was refused. Reopening must find the same two, because the
    // file at dbPath is kept and not copied again from the source.
    EXPECT_EQ(db.ExecuteQuery("SELECT k FROM U").RowCount(), 2u);
    db.Close();
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(db.ExecuteQuery("SELECT k FROM U").RowCount(), 2u);
}

// A table's columns and rows as text, e.g. "a,b|1,2|".
std::string Shape(const DataTable& t) {
    std::string out;
    for (const std::string& c : t.Columns())
        out += (out.empty() ? "" : ",") + c;
    out += "|";
    for (const auto& row : t.Rows()) {
        for (std::size_t i = 0; i < row.Count(); ++i) {
            const auto v = row.At(i).AsInt();
            out += (i ? "," : "") + (v ? std::to_string(*v) : std::string("?"));
        }
        out += "|";
    }
    return out;
}

TEST_F(SqliteDatabaseTest, AKeptSelectAnswersWithTheSchemaItRanOn) {
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    db.ExecuteScript("CREATE TABLE T(a, b); INSERT INTO T VALUES(1, 2); CREATE VIEW W AS SELECT a, b FROM T;");
    struct Case {
        const char* change;
        const char* query; // kept from before the change
        const char* shape;
    };
    // The cases run in order on one database, each building on the schema left by the last. T
    // starts as one row, a = 1 and b = 2. The view has to be redefined without a before a is
    // dropped, because SQLite refuses to drop a column that a view uses. The filter ? > 0 holds
    // for both bound values, 5 and 2, while b = ? + 1 looks for 6 and then 3 and so matches
    // nothing.
    const Case cases[] = {
        {"ALTER TABLE T ADD COLUMN c DEFAULT 3", "SELECT * FROM T WHERE ? > 0", "a,b,c|1,2,3|"},
        {"DROP VIEW W; CREATE VIEW W AS SELECT c AS x, b AS y, 9 AS z FROM T", "SELECT * FROM W WHERE ? > 0",
         "x,y,z|3,2,9|"},
        {"ALTER TABLE T DROP COLUMN a", "SELECT * FROM T WHERE ? > 0", "b,c|2,3|"},
        {"ALTER TABLE T ADD COLUMN d", "SELECT * FROM T WHERE b = ? + 1", "b,c,d|"}, // no row to step to
        {"ALTER TABLE T RENAME COLUMN b TO bb", "SELECT * FROM T WHERE ? > 0", "bb,c,d|2,3,?|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        db.ExecuteQuery(c.query, {std::int64_t{5}}); // prepared and kept under the old schema
        db.ExecuteScript(c.change);
        const std::string kept = Shape(db.ExecuteQuery(c.query, {std::int64_t{2}}));
        EXPECT_EQ(kept, c.shape);
        // A second connection to the same file has no statement from before the change, so its
        // answer is what the kept one must equal.
        SqliteDatabase fresh(dbPath, src);
        ASSERT_TRUE(fresh.Open());
        EXPECT_EQ(Shape(fresh.ExecuteQuery(c.query, {std::int64_t{2}})), kept);
    }
}

TEST_F(SqliteDatabaseTest, ClosedConnectionRefusesEveryStatement) {
    SqliteDatabase db(dbPath, src);
    ASSERT_FALSE(db.Ready());
    // Used both before the first Open and after Close, since the two states must refuse alike. The
    // code -1 cannot be mistaken for a SQLite result code, as those are not negative.
    auto expectNotReady = [](auto&& fn) {
        try {
            fn();
            ADD_FAILURE() << "no failure";
        } catch (const SqliteException& ex) {
            EXPECT_STREQ(ex.what(), "SQLite database is not ready.");
            EXPECT_EQ(ex.errcode, -1);
        }
    };
    expectNotReady([&] { db.ExecuteNonQuery("SELECT 1"); });
    expectNotReady([&] { db.ExecuteQuery("SELECT 1"); });
    expectNotReady([&] { db.ExecuteScript("SELECT 1;"); });
    ASSERT_TRUE(db.Open());
    db.Close();
    EXPECT_FALSE(db.Ready());
    expectNotReady([&] { db.BeginTransaction(); });
}

TEST_F(SqliteDatabaseTest, MissingFileIsCopiedFromThePlainSource) {
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    EXPECT_TRUE(db.Ready());
    EXPECT_TRUE(std::filesystem::exists(dbPath));
    // SQLite can create an empty database by itself, so the file existing is not enough. Finding
    // METADATA shows the source's content arrived.
    EXPECT_EQ(db.ExecuteQuery("SELECT name FROM sqlite_master WHERE name = 'METADATA'").RowCount(), 1u);
}

TEST_F(SqliteDatabaseTest, PresentFileIsKeptWhateverTheSourceAge) {
    for (const bool sourceNewer : {true, false}) {
        SCOPED_TRACE(sourceNewer ? "source newer" : "source older");
        // Each round starts without the file, so the first Open copies it afresh and the marker
        // row from the previous round is gone.
        std::filesystem::remove(dbPath);
        {
            SqliteDatabase db(dbPath, src);
            ASSERT_TRUE(db.Open());
            // This row exists only in the working file. If the second Open copied the source
            // again, it would be lost.
            db.ExecuteNonQuery("INSERT INTO METADATA(name, hash) VALUES('kept', 'h')");
        }
        // Read after the inner scope has destroyed the first connection, then the source is set a
        // full hour to either side, so coarse file times cannot blur which is newer.
        const auto fileTime = std::filesystem::last_write_time(dbPath);
        std::filesystem::last_write_time(src, sourceNewer ? fileTime + std::chrono::hours(1)
                                                          : fileTime - std::chrono::hours(1));
        SqliteDatabase db(dbPath, src);
        ASSERT_TRUE(db.Open());
        EXPECT_EQ(db.ExecuteQuery("SELECT * FROM METADATA WHERE name = ?", {"kept"}).RowCount(), 1u);
    }
}

TEST_F(SqliteDatabaseTest, MissingSourceLeavesTheDatabaseClosed) {
    SqliteDatabase db(dbPath, dir.File("nowhere.db"));
    EXPECT_FALSE(db.Open());
    EXPECT_FALSE(db.Ready());
    EXPECT_TRUE(log.Has("source db doesn't exist:" + dir.File("nowhere.db")));
    // A file left behind here would count as present at the next Open and keep the real source
    // from being copied.
    EXPECT_FALSE(std::filesystem::exists(dbPath));
}

TEST_F(SqliteDatabaseTest, UrlSourceIsReadWholeThroughTheReader) {
    std::ifstream in(src, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::string url = "jar:file://" + dir.File("pkg.apk") + "!/assets/orn.db";
    std::string asked;
    SqliteDatabase db(dbPath, url);
    // The reader fills out and returns true, or sets the error text and returns false. It holds
    // asked and bytes by reference, so both are declared before db.
    db.SetUrlReader([&](const std::string& u, std::vector<std::uint8_t>& out, std::string&) {
        asked = u;
        out = bytes;
        return true;
    });
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(asked, url);
    EXPECT_EQ(db.ExecuteQuery("SELECT * FROM METADATA").Columns().size(), 4u);

    // Needs a different target path: dbPath now exists, and a present file is kept instead of
    // being fetched.
    SqliteDatabase failing(dir.File("other/orn.db"), url);
    failing.SetUrlReader([](const std::string&, std::vector<std::uint8_t>&, std::string& err) {
        err = "entry not found";
        return false;
    });
    EXPECT_FALSE(failing.Open());
    EXPECT_TRUE(log.Has("read source db failed:" + url + ",entry not found"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("other/orn.db")));
}

TEST_F(SqliteDatabaseTest, PackageEntryIsCopiedThroughTheEngineWebRequest) {
    // The installed package: a ZIP holding the database as "assets/orn.db".
    const std::string pkg = dir.File("base.apk");
    std::ifstream in(src, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int zerr = 0;
    zip_t* z = zip_open(pkg.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    ASSERT_NE(z, nullptr);
    // The final 0 leaves the buffer in the caller's hands. libzip reads it when zip_close writes
    // the archive, so bytes must live until then.
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(z, "assets/orn.db", s, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);

    // No reader is set here, so the URL is read by the wrapper's default route, unlike in the test
    // above.
    SqliteDatabase db(dbPath, "jar:file://" + pkg + "!/assets/orn.db");
    ASSERT_TRUE(db.Open());
    EXPECT_EQ(db.ExecuteQuery("SELECT * FROM METADATA").Columns().size(), 4u);

    const std::string missing = "jar:file://" + pkg + "!/assets/none.db";
    SqliteDatabase other(dir.File("other/orn.db"), missing);
    EXPECT_FALSE(other.Open());
    // Matches up to the comma only, since the error text after it comes from the engine.
    EXPECT_TRUE(log.Has("read source db failed:" + missing + ","));
    EXPECT_FALSE(std::filesystem::exists(dir.File("other/orn.db")));
}

TEST_F(SqliteDatabaseTest, InterruptedCopyIsNeverTakenAsComplete) {
    // A crash half way through a copy leaves only the temporary file; the next start copies again in full.
    std::filesystem::create_directories(std::filesystem::path(dbPath).parent_path());
    // Just the first 15 bytes of a database header, so Open would fail the column check below if
    // it took this file as the finished copy.
    std::ofstream(dbPath + ".part", std::ios::binary) << "SQLite format 3";
    {
        SqliteDatabase db(dbPath, src);
        ASSERT_TRUE(db.Open());
        EXPECT_EQ(db.ExecuteQuery("SELECT * FROM METADATA").Columns().size(), 4u);
    }
    EXPECT_FALSE(std::filesystem::exists(dbPath + ".part"));

    // A copy that cannot be written completely leaves no database file at all.
    const std::string blocked = dir.File("blocked/orn.db");
    std::filesystem::create_directories(blocked + ".part"); // the temporary path cannot be opened as a file
    SqliteDatabase db(blocked, src);
    EXPECT_FALSE(db.Open());
    EXPECT_FALSE(std::filesystem::exists(blocked));
    EXPECT_TRUE(log.Has("copy source db failed:" + blocked));
}

// Runs one statement on a raw connection, failing the test on an error.
void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
}

// Leaves beside `path` (then missing) the rollback journal of a transaction killed half way on an older user
// file that had grown past the package copy.
void LeaveStaleJournal(const std::string& path, const std::string& source) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // In this mode the journal is a separate "-journal" file that exists while a writing
    // transaction is open, which the steps below depend on.
    Exec(db, "PRAGMA journal_mode=DELETE");
    Exec(db, "CREATE TABLE CHAT(id INTEGER PRIMARY KEY, body TEXT)");
    // Adds 2000 rows of 400 characters each, about 800 KB, so the file spans many pages.
    Exec(db,
         "INSERT INTO CHAT(body) SELECT hex(randomblob(200)) FROM "
         "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT i FROM n)");
    Exec(db, "PRAGMA cache_size=2"); // the transaction below spills pages into the file: its journal is hot
    Exec(db, "BEGIN");
    Exec(db, "CREATE TABLE LATER(x)");
    // Rewrites each row at a new length of 420 characters, touching far more pages than the cache
    // of 2 can hold.
    Exec(db, "UPDATE CHAT SET body = hex(randomblob(210))");
    std::string journal;
    // The journal has to be read while the transaction is open, because ROLLBACK deletes it. The
    // saved bytes are written back once the database file is gone.
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    {
        std::ifstream in(path + "-journal", std::ios::binary);
        journal.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Exec(db, "ROLLBACK");
    sqlite3_close(db);
    std::filesystem::remove(path);
    std::ofstream(path + "-journal", std::ios::binary) << journal;
    // Plain filler text: the test needs these two files to be there, not to be valid.
    std::ofstream(path + "-wal", std::ios::binary) << "stale wal";
    std::ofstream(path + "-shm", std::ios::binary) << "stale shm";
}

TEST_F(SqliteDatabaseTest, CopyIntoAMissingFileRemovesItsLeftoverJournals) {
    // SQLite plays a leftover journal back into the database beside it, which would put pages of
    // the old file into the fresh copy. The journals therefore have to go before the copy is
    // opened.
    LeaveStaleJournal(dbPath, src);
    SqliteDatabase db(dbPath, src);
    ASSERT_TRUE(db.Open());
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(std::filesystem::exists(dbPath + suffix)) << suffix;
    DataTable check = db.ExecuteQuery("PRAGMA integrity_check");
    ASSERT_EQ(check.RowCount(), 1u);
    const std::string* verdict = check.Rows()[0].At(0).AsText();
    ASSERT_NE(verdict, nullptr);
    EXPECT_EQ(*verdict, "ok");
    EXPECT_EQ(db.ExecuteQuery("SELECT name FROM sqlite_master WHERE name = 'CHAT'").RowCount(), 0u);
    EXPECT_EQ(db.ExecuteQuery("SELECT * FROM METADATA").Columns().size(), 4u);
    EXPECT_TRUE(log.Has("removed leftover db journal:" + dbPath + "-journal"));
}

TEST(DbBuilderTest, BuildsFromTheSchemaAndLeavesNothingOnFailure) {
    orn_test::TempDir dir;
    std::string err;
    const std::string out = dir.File("pkg/orn.db");
    ASSERT_TRUE(orn::BuildDatabaseFromFile(orn_test::SchemaPath(), out, err)) << err;
    {
        // The file is already in place, so the columns checked below come from the builder.
        SqliteDatabase db(out, "");
        ASSERT_TRUE(db.Open());
        DataTable t = db.ExecuteQuery("SELECT * FROM METADATA");
        EXPECT_EQ(t.Columns(), (std::vector<std::string>{"name", "hash", "ts", "data"}));
    }
    const std::string bad = dir.File("bad.db");
    // The first statement is valid and the second is not, so the build fails after it has begun.
    // Neither the target nor its ".build" file may remain.
    EXPECT_FALSE(orn::BuildDatabase("CREATE TABLE A(x); CREATE TABLE;", bad, err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_FALSE(std::filesystem::exists(bad + ".build"));
}

} // namespace
