/*
 * Checks how FileStatusMgr merges index texts from the cache, the package and the update server
 * into one status per name, and how ResLoader writes and reads the cache index on disk. Cases feed
 * short texts through LoadFromCache, LoadFromStream and LoadFromServer, in that order where
 * precedence counts, then look at the resulting storage, checksum, length and compressed flag. No
 * download is run.
 */
#include <gtest/gtest.h>

#include "framework/res/files/FileStatus.h"
#include "framework/res/files/ResLoader.h"
#include "tests/framework/res/LogCapture.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace {

using orn::FileStatus;
using orn::FileStatusMgr;

// One merge: up to three index texts, a name to look up and the status expected for it. A default
// FileStatus means that the name must be absent.
struct MergeCase {
    const char* what;
    const char* cache;
    const char* stream;
    const char* server;
    const char* name;
    FileStatus want; // name "" = absent
};

TEST(FileStatusMgr, MergesTheThreeIndexesInOrder) {
    const MergeCase cases[] = {
        {"cache line marked compressed reads as not compressed",
         "a:K|3|true",
         "",
         "",
         "a",
         {"a", "cache", "K", 3, false}},
        {"blanks-only checksum is valid and empty",
         "a:   |3|false",
         "",
         "",
         "a",
         {"a", "cache", "", 3, false}},
        {"two colons are skipped", "a:b:K|3|false", "", "", "a", {}},
        {"empty name is skipped", " :K|3|false", "", "", "", {}},
        {"no colon is skipped", "aK|3|false\n\n", "", "", "aK|3|false", {}},
        {"' TRUE ' is true", "", "a:K|3| TRUE ", "", "a", {"a", "stream", "", 3, true}},
        {"'1' is false", "", "a:K|3|1", "", "a", {"a", "stream", "", 3, false}},
        {"'yes' is false", "", "a:K|3|yes", "", "a", {"a", "stream", "", 3, false}},
        {"cache and package agree: stays cache, not compressed",
         "a:A|3|false",
         "a:A|9|true",
         "",
         "a",
         {"a", "cache", "A", 3, false}},
        {"cache A, package B, server B: stream",
         "a:A|3|false",
         "a:B|4|false",
         "a:B|5|false",
         "a",
         {"a", "stream", "A", 4, false}},
        {"cache A, package B, server A: cache",
         "a:A|3|false",
         "a:B|4|true",
         "a:A|5|false",
         "a",
         {"a", "cache", "A", 4, false}},
        {"cache A, server D, no package line: server",
         "a:A|3|false",
         "",
         "a:D|6|true",
         "a",
         {"a", "server", "A", 6, true}},
        {"package only: stream without checksum", "", "a:P|7|false", "", "a", {"a", "stream", "", 7, false}},
        {"server only: server without checksum", "", "", "a:S|8|true", "a", {"a", "server", "", 8, true}},
        {"carriage returns are trimmed", "a:K|3|false\r\n", "", "", "a", {"a", "cache", "K", 3, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orn_test::LogCapture log;
        FileStatusMgr m;
        // Each later index can move the file. With cache A, package B, server B, the package copy
        // is the one that matches the server, so the result is stream with length 4; with server A
        // the cached copy matches and stays in use. The checksum reported is the cached copy's A
        // in both.
        m.LoadFromCache(c.cache);
        m.LoadFromStream(c.stream);
        m.LoadFromServer(c.server);
        EXPECT_EQ(m.GetFileStatus(c.name), c.want);
        EXPECT_EQ(m.IsFileExists(c.name), !c.want.name.empty());
        EXPECT_FALSE(log.Has("bad index line:")) << "rule-breaking lines are skipped silently";
    }
}

TEST(FileStatusMgr, CacheFileTakesTheSourceChecksum) {
    orn_test::LogCapture log;
    FileStatusMgr m;
    m.LoadFromCache("srv:A|3|false\n");
    m.LoadFromStream("pkg:P|7|true\n");
    m.LoadFromServer("srv:D|6|false\npkg:Q|7|true\n");
    ASSERT_TRUE(m.FileInServer("srv"));
    ASSERT_TRUE(m.FileInServer("pkg")) << "package copy differs from the server's";
    // Caching replaces the checksum with that of the copy's source: srv goes from A to the
    // server's D, and pkg takes the server's Q rather than the package's P.
    m.CacheFile("srv");
    m.CacheFile("pkg");
    EXPECT_EQ(m.GetFileStatus("srv"), (FileStatus{"srv", "cache", "D", 6, false}));
    EXPECT_EQ(m.GetFileStatus("pkg"), (FileStatus{"pkg", "cache", "Q", 7, true}));

    FileStatusMgr only;
    only.LoadFromStream("p:P|7|false\n");
    only.CacheFile("p");
    EXPECT_EQ(only.GetFileStatus("p"), (FileStatus{"p", "cache", "P", 7, false}));
    // p is already in the cache, so there is no source to copy from; the call is logged with the
    // name and its present storage.
    only.CacheFile("p");
    EXPECT_TRUE(log.Has("illeagal source storage to save:p,cache"));
    only.CacheFile("missing");
    EXPECT_FALSE(only.IsFileExists("missing"));
}

TEST(FileStatusMgr, SecondServerMergeWarnsOncePerNameAndChangesNothing) {
    orn_test::LogCapture log;
    FileStatusMgr m;
    m.LoadFromCache("a:A|1|false\nb:B|2|false\n");
    // Against the cache lines, a agrees, b differs and c is new, so the repeated merge meets one
    // name of each kind and must warn three times in all.
    const std::string server = "a:A|1|false\nb:X|5|true\nc:C|3|false\n";
    m.LoadFromServer(server);
    const auto before =
        std::vector<FileStatus>{m.GetFileStatus("a"), m.GetFileStatus("b"), m.GetFileStatus("c")};
    EXPECT_EQ(log.Count("duplicate key:"), 0u);
    m.LoadFromServer(server);
    EXPECT_EQ(log.Count("duplicate key:"), 3u);
    EXPECT_EQ(log.Count("duplicate key:b"), 1u);
    EXPECT_EQ(before,
              (std::vector<FileStatus>{m.GetFileStatus("a"), m.GetFileStatus("b"), m.GetFileStatus("c")}));

    m.LoadFromStream("p:1|1|false\np:2|1|false\n");
    EXPECT_EQ(m.StreamChecksum("p"), "2") << "the later package line wins";
}

TEST(FileStatusMgr, MissingNamesGiveEmptyValues) {
    FileStatusMgr m;
    EXPECT_EQ(m.FileStorage("x"), "");
    EXPECT_EQ(m.FileLength("x"), 0);
    EXPECT_FALSE(m.FileCompressed("x"));
    EXPECT_EQ(m.FileChecksum("x"), "");
    EXPECT_FALSE(m.FileInCache("x"));
    EXPECT_FALSE(m.FileInStream("x"));
    EXPECT_FALSE(m.FileInServer("x"));
    EXPECT_EQ(m.GetFileStatus("x"), FileStatus{});
}

TEST(FileStatusMgr, EmptyIndexTextsMergeToNothing) {
    FileStatusMgr m;
    // A default string_view has a null data pointer, unlike the empty literal on the next line, so
    // both forms of empty text are covered.
    m.LoadFromStream(std::string_view{});
    m.LoadFromCache("");
    EXPECT_EQ(m.GetFileStatus("x"), FileStatus{});
}

TEST(FileStatusMgr, BadLinesAreSkippedAloneWithTheirLineNumber) {
    struct Case {
        const char* what;
        std::string line;
        bool cache;
    };
    // The flag selects the loader for the text: true for LoadFromCache, false for LoadFromServer.
    // The explicit length 13 in the last case keeps the bytes after the NUL, where a plain C
    // string would end.
    const Case cases[] = {
        {"no length", "bad:K", true},
        {"non-decimal length", "bad:K|12x|false", false},
        {"length out of int32", "bad:K|99999999999|false", false},
        {"package line without flag", "bad:K|3", false},
        {"parent name", "..:K|3|false", false},
        {"name with a slash", "a/b:K|3|false", true},
        {"dot name", ".:K|3|false", false},
        {"name with NUL", std::string("n\0x:K|3|false", 13), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orn_test::LogCapture log;
        FileStatusMgr m;
        // The bad line sits between two good ones, so the warning must carry number 2, counted
        // from 1, and parsing must go on to the line after it.
        const std::string text = "first:F|1|false\n" + c.line + "\nlast:L|2|false\n";
        if (c.cache) {
            m.LoadFromCache(text);
        } else {
            m.LoadFromServer(text);
        }
        EXPECT_TRUE(log.Has("bad index line: 2"));
        EXPECT_TRUE(m.IsFileExists("first"));
        EXPECT_TRUE(m.IsFileExists("last"));
        EXPECT_FALSE(m.IsFileExists("bad"));
        // Counting whole listings also catches a bad line stored under another name, such as "..",
        // which the lookup of "bad" would miss.
        EXPECT_EQ(m.CacheFiles().size() + m.ServerFiles().size(), 2u);
    }
}

TEST(FileStatusMgr, ListingsFollowFirstInsertionOrder) {
    FileStatusMgr m;
    m.LoadFromCache("z:1|1|false\na:2|1|false\n");
    m.LoadFromStream("m:3|1|false\nz:9|1|false\n");
    std::vector<std::string> names;
    for (const auto& f : m.StreamFiles())
        names.push_back(f.name);
    // z was inserted first, by the cache index, and keeps that place when the package line moves
    // it to stream; a exists only in the cache and is not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"z", "m"}));
}

TEST(ResLoaderIndex, WritesExactLinesAndSkipsWithoutFolderOrName) {
    orn_test::LogCapture log;
    orn::DownloadMgr dl;
    orn::ResLoader loader(dl);
    loader.MutableFsMgr().LoadFromCache("a:A|3|true\n");
    loader.MutableFsMgr().LoadFromStream("b:B|4|true\nc:C|5|false\n");
    loader.MutableFsMgr().CacheFile("b");

    // Each pair leaves one of the two settings empty: first the folder, then the file name.
    const std::pair<std::string, std::string> empties[] = {{"", "index.txt"}, {log.Host().root(), ""}};
    for (const auto& [folder, file] : empties) {
        loader.CacheFolder = folder;
        loader.ConfIdxFile = file;
        loader.SaveLocalIndexFile();
    }
    EXPECT_EQ(log.Count("cache folder or config file is null, skip to save local index file"), 2u);
    EXPECT_FALSE(orn_test::Exists(log.Host().root() + "/index.txt"));

    loader.CacheFolder = log.Host().root() + "/new/cache";
    loader.ConfIdxFile = "index.txt";
    loader.SaveLocalIndexFile();
    // a came from a cache index, where the flag is dropped, so it is written false; b took its
    // true from the package line and keeps it. c was never cached and has no line.
    EXPECT_EQ(orn_test::ReadFile(loader.CacheFolder + "/index.txt"), "a:A|3|false\nb:B|4|true\n");
    EXPECT_TRUE(log.Has("save index file to local cache"));

    orn::ResLoader again(dl);
    again.CacheFolder = loader.CacheFolder;
    again.ConfIdxFile = "index.txt";
    again.LoadCacheIndex();
    // Reading the saved line back drops b's flag, since a cache line counts as not compressed.
    EXPECT_EQ(again.FsMgr().GetFileStatus("b"), (FileStatus{"b", "cache", "B", 4, false}));
    EXPECT_TRUE(log.Has("load cached index finished"));
    again.ConfIdxFile = "none.txt";
    again.LoadCacheIndex();
    EXPECT_TRUE(log.Has("cache index file do not exists"));
}

} // namespace
