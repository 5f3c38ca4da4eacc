#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include "platform/engine/app/Paths.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::Prefs;

std::string PrefsFile() { return eng::Paths::persistentDataPath() + "/prefs.json"; }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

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
    Prefs::SetString("i", "now a string");
    EXPECT_EQ(Prefs::GetInt("i", 5), 5);
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("f"));
    Prefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    Prefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
    th.Restart();
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan")));
    EXPECT_EQ(Prefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
}

TEST(PrefsTest, BadFilesGiveEmptyPrefsAndAWarning)
{
    struct Case {
        const char* name;
        std::string text;
        int keys;      // entries read
        bool warning;
    };
    const Case cases[] = {
        {"truncated", R"({"a":{"t":"i","v":1},"b":{"t":"s","v":"x)", 0, true},
        {"not an object", "[1,2,3]", 0, true},
        {"garbage", std::string("\x00\xff\x13", 3), 0, true},
        {"entry not an object", R"({"a":5})", 0, true},
        {"int out of range", R"({"a":{"t":"i","v":2147483648}})", 0, true},
        {"int as float", R"({"a":{"t":"i","v":1.5}})", 0, true},
        {"string typed number", R"({"a":{"t":"s","v":3}})", 0, true},
        {"missing value", R"({"a":{"t":"i"}})", 0, true},
        {"unknown type skipped", R"({"a":{"t":"i","v":1},"b":{"t":"blob","v":"?"},"c":{"t":"f","v":2}})", 2, true},
        {"empty object", "{}", 0, false},
        {"too large", "{\"a\":{\"t\":\"s\",\"v\":\"" + std::string(eng::PREFS_MAX_FILE_BYTES, 'x') + "\"}}", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TestHost th;
        th.Shutdown();
        WriteAll(th.root() + "/persistent/prefs.json", c.text);
        th.Restart();
        const auto& entries = th.host().prefs().entries();
        EXPECT_EQ(static_cast<int>(entries.size()), c.keys);
        EXPECT_EQ(th.CountLines(eng::LogKind::Warning) > 0, c.warning);
    }
}

TEST(PrefsTest, SaveWritesATemporaryFileThenRenames)
{
    eng::TestHost th;
    Prefs::SetInt("a", 1);
    Prefs::Save();
    const std::string path = PrefsFile();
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
    std::filesystem::create_directory(path + "/blocker");
    Prefs::Save();
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "prefs save failed"));
    std::filesystem::remove_all(path);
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
    for (auto& e : std::filesystem::recursive_directory_iterator(th.root()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1); // prefs.json alone (the test device id is configured)
}

} // namespace
