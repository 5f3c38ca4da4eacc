/*
 * Drives ResLoader against a package zip, a cache folder and a test HTTP server: preparing the
 * indexes, loading by storage, downloading, refreshing and saving the cache index. LoaderFixture's
 * Build writes the files, Config gives the settings, and Ready chains both with Start and Prepare.
 * Results come back through callbacks, often collected in Loaded; cache and package requests
 * answer before the call returns, while server requests need frames stepped by env.Until. Build
 * must run before Prepare, because that is when the indexes are read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/res/files/ResLoader.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

using orn::ResLoader;
using orn::ResLoaderConfig;
using orn::ResLoadStatus;
using orn_test::PackageEntry;

// Breaks a compressed stream so that inflating it fails. Every seventh byte from a third of the
// way in is altered, stopping before the last four bytes, which hold zlib's checksum: for 300
// bytes that is 100, 107 and so on to 289. The header stays intact, so the damage is met only
// after inflating has begun.
std::string Damaged(const std::string& bytes) {
    std::string z = skarn::test::ZlibCompress(bytes);
    for (std::size_t i = z.size() / 3; i < z.size() - 4; i += 7)
        z[i] = static_cast<char>(z[i] ^ 0x5a);
    return z;
}

// What a callback delivered last, with a count of calls so that a missing or repeated answer is
// noticed.
struct Loaded {
    int calls = 0;
    std::string name;
    ResLoadStatus st;
};

// The callback holds l by reference, so l must outlive the request, even one that is answered
// frames later.
orn::ResLoadCallback Into(Loaded& l) {
    return [&l](const std::string& name, const ResLoadStatus& st) {
        ++l.calls;
        l.name = name;
        l.st = st;
    };
}

struct LoaderFixture : ::testing::Test {
    orn_test::ResEnv env;
    ResLoader loader{env.dl};
    std::string cacheDir;
    const std::string plain = std::string(3000, 'p');
    const std::string packed = std::string(200000, 'q') + "end";
    const std::string srv = "server bytes";

    LoaderFixture() : cacheDir(env.Host().root() + "/rescache") {}

    // A package with an index, a cache index naming "cached.bin", and a server index naming "srv.bin".
    void Build(bool withServer = true) {
        orn_test::IndexWriter pkgIndex;
        // gone.bin is indexed but gets no zip entry below, which gives ST_RES_NOT_EXIST on load.
        pkgIndex.Add("plain.bin", plain).Add("packed.bin", packed, true).Add("gone.bin", "x", true);
        pkgIndex.Add("broken.bin", packed, true).Add("short.bin", packed, true);
        // A second line for short.bin replaces the first and claims 100 bytes, though its entry
        // inflates to 200003. The checksum is right, so the length alone must make the load fail.
        pkgIndex.AddLine("short.bin:" + orn_test::Md5Of(packed) + "|100|true");
        std::vector<PackageEntry> entries{
            {"index.txt", pkgIndex.Text()},     {"plain.bin", plain},
            {"packed.bin", packed, true, true}, {"broken.bin", "", true, false, Damaged(packed)},
            {"short.bin", packed, true},
        };
        ASSERT_TRUE(orn_test::WritePackageZip(orn_test::ResEnv::Package(), entries));
        orn_test::WriteFile(cacheDir + "/cached.bin", "cached copy");
        orn_test::WriteFile(cacheDir + "/index.txt", "cached.bin:C|11|false\n");
        if (withServer) {
            env.files.SetFile("index.txt", orn_test::IndexWriter().Add("srv.bin", srv).Text());
            env.files.SetFile("srv.bin", srv);
        }
    }
    ResLoaderConfig Config(bool ota = false, bool cacheStream = false) {
        ResLoaderConfig c;
        c.cache_folder = cacheDir;
        c.enable_ota = ota;
        c.ota_res_server_url = ota ? env.files.OtaBase() : "";
        c.cache_stream_res = cacheStream;
        return c;
    }
    // Brings the loader to ST_READY. With the update server off, Prepare finishes before it
    // returns; with it on, frames are stepped until the status leaves ST_PREPARE, by success or by
    // error, and IsReady then decides. An ASSERT here ends only this helper, not the calling test.
    void Ready(bool ota = false, bool cacheStream = false) {
        Build();
        loader.Start();
        auto c = Config(ota, cacheStream);
        loader.Prepare(&c);
        if (ota) ASSERT_TRUE(env.Until([&] { return loader.Status() != orn::ST_PREPARE; }));
        ASSERT_TRUE(loader.IsReady());
    }
};

TEST_F(LoaderFixture, RefusesBadNamesAndAnswersBeforeItIsReady) {
    Build();
    loader.Start();
    Loaded early;
    loader.LoadRes("plain.bin", Into(early));
    EXPECT_EQ(early.st.status, ResLoadStatus::ST_RESLOADER_NOT_READY);
    // Start alone leaves the loader in ST_NOT_START; the answer carries that state beside the
    // general refusal.
    EXPECT_EQ(early.st.resloaderStatus, orn::ST_NOT_START);
    loader.LoadRes("plain.bin", nullptr); // nothing happens

    auto c = Config();
    loader.Prepare(&c);
    // The length given for the NUL name keeps all three characters; without it the string would
    // end at n and be a well-formed name.
    for (const std::string& name : {std::string(), std::string("../x"), std::string("a/b"), std::string("."),
                                    std::string("n\0x", 3), std::string(256, 'a')}) {
        Loaded l;
        loader.LoadRes(name, Into(l));
        EXPECT_EQ(l.calls, 1) << name;
        EXPECT_EQ(l.st.status, ResLoadStatus::ST_ILLEAGAL_NAME) << name;
    }
    EXPECT_EQ(loader.GetResPath("nope"), "");
}

TEST_F(LoaderFixture, LoadResByStorage) {
    Ready();
    const std::string pkgUrl = "jar:file://" + orn_test::ResEnv::Package() + "!/assets/res/";
    struct Case {
        const char* name;
        int status;
        std::string path;
        const char* storageAfter;
    };
    // Only packed.bin changes storage: its package entry is compressed, so it is inflated into the
    // cache folder, while plain.bin is handed out as a URL into the zip. The three failing package
    // files keep storage stream.
    const Case cases[] = {
        {"cached.bin", 0, cacheDir + "/cached.bin", "cache"},
        {"plain.bin", 0, pkgUrl + "plain.bin", "stream"},
        {"packed.bin", 0, cacheDir + "/packed.bin", "cache"},
        {"unknown.bin", ResLoadStatus::ST_UNKNOWN_RES, "", ""},
        {"gone.bin", ResLoadStatus::ST_RES_NOT_EXIST, "", "stream"},
        {"broken.bin", ResLoadStatus::ST_UNCOMPRESS_ERROR, "", "stream"},
        {"short.bin", ResLoadStatus::ST_UNCOMPRESS_ERROR, "", "stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        loader.LoadRes(c.name, Into(l));
        EXPECT_EQ(l.calls, 1) << "answered before LoadRes returns";
        EXPECT_EQ(l.st.status, c.status);
        EXPECT_EQ(l.st.res_path, c.path);
        EXPECT_EQ(loader.FsMgr().FileStorage(c.name), c.storageAfter);
        EXPECT_TRUE(orn_test::PartialFiles(cacheDir).empty());
        EXPECT_FALSE(orn_test::Exists(loader.GetTempUrl(c.name))) << "no temporary file remains";
        if (c.status != 0) EXPECT_FALSE(orn_test::Exists(cacheDir + "/" + c.name));
    }
    EXPECT_EQ(orn_test::ReadFile(cacheDir + "/cached.bin"), "cached copy");
    EXPECT_EQ(orn_test::ReadFile(cacheDir + "/packed.bin"), packed);
    // The index is written by the frame's update (once for every file cached since), not per file.
    EXPECT_EQ(orn_test::ReadFile(cacheDir + "/index.txt"), "cached.bin:C|11|false\n");
    EXPECT_EQ(env.log.Count("save index file to local cache"), 0u);
    loader.Update();
    // The first update writes the pending change; the second finds nothing new, so the count stays
    // at one.
    loader.Update();
    EXPECT_EQ(env.log.Count("save index file to local cache"), 1u);
    EXPECT_EQ(orn_test::ReadFile(cacheDir + "/index.txt"),
              "cached.bin:C|11|false\npacked.bin:" + orn_test::Md5Of(packed) + "|" +
                  std::to_string(packed.size()) + "|true\n");
}

TEST_F(LoaderFixture, IndexWritesAreSpacedWhileDownloadsRunAndImmediateOnceNoneIs) {
    Build();
    orn_test::IndexWriter served;
    for (const char* name : {"srv.bin", "a.bin", "b.bin", "slow.bin"}) {
        served.Add(name, std::string(name) + " bytes");
        env.files.SetFile(name, std::string(name) + " bytes");
    }
    env.files.SetFile("index.txt", served.Text());
    // slow.bin stalls until ReleaseStalled, so one download is running throughout the checks on
    // spacing.
    env.files.Fail("/ota/slow.bin", skarn::test::FileRoutes::Failure::Stall);
    loader.Start();
    auto c = Config(true);
    loader.Prepare(&c);
    ASSERT_TRUE(env.Until([&] { return loader.Status() != orn::ST_PREPARE; }));
    ASSERT_TRUE(loader.IsReady());
    env.perFrame.push_back([&] { loader.Update(); }); // as the resource manager does
    // Waiting on loopback transfers must not move the frame clock much.
    env.Host().SetFrameDelta(1e-6);
    auto fetch = [&](const char* name) {
        Loaded l;
        loader.LoadRes(name, Into(l));
        EXPECT_TRUE(env.Until([&] { return l.calls == 1; })) << name;
        EXPECT_EQ(l.st.status, 0) << name;
    };
    // The leading newline ties the match to the start of a line. It works because cached.bin is
    // the first line, so the names asked for here never are.
    auto indexHas = [&](const char* name) {
        return orn_test::ReadFile(cacheDir + "/index.txt").find(std::string("\n") + name + ":") !=
               std::string::npos;
    };
    auto writes = [&] { return env.log.Count("save index file to local cache"); };

    Loaded slow;
    loader.LoadRes("slow.bin", Into(slow));
    fetch("srv.bin");
    env.Step(); // the update of the next frame writes
    EXPECT_TRUE(indexHas("srv.bin")) << "the first write is not held back";
    EXPECT_EQ(writes(), 1u);

    fetch("a.bin");
    // Three frames add only three microseconds to the frame clock, so the interval since the first
    // write is still running.
    env.Step(3);
    EXPECT_FALSE(indexHas("a.bin")) << "held back while slow.bin still loads";
    env.Host().SetFrameDelta(0.1);
    env.Host().StepFor(ResLoader::INDEX_WRITE_INTERVAL_NS / 1e9);
    // Back to tiny frames before b.bin, or its download could outlast the new interval and the
    // write would no longer be held back.
    env.Host().SetFrameDelta(1e-6);
    EXPECT_TRUE(indexHas("a.bin")) << "written once the interval passed";
    EXPECT_EQ(writes(), 2u);

    fetch("b.bin");
    env.Step(3);
    EXPECT_FALSE(indexHas("b.bin"));
    env.server.ReleaseStalled();
    ASSERT_TRUE(env.Until([&] { return slow.calls == 1; }));
    env.Step();
    EXPECT_TRUE(indexHas("b.bin")) << "nothing loading any more: written in the next update";
    EXPECT_EQ(writes(), 3u);

    loader.Shutdown();
    EXPECT_EQ(writes(), 4u) << "shutdown always writes";
    EXPECT_TRUE(orn_test::PartialFiles(cacheDir).empty());
}

TEST_F(LoaderFixture, CacheStreamResExtractsIntoTheCacheBeforeReturning) {
    // With cache_stream_res set, plain.bin is copied out of the zip and answered with a cache
    // path, where LoadResByStorage gets a jar URL for the same file.
    Ready(false, true);
    Loaded l;
    loader.LoadRes("plain.bin", Into(l));
    EXPECT_EQ(l.calls, 1);
    EXPECT_EQ(l.st.status, 0);
    EXPECT_EQ(l.st.res_path, cacheDir + "/plain.bin");
    EXPECT_EQ(orn_test::ReadFile(l.st.res_path), plain);
    EXPECT_TRUE(loader.IsResCached("plain.bin"));
    EXPECT_EQ(loader.GetLoadProgress("plain.bin"), 1.0f);
}

TEST_F(LoaderFixture, PrepareOutcomes) {
    // No server index is put up, so the last case fails its download while the cache index is
    // still loaded.
    Build(false);
    struct Case {
        const char* what;
        bool ota;
        std::string url;
        int limit;
        int status;
        int workers;
    };
    // A limit of 5 sets the workers to 5, and 0 leaves them at 2. The limit of 3 has no effect,
    // since Prepare stops at the empty URL.
    const Case cases[] = {
        {"update server off: ready at once", false, "", 0, orn::ST_READY, 2},
        {"update server on, empty URL", true, "", 3, orn::ST_ERROR_OTA_SERVER_INVALID, 2},
        {"server index missing", true, env.files.OtaBase(), 5, orn::ST_ERROR_DOWNLOAD_INDEX_FAILED, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orn::DownloadMgr dl;
        orn::DownloadMgrConfig dc;
        dc.useWWW = true;
        dl.Prepare(&dc);
        ResLoader l(dl);
        l.Start();
        ResLoaderConfig rc = Config();
        rc.enable_ota = c.ota;
        rc.ota_res_server_url = c.url;
        rc.stream_task_limit = c.limit;
        l.Prepare(&rc);
        env.Until([&] {
            // This DownloadMgr is local to the case and unknown to env, so the wait must call
            // Update itself.
            dl.Update();
            return l.Status() != orn::ST_PREPARE;
        });
        EXPECT_EQ(l.Status(), c.status);
        EXPECT_EQ(dl.WorkerLimit(), c.workers);
        EXPECT_EQ(l.IsResExists("cached.bin"), c.status != orn::ST_ERROR_OTA_SERVER_INVALID)
            << "no index is loaded after a configuration error";
    }
    ResLoader none(env.dl);
    none.Prepare(nullptr);
    EXPECT_EQ(none.Status(), orn::ST_ERROR_CONF_INVALID);
    EXPECT_TRUE(env.log.Has("res load config is null"));
    EXPECT_TRUE(env.log.Has("ota server invalid:"));
    EXPECT_TRUE(env.log.Has("download index failed"));
}

TEST_F(LoaderFixture, CancelledServerIndexGivesMinusTwo) {
    Build();
    orn::DownloadMgr dl; // HTTP-client tasks, cancelled by Shutdown
    orn::DownloadMgrConfig dc;
    dl.Prepare(&dc);
    env.files.Fail("/ota/index.txt", skarn::test::FileRoutes::Failure::Stall);
    ResLoader l(dl);
    auto rc = Config(true);
    l.Prepare(&rc);
    EXPECT_EQ(l.Status(), orn::ST_PREPARE);
    // The cancel must hit a request in flight, so wait until the server has received it; the stall
    // keeps it from finishing.
    ASSERT_TRUE(env.Until([&] { return env.files.Count("/ota/index.txt") == 1; }));
    dl.Shutdown();
    // Checked without stepping a frame: Shutdown itself delivers the cancellation to the loader.
    EXPECT_EQ(l.Status(), orn::ST_ERROR_DOWNLOAD_INDEX_CANCELLED);
    EXPECT_TRUE(env.log.Has("download index cancelled"));
    env.server.ReleaseStalled();
}

TEST_F(LoaderFixture, ServerFilesDownloadOnceForMergedRequests) {
    Ready(true);
    ASSERT_TRUE(loader.FsMgr().FileInServer("srv.bin"));
    std::vector<std::string> order;
    for (const char* tag : {"first", "second"}) {
        // tag is captured by value, since the loop variable is gone when the answer comes.
        loader.LoadRes("srv.bin", [&, tag](const std::string&, const ResLoadStatus& st) {
            order.push_back(std::string(tag) + ":" + std::to_string(st.status) + ":" + st.res_path);
        });
    }
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(env.Until([&] { return order.size() == 2; }));
    env.Step(3);
    const std::string path = cacheDir + "/srv.bin";
    EXPECT_EQ(order, (std::vector<std::string>{"first:0:" + path, "second:0:" + path}));
    EXPECT_EQ(env.files.Count("/ota/srv.bin"), 1);
    EXPECT_EQ(orn_test::ReadFile(path), srv);
    EXPECT_TRUE(loader.IsResCached("srv.bin"));
    EXPECT_EQ(loader.FsMgr().FileChecksum("srv.bin"), orn_test::Md5Of(srv));
}

TEST_F(LoaderFixture, FailedDownloadIsRetriedByTheNextRequestOnly) {
    Ready(true);
    env.files.FailFirst("/ota/srv.bin", 1);
    Loaded a, b;
    loader.LoadRes("srv.bin", Into(a));
    ASSERT_TRUE(env.Until([&] { return a.calls == 1; }));
    EXPECT_EQ(a.st.status, ResLoadStatus::ST_DOWNLOAD_ERROR);
    EXPECT_TRUE(loader.FsMgr().FileInServer("srv.bin"));
    loader.LoadRes("srv.bin", Into(b));
    ASSERT_TRUE(env.Until([&] { return b.calls == 1; }));
    env.Step(3);
    EXPECT_EQ(b.st.status, 0);
    // The first request was finished by its failure, so the later success reaches b alone.
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(env.files.Count("/ota/srv.bin"), 2);
}

TEST(ResLoaderChecks, ServerDownloadsAreCheckedAgainstTheIndexChecksum) {
    struct Case {
        const char* what;
        std::string checksum;
        std::string served;
        int status;
        const char* storage;
    };
    // An empty checksum is replaced below by the upper-case MD5 of the served bytes. That makes
    // the last case fail on length alone: 5000 bytes come against an index length of 10.
    // v2-build-17 does not have the form of an MD5, so the content is accepted as served.
    const Case cases[] = {
        {"mismatch", orn_test::Md5Of("expected"), "tampered", ResLoadStatus::ST_DOWNLOAD_ERROR, "server"},
        {"match (upper case index)", "", "expected", 0, "cache"},
        {"opaque checksum is not checked", "v2-build-17", "anything", 0, "cache"},
        {"longer than the index length", "", std::string(5000, 'l'), ResLoadStatus::ST_DOWNLOAD_ERROR,
         "server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orn_test::ResEnv e;
        std::string sum = c.checksum;
        if (sum.empty()) {
            sum = orn_test::Md5Of(c.served);
            for (char& ch : sum)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        const int len =
            std::string_view(c.what).starts_with("longer") ? 10 : static_cast<int>(c.served.size());
        e.files.SetFile("index.txt", "f.bin:" + sum + "|" + std::to_string(len) + "|false\n");
        e.files.SetFile("f.bin", c.served);
        ResLoader l(e.dl);
        ResLoaderConfig rc;
        rc.cache_folder = e.Host().root() + "/c";
        rc.enable_ota = true;
        rc.ota_res_server_url = e.files.OtaBase();
        l.Prepare(&rc);
        ASSERT_TRUE(e.Until([&] { return l.IsReady(); }));
        Loaded got;
        l.LoadRes("f.bin", Into(got));
        ASSERT_TRUE(e.Until([&] { return got.calls == 1; }));
        EXPECT_EQ(got.st.status, c.status);
        EXPECT_EQ(l.FsMgr().FileStorage("f.bin"), c.storage);
        // A refused download leaves neither the target nor a partial file, and the storage stays
        // server.
        EXPECT_EQ(orn_test::Exists(rc.cache_folder + "/f.bin"), c.status == 0);
        EXPECT_TRUE(orn_test::PartialFiles(rc.cache_folder).empty());
    }
}

TEST_F(LoaderFixture, FailedRefreshLeavesTheLoaderReady) {
    Ready(true);
    std::vector<int> results;
    env.files.Fail("/ota/index.txt", skarn::test::FileRoutes::Failure::Status500);
    loader.RefreshFileStatus([&](int r) { results.push_back(r); });
    ASSERT_TRUE(env.Until([&] { return results.size() == 1; }));
    // A failed refresh is reported as -1 to this callback and the loader stays ready, unlike a
    // failed index download during Prepare, which ends in an error state.
    EXPECT_EQ(results[0], -1);
    EXPECT_TRUE(loader.IsReady());

    env.files.Fail("/ota/index.txt", skarn::test::FileRoutes::Failure::None);
    env.files.SetFile("index.txt", orn_test::IndexWriter().Add("srv.bin", srv).Add("new.bin", "n").Text());
    env.Step(3);
    loader.RefreshFileStatus([&](int r) { results.push_back(r); });
    ASSERT_TRUE(env.Until([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1], 0);
    // new.bin was not in the index read by Prepare, so finding it proves that the new one was
    // merged.
    EXPECT_TRUE(loader.FsMgr().FileInServer("new.bin"));
    EXPECT_TRUE(loader.IsReady());
}

TEST_F(LoaderFixture, StreamAndOtaReads) {
    Ready();
    std::string text;
    // The start values, -9 here and 1 for ota below, differ from the expected results, so a
    // callback that does not run is noticed.
    int code = -9;
    loader.LoadStreamRes(
        "plain.bin",
        [&](const std::string&, std::istream* r, int c) {
            code = c;
            if (r) text.assign(std::istreambuf_iterator<char>(*r), {});
        },
        false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, plain);
    // The callback would set -8 if it were given a stream, so the check also proves that the
    // failure comes with a null one.
    loader.LoadStreamRes(
        "gone.bin", [&](const std::string&, std::istream* r, int c) { code = r ? -8 : c; }, false);
    EXPECT_EQ(code, ResLoadStatus::ST_RES_NOT_EXIST);

    int ota = 1;
    loader.LoadOtaRes(
        "srv.bin", [&](const std::string&, const orn::DownloadStatus& st) { ota = st.status; },
        orn::DownloadType::Stream, false);
    EXPECT_EQ(ota, orn::DownloadStatus::ST_ERROR) << "update server off: at once";

    // The first URL has no !/ part naming an entry, the second lacks the jar: prefix; both are
    // refused.
    for (const std::string url : {"jar:file:///nowhere.zip", "file:///a.zip!/assets/res/x"}) {
        env.log.Host().ClearLines();
        EXPECT_FALSE(loader.ExtractFileFromJar(url, cacheDir + "/out"));
    }
    EXPECT_EQ(env.log.Count("invalid url to get res from jar:"), 2u);
}

TEST_F(LoaderFixture, PathsAndProgressByStorage) {
    Ready(true);
    const std::string pkgUrl = "jar:file://" + orn_test::ResEnv::Package() + "!/assets/res/";
    struct Case {
        const char* name;
        std::string path;
        float progress;
    };
    // srv.bin is known but not yet requested, so its path is the download URL and its progress 0;
    // cache and package files report 1 without having been loaded.
    const Case cases[] = {
        {"cached.bin", cacheDir + "/cached.bin", 1.0f},
        {"plain.bin", pkgUrl + "plain.bin", 1.0f},
        {"srv.bin", env.files.OtaBase() + "/srv.bin", 0.0f},
        {"unknown.bin", "", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loader.GetResPath(c.name), c.path);
        EXPECT_EQ(loader.GetLoadProgress(c.name), c.progress);
    }
    EXPECT_TRUE(env.log.Has("unknown res name to get load progress:unknown.bin"));
    EXPECT_EQ(loader.GetLoadProgress(""), 0.0f);
    EXPECT_EQ(loader.ResPosition("srv.bin"), "server");
    // The return value is the former limit. Since the call with 4 also gets 2, the call with 0
    // changed nothing.
    EXPECT_EQ(loader.SetMaxDownloadThreads(0), 2);
    EXPECT_EQ(loader.SetMaxDownloadThreads(4), 2);
    EXPECT_EQ(env.dl.WorkerLimit(), 4);
}

} // namespace
