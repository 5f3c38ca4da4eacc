/*
 * Checks the preference store from both ends: through the static Prefs calls on a running
 * TestHost, and through Prefs objects loaded and saved directly on a file. The usual path is to
 * set values or plant a file, restart the host, and compare what is read back, which files exist
 * and how many warnings were logged. Tests that plant a file shut the host down first, since a
 * shutdown saves the store over whatever is there. Two globals collect side effects, the file
 * operations and the warnings of a direct load, and a test has to reset them around its use.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "platform/engine/app/Paths.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/testing/TestHost.h"
#include <sys/syscall.h>
#include <unistd.h>

// The test binary's own fsync and rename, forwarding to the kernel, so a test can see which files a save
// syncs and in which order it renames them.
namespace {
// Null means no recording. The pointer refers to a vector owned by the test, so it must be cleared
// before that vector goes away.
std::vector<std::string>* g_fileOps = nullptr;

// Resolves a descriptor to the file behind it, with symlinks already followed. readlink writes no
// terminating zero, so the string is built from the returned length; a failure gives "?" and no
// exception.
std::string FdPath(int fd) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}
} // namespace

// Calling the library's fsync by name from here would call this function again, so it goes through
// syscall, which still returns -1 and sets errno on failure. The replacement holds for the whole
// test binary, not just for the test that records.
extern "C" int fsync(int fd) {
    if (g_fileOps) g_fileOps->push_back("sync " + FdPath(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

// Forwards through renameat for the same reason: another symbol, so no recursion. With AT_FDCWD,
// relative paths resolve just as rename would resolve them.
extern "C" int rename(const char* from, const char* to) {
    if (g_fileOps) g_fileOps->push_back(std::string("rename ") + from + " -> " + to);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

using eng::Prefs;

// Used while a host is running. Tests that have shut the host down build the path from th.root()
// instead.
std::string PrefsFile() { return eng::Paths::persistentDataPath() + "/prefs.json"; }

// A missing file reads as an empty string, so a test that cares about the difference has to check
// that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the content and closes the file on return, so a host started afterwards sees all of it.
// The folder must exist already: a failed open is silent.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(PrefsTest, NewHostReadsWhatTheLastSaved)
{
    eng::TestHost th;
    Prefs::SetInt("level", 7);
    Prefs::SetFloat("volume", 0.25f);
    Prefs::SetString("name", "Tänk \"one\"");
    Prefs::SetInt("gone", 1);
    Prefs::DeleteKey("gone");
    Prefs::SetInt("level", -8); // replaces, keeps its place
    Prefs::Save();
    // Compares exact bytes, so it also fixes the format: insertion order, no spaces, a type tag
    // beside each value. "level" is still first after its second set, and "gone" leaves no trace.
    EXPECT_EQ(ReadAll(PrefsFile()),
              R"({"level":{"t":"i","v":-8},"volume":{"t":"f","v":0.25},"name":{"t":"s","v":"Tänk \"one\""}})");
    Prefs::SetInt("unsaved", 3); // saved at shutdown
    th.Restart();
    EXPECT_EQ(Prefs::GetInt("level"), -8);
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(Prefs::GetString("name"), "Tänk \"one\"");
    EXPECT_EQ(Prefs::GetInt("unsaved"), 3);
    EXPECT_FALSE(Prefs::HasKey("gone"));
    EXPECT_EQ(th.CountLines(eng::LogKind::Warning), 0);
}

TEST(PrefsTest, TypingAndDefaults)
{
    eng::TestHost th;
    Prefs::SetInt("i", std::numeric_limits<std::int32_t>::min());
    Prefs::SetFloat("f", 1.5f);
    Prefs::SetString("s", "x");
    // A row holds what the three getters must return for one key, given the defaults -1, -1.0f and
    // "def". One column at most differs from its default, the one matching the stored type.
    struct Case {
        const char* key;
        std::int32_t i;
        float f;
        const char* s;
    };
    // A get of the wrong type, or of a missing key, gives the default.
    const Case cases[] = {
        {"i", std::numeric_limits<std::int32_t>::min(), -1.0f, "def"},
        {"f", -1, 1.5f, "def"},
        {"s", -1, -1.0f, "x"},
        {"missing", -1, -1.0f, "def"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Prefs::GetInt(c.key, -1), c.i) << c.key;
        EXPECT_EQ(Prefs::GetFloat(c.key, -1.0f), c.f) << c.key;
        EXPECT_EQ(Prefs::GetString(c.key, "def"), c.s) << c.key;
    }
    // A set may change the type of an existing key; the old number is then out of reach and the
    // getter falls back to 5.
    Prefs::SetString("i", "now a string");
    EXPECT_EQ(Prefs::GetInt("i", 5), 5);
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("f"));
    Prefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    // The ends of the float range come back as themselves.
    const float edges[] = {-std::numeric_limits<float>::infinity(), FLT_MAX, -FLT_MAX,
                           std::numeric_limits<float>::denorm_min(), -FLT_MIN};
    for (std::size_t k = 0; k < std::size(edges); ++k)
        Prefs::SetFloat("edge" + std::to_string(k), edges[k]);
    th.Restart();
    // NaN is unequal to itself, so EXPECT_EQ could never pass here.
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan")));
    // The default of 1.0f is not among the edges, so a value that was lost cannot pass for one
    // that was kept.
    for (std::size_t k = 0; k < std::size(edges); ++k)
        EXPECT_EQ(Prefs::GetFloat("edge" + std::to_string(k), 1.0f), edges[k]) << edges[k];
    EXPECT_EQ(th.CountLines(eng::LogKind::Warning), 0);
}

TEST(PrefsTest, DeletingAKeyLeavesItsNeighboursTheirOwnEntries) {
    eng::TestHost th;
    for (const char* key : {"a", "b", "c", "d"})
        Prefs::SetString(key, std::string("value of ") + key);
    struct Case {
        const char* deleted;
        std::vector<const char*> left;
    };
    // The deletions add up over the rows: b, then a, then d, so a middle, a first and a last entry
    // go in turn. The values contain their own key, which exposes a lookup that lands on a
    // neighbour after entries have moved.
    const Case cases[] = {{"b", {"a", "c", "d"}}, {"a", {"c", "d"}}, {"d", {"c"}}, {"missing", {"c"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        Prefs::DeleteKey(c.deleted);
        EXPECT_FALSE(Prefs::HasKey(c.deleted));
        EXPECT_EQ(th.host().prefs().entries().size(), c.left.size());
        for (const char* key : c.left)
            EXPECT_EQ(Prefs::GetString(key), std::string("value of ") + key) << key;
    }
    Prefs::SetInt("b", 2); // a deleted key comes back at the end
    th.Restart();
    EXPECT_EQ(Prefs::GetString("c"), "value of c");
    EXPECT_EQ(Prefs::GetInt("b"), 2);
    EXPECT_EQ(th.host().prefs().entries().back().key, "b");
}

TEST(PrefsTest, BadFilesLoseOnlyWhatCannotBeRead) {
    const std::string ok = R"("ok":{"t":"i","v":2})";
    // A value of 1,100,000 bytes. As in the large rows below, its size is what matters, not its
    // content.
    const std::string bigCar = "\"car\":{\"t\":\"s\",\"v\":\"" + std::string(1100 * 1000, '7') + "\"}";
    struct Case {
        const char* name;
        std::string text;
        int keys; // entries read; "ok" is one of them when there are any
        bool warning;
    };
    // The entry "ok" sits before or after the damage, which shows that reading goes on past a bad
    // entry: in "unknown type skipped" a, c and ok survive b, hence 3. The numeric rows lie just
    // outside the range, as 2147483648 is one above the largest 32-bit int. The garbage row passes
    // its length explicitly because its first byte is zero and would end a C string.
    const Case cases[] = {
        {"truncated", "{" + ok + R"(,"b":{"t":"s","v":"x)", 1, true},
        {"not an object", "[1,2,3]", 0, true},
        {"garbage", std::string("\x00\xff\x13", 3), 0, true},
        {"empty file", "", 0, true},
        {"trailing garbage", "{" + ok + "} ]", 1, true},
        {"entry not an object", R"({"a":5,)" + ok + "}", 1, true},
        {"entry an array", R"({"a":[{"t":"i","v":1}],)" + ok + "}", 1, true},
        {"field an object", R"({"a":{"t":"i","v":{"v":1}},)" + ok + "}", 1, true},
        {"int out of range", R"({"a":{"t":"i","v":2147483648},)" + ok + "}", 1, true},
        {"int far out of range", R"({"a":{"t":"i","v":18446744073709551615},)" + ok + "}", 1, true},
        {"int below range", R"({"a":{"t":"i","v":-2147483649},)" + ok + "}", 1, true},
        {"int far below range", R"({"a":{"t":"i","v":-3000000000},)" + ok + "}", 1, true},
        {"float past the float range", R"({"a":{"t":"f","v":3.5e38},)" + ok + "}", 1, true},
        {"int as float", "{" + ok + R"(,"a":{"t":"i","v":1.5}})", 1, true},
        {"string typed number", R"({"a":{"t":"s","v":3},)" + ok + "}", 1, true},
        {"missing value", R"({"a":{"t":"i"},)" + ok + "}", 1, true},
        {"missing type", R"({"a":{"v":1},)" + ok + "}", 1, true},
        {"bad hex key", R"({"\u0000zz":{"t":"i","k":"zz","v":1},)" + ok + "}", 1, true},
        {"odd hex value", R"({"a":{"t":"s","x":"fff"},)" + ok + "}", 1, true},
        {"unknown type skipped",
         R"({"a":{"t":"i","v":1},"b":{"t":"blob","v":"?"},"c":{"t":"f","v":2},)" + ok + "}", 3, true},
        {"empty object", "{}", 0, false},
        {"one value too large",
         "{\"a\":{\"t\":\"s\",\"v\":\"" + std::string(eng::PREFS_MAX_FILE_BYTES, 'x') + "\"}}", 0, true},
        // An older writer had no limit: one account's oversized car id costs that entry only.
        {"file over the store's limit", "{" + ok + "," + bigCar + R"(,"lang":{"t":"s","v":"de"}})", 2, true},
        {"file over the read cap",
         "{" + ok + R"(,"a":{"t":"s","v":")" + std::string(eng::PREFS_MAX_READ_BYTES, 'x') + "\"}}", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TestHost th;
        // The order matters: the shutdown writes prefs.json, so planting the file before it would
        // lose the planted text.
        th.Shutdown();
        WriteAll(th.root() + "/persistent/prefs.json", c.text);
        th.Restart();
        const auto& entries = th.host().prefs().entries();
        EXPECT_EQ(static_cast<int>(entries.size()), c.keys);
        if (c.keys > 0) EXPECT_EQ(Prefs::GetInt("ok"), 2);
        EXPECT_EQ(th.CountLines(eng::LogKind::Warning) > 0, c.warning);
    }
}

TEST(PrefsTest, KeysAndStringsRoundTripByteForByte) {
    using namespace std::string_literals;
    // Keys that differ only in bytes that are not UTF-8 stay apart; a plain key that looks like an escaped
    // one stays itself.
    const std::string texts[] = {
        "u\xfe"s,
        "u\xff"s,
        "\xff"s,
        "\0ff"s,
        "\0"s,
        "\xc3"s,
        "a\xc0\xaf"s,
        "\xe0\x80\x80"s,
        "\xe0\x9f\xbf"s,
        "\xf0\x80\x80\x80"s,
        "\xf0\x8f\xbf\xbf"s,
        "\xed\xa0\x80"s,
        "\xf4\x90\x80\x80"s,
        "tank\0id"s,
        "\xf0\x9f\x98\x80"s,
        "plain",
        "",
    };
    eng::TestHost th;
    int n = 0;
    for (const std::string& t : texts) {
        // n goes up inside this call, so the next line stores the raised number: the first text
        // gives the key "k0" and the int 1. Starting at 1 matters, because a lost key reads as 0
        // and must not match.
        Prefs::SetString("k" + std::to_string(n++), t); // as a value
        Prefs::SetInt(t, n);                            // as a key
    }
    th.Restart();
    n = 0;
    for (const std::string& t : texts) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Prefs::GetString("k" + std::to_string(n++)), t);
        EXPECT_EQ(Prefs::GetInt(t), n);
    }
    // One entry as a value and one as a key per text. Two keys folded into one would make the
    // total smaller.
    EXPECT_EQ(th.host().prefs().entries().size(), 2 * std::size(texts));
    EXPECT_EQ(th.CountLines(eng::LogKind::Warning), 0);
}

TEST(PrefsTest, WritesOverALimitAreRefusedAndTheRestKept) {
    eng::TestHost th;
    Prefs::SetString("LAST_SELECT_CAR_ID", "7");
    Prefs::SetInt("lang", 3);
    struct Case {
        const char* name;
        std::string key;
        std::size_t valueBytes;
        bool stored;
    };
    // The rows run against one store in order. Both refused writes to LAST_SELECT_CAR_ID must
    // leave the "7" set above, and the refused key must stay absent, which the fallback "none"
    // shows.
    const Case cases[] = {
        {"value at the limit", "a", eng::PREFS_MAX_VALUE_BYTES, true},
        {"value over the limit", "LAST_SELECT_CAR_ID", eng::PREFS_MAX_VALUE_BYTES + 1, false},
        {"oversized car id", "LAST_SELECT_CAR_ID", 1100 * 1000, false},
        {"key at the limit", std::string(eng::PREFS_MAX_KEY_BYTES, 'k'), 1, true},
        {"key over the limit", std::string(eng::PREFS_MAX_KEY_BYTES + 1, 'k'), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int warnings = th.CountLines(eng::LogKind::Warning);
        const std::string before = Prefs::GetString(c.key, "none");
        Prefs::SetString(c.key, std::string(c.valueBytes, 'v'));
        EXPECT_EQ(Prefs::GetString(c.key, "none").size(), c.stored ? c.valueBytes : before.size());
        EXPECT_EQ(th.CountLines(eng::LogKind::Warning) > warnings, !c.stored);
    }
    EXPECT_EQ(Prefs::GetString("LAST_SELECT_CAR_ID"), "7");

    // Setting one key again and again costs its size once, however often.
    const int warnings = th.CountLines(eng::LogKind::Warning);
    // The letters wrap after 26 rounds, so the last one written is 'a' + 13, an n. Charging the
    // store for replaced values would use up its limit along the way and bring warnings.
    for (int k = 0; k < 40; ++k)
        Prefs::SetString("car_skin", std::string(eng::PREFS_MAX_VALUE_BYTES, static_cast<char>('a' + k % 26)));
    EXPECT_EQ(Prefs::GetString("car_skin"), std::string(eng::PREFS_MAX_VALUE_BYTES, 'a' + 39 % 26));
    EXPECT_EQ(th.CountLines(eng::LogKind::Warning), warnings);
    // Gives the room back before the store is filled up below.
    Prefs::DeleteKey("car_skin");

    // The store as a whole: sets past its limit are refused, one that makes it smaller is not, and
    // whatever it holds is read back whole.
    int filled = 0;
    // The bound of 100 ends the loop if no limit ever applies; the assertion after it then reports
    // that.
    while (filled < 100) {
        const int warnings = th.CountLines(eng::LogKind::Warning);
        // Bytes that are not UTF-8 are written as hex, two characters per byte, so a limit that
        // counted raw bytes would let the file grow well past it.
        Prefs::SetString("fill" + std::to_string(filled), std::string(eng::PREFS_MAX_VALUE_BYTES, '\xff'));
        if (th.CountLines(eng::LogKind::Warning) > warnings) break;
        ++filled;
    }
    ASSERT_LT(filled, 100);
    EXPECT_FALSE(Prefs::HasKey("fill" + std::to_string(filled)));
    // A full store must still accept a write that shrinks it, or there would be no way back under
    // the limit by setting values.
    Prefs::SetString("fill0", "short");
    EXPECT_EQ(Prefs::GetString("fill0"), "short");
    // Drops the warnings provoked so far, so the count at the end covers the restart alone.
    th.ClearLines();
    th.Restart();
    EXPECT_EQ(Prefs::GetString("LAST_SELECT_CAR_ID"), "7");
    EXPECT_EQ(Prefs::GetInt("lang"), 3);
    EXPECT_EQ(Prefs::GetString("fill0"), "short");
    // The last value that was accepted. This needs at least two fills, as fill0 has just been
    // replaced.
    EXPECT_EQ(Prefs::GetString("fill" + std::to_string(filled - 1)),
              std::string(eng::PREFS_MAX_VALUE_BYTES, '\xff'));
    EXPECT_EQ(th.CountLines(eng::LogKind::Warning), 0);
}

TEST(PrefsTest, SaveWritesATemporaryFileThenRenames)
{
    eng::TestHost th;
    Prefs::SetInt("a", 1);
    std::vector<std::string> ops;
    g_fileOps = &ops;
    Prefs::Save();
    // Stops recording before the restart below, whose saves would otherwise land in the list, and
    // before ops is destroyed ahead of the host.
    g_fileOps = nullptr;
    const std::string path = PrefsFile();
    // The bytes are on disk before the new name, and the new name before the save returns.
    const std::string real = std::filesystem::canonical(std::filesystem::path(path).parent_path()).string();
    // The sync entries carry the resolved path from /proc while the rename entry carries the path
    // as passed, hence the two spellings. Syncing the folder last is what makes the new name
    // itself durable.
    EXPECT_EQ(ops, (std::vector<std::string>{"sync " + real + "/prefs.json.tmp",
                                             "rename " + path + ".tmp -> " + path, "sync " + real}));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A stale temporary from a crash is overwritten, never read.
    WriteAll(path + ".tmp", "junk");
    th.Restart();
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    // When the rename cannot happen (a directory in the way) the old file stays and an error is logged.
    Prefs::SetInt("a", 2);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // A file cannot be renamed over a directory, and with something inside, the directory cannot
    // be removed by a plain delete either.
    std::filesystem::create_directory(path + "/blocker");
    Prefs::Save();
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "prefs save failed"));
    // Clears the way again for the save at shutdown.
    std::filesystem::remove_all(path);
}

// Load takes a plain function for its warnings, with no room for a context, so the texts are
// collected in a global. Tests clear it before each load they check.
std::vector<std::string> g_warnings;
void Warn(std::string_view text) { g_warnings.emplace_back(text); }

// Every file of the store's folder, by name.
std::map<std::string, std::string> StoreFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    // Does not descend into subfolders. A leftover temporary file would show up here too.
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path().string());
    return files;
}

// Overwrites one byte at a time with 0xff, which never occurs in valid UTF-8, over a whole file
// with six members. Members not touched by the damage must load unchanged, and the damaged bytes
// must survive in a copy once the store saves over the original.
TEST(PrefsTest, ADamagedByteCostsOnlyItsEntryAndNeverTheOnlyCopy) {
    struct Member {
        std::string text; // as the writer puts it; the comma before it is its own
        std::string key;
        Prefs::Type type;
        std::int32_t i;
        float f;
        std::string s;
    };
    const Member members[] = {
        {R"("lang":{"t":"i","v":3})", "lang", Prefs::Type::Int, 3, 0, {}},
        {R"("volume":{"t":"f","v":0.5})", "volume", Prefs::Type::Float, 0, 0.5f, {}},
        {R"("name":{"t":"s","v":"T\u00e4nk \"one\", two"})", "name", Prefs::Type::String, 0, 0,
         "T\xc3\xa4nk \"one\", two"},
        {R"("\u0000ff":{"k":"ff","t":"i","v":-8})", "\xff", Prefs::Type::Int, -8, 0, {}},
        {R"("blob":{"t":"s","x":"00ff"})", "blob", Prefs::Type::String, 0, 0, std::string("\0\xff", 2)},
        {R"("last":{"t":"f","v":"-Infinity"})", "last", Prefs::Type::Float, 0,
         -std::numeric_limits<float>::infinity(), {}},
    };
    std::string text = "{";
    std::vector<std::pair<std::size_t, std::size_t>> spans; // [from, to) of each member, its comma included
    for (const Member& m : members) {
        // A member's span starts at the comma before it, and the first one's at the opening brace.
        // The first member is 22 bytes long, so its span is [0, 23) and the second, with its
        // comma, takes [23, 50).
        const std::size_t from = text.size() > 1 ? text.size() : 0;
        if (text.size() > 1) text += ",";
        text += m.text;
        spans.emplace_back(from, text.size());
    }
    // The closing brace belongs to no span, so damage there must not cost any entry.
    text += "}";

    // The store alone, without a host: a load, a save, and the next load.
    eng::TestHost th;
    const std::string dir = th.root() + "/damage";
    const std::string file = dir + "/prefs.json";
    for (std::size_t at = 0; at < text.size(); ++at) {
        SCOPED_TRACE("byte " + std::to_string(at));
        // Starts from an empty folder, so the copy is always number 1 and the file count below is
        // exact.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::string damaged = text;
        damaged[at] = '\xff';
        WriteAll(file, damaged);
        g_warnings.clear();
        Prefs store(file);
        store.Load(&Warn);
        for (std::size_t k = 0; k < std::size(members); ++k) {
            const Member& m = members[k];
            const Prefs::Entry* e = store.FindEntry(m.key);
            if (at >= spans[k].first && at < spans[k].second) continue; // its own damage: it may go
            ASSERT_NE(e, nullptr) << m.key;
            // Fields that a type does not use are compared as well: they must stay at zero or
            // empty.
            EXPECT_EQ(e->type, m.type) << m.key;
            EXPECT_EQ(e->i, m.i) << m.key;
            EXPECT_EQ(e->f, m.f) << m.key;
            EXPECT_EQ(e->s, m.s) << m.key;
        }
        ASSERT_EQ(g_warnings.size(), 1u);
        // The comma after the number keeps byte 1 from matching a message about byte 12.
        EXPECT_NE(g_warnings[0].find("at byte " + std::to_string(at) + ","), std::string::npos) << g_warnings[0];
        EXPECT_NE(g_warnings[0].find(file + ".damaged-1"), std::string::npos) << g_warnings[0];

        // The save replaces the file; the damaged bytes stay beside it, once.
        store.Set("after", Prefs::Type::Int, 1, 0, {});
        ASSERT_TRUE(store.SaveToFile());
        g_warnings.clear();
        Prefs next(file);
        next.Load(&Warn);
        EXPECT_EQ(next.entries().size(), store.entries().size());
        EXPECT_TRUE(g_warnings.empty());
        // A store that was read whole must not make another copy when it saves; the file count
        // below would show a third file.
        ASSERT_TRUE(next.SaveToFile());
        auto files = StoreFiles(dir);
        EXPECT_EQ(files.size(), 2u);
        EXPECT_EQ(files["prefs.json.damaged-1"], damaged);
    }
    EXPECT_EQ(th.CountLines(eng::LogKind::Error), 0);
}

TEST(PrefsTest, AFileNotReadWholeIsKeptBeforeTheSave) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"unknown type", R"({"ok":{"t":"i","v":2},"b":{"t":"blob","v":"?"}})"},
        {"cut short", R"({"ok":{"t":"i","v":2},"b":{"t":"s","v":"x)"},
        {"not an object", "[1,2]"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TestHost th;
        th.Shutdown();
        const std::string dir = th.root() + "/persistent";
        WriteAll(dir + "/prefs.json", c.text);
        // A kept copy from an earlier start is left alone; the next free number is taken.
        WriteAll(dir + "/prefs.json.damaged-1", "older");
        th.Restart();
        // Number 1 is taken, so the copy goes to number 2. Reusing the first free-looking name
        // without a check would overwrite the older bytes.
        EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, dir + "/prefs.json.damaged-2"));
        th.Restart(); // the file the first start saved is read whole: no further copy
        // The folder is read after the last save, so nothing changes it during the comparison.
        th.Shutdown();
        auto files = StoreFiles(dir);
        EXPECT_EQ(files["prefs.json.damaged-1"], "older");
        EXPECT_EQ(files["prefs.json.damaged-2"], c.text);
        EXPECT_EQ(files.count("prefs.json.damaged-3"), 0u);
        EXPECT_NE(files["prefs.json"], c.text);
    }
}

TEST(PrefsTest, KeysAreNeverPaths)
{
    eng::TestHost th;
    Prefs::SetString("../../escape", "v");
    Prefs::SetString("/etc/passwd", "w");
    Prefs::Save();
    th.Restart();
    EXPECT_EQ(Prefs::GetString("../../escape"), "v");
    EXPECT_EQ(Prefs::GetString("/etc/passwd"), "w");
    int files = 0;
    // Counts through the subfolders as well: a key used as a path would leave a file or folder of
    // its own.
    for (auto& e : std::filesystem::recursive_directory_iterator(th.root()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1); // prefs.json alone (the test device id is configured)
}

} // namespace
