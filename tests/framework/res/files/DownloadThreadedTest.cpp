/*
 * Checks what the worker threads behind HTTP-client downloads must not let callers notice. The
 * first test sends resource loads, image requests and a cancelled download through one manager and
 * compares the thread of the callbacks with the test's own. The others hold server connections
 * open, to show that a stalled transfer gives its slot back and that two simultaneous writers of
 * one file name do not mix their data. All of them step frames through the test environment until
 * the expected callbacks have arrived.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/ResLoader.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

// HTTP-client tasks transfer on the worker pool; every callback still runs on the main thread.
TEST(DownloadThreads, HttpClientCallbacksRunOnTheMainThread) {
    orn_test::ResEnv env(false);
    const auto main = std::this_thread::get_id();
    // Atomic because, in the very case this test looks for, the callback would be running on
    // another thread.
    std::atomic<int> offMain{0};
    int done = 0;
    auto check = [&] {
        if (std::this_thread::get_id() != main) ++offMain;
        ++done;
    };

    std::string index;
    orn_test::IndexWriter w;
    // Six bodies that differ in letter and length (20,000 to 20,005 bytes), so swapped content
    // cannot go unnoticed. Those with an even number are served compressed, and the index has to
    // carry the same flag.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        const std::string body(20000 + i, static_cast<char>('a' + i));
        env.files.SetFile(name, body, i % 2 == 0);
        w.Add(name, body, i % 2 == 0);
    }
    env.files.SetFile("index.txt", w.Text());
    env.files.SetPath("/img/p.png", "png");

    orn::ResLoader loader(env.dl);
    orn::CacheAssetMgr cache(env.dl);
    cache.Prepare({env.Host().root() + "/uc", ""});
    // The asset cache does its work in its own Update, so it has to be called each frame or the
    // image callbacks would not arrive.
    env.perFrame.push_back([&] { cache.Update(); });
    orn::ResLoaderConfig c;
    c.cache_folder = env.Host().root() + "/rc";
    c.enable_ota = true;
    c.ota_res_server_url = env.files.OtaBase();
    c.stream_task_limit = 2;
    loader.Prepare(&c);
    // The loader first has to fetch the index written above; the loads below start once it is
    // ready.
    ASSERT_TRUE(env.Until([&] { return loader.IsReady(); }));

    int expected = 0;
    for (int i = 0; i < 6; ++i) {
        // Every file is asked for twice in a row, giving 12 callbacks; with the three image
        // requests below the total is 15.
        for (int k = 0; k < 2; ++k) {
            loader.LoadRes("f" + std::to_string(i) + ".bin",
                           [&](const std::string&, const orn::ResLoadStatus& st) {
                               EXPECT_EQ(st.status, 0);
                               check();
                           });
            ++expected;
        }
    }
    for (int k = 0; k < 3; ++k) {
        cache.GetAsset(env.files.Url("/img/p.png"), [&](const std::string&, const orn::CacheAssetStatus& st) {
            EXPECT_EQ(st.status, 0);
            check();
        });
        ++expected;
    }
    ASSERT_TRUE(env.Until([&] { return done == expected; }));
    EXPECT_EQ(offMain.load(), 0);
    // One request per file although two loads were made, so the second load shared the transfer or
    // its result.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(env.files.Count("/ota/f" + std::to_string(i) + ".bin"), 1);

    // Shutdown joins the pool and reports the cancelled task on this thread.
    env.files.SetFile("stall.bin", "s");
    env.files.Fail("/ota/stall.bin", skarn::test::FileRoutes::Failure::Stall);
    int cancelled = 0;
    env.dl.Download(
        env.Host().root(), env.Ota("stall.bin"),
        [&](const std::string&, const orn::DownloadStatus& st) {
            // Counts the callback only if both the thread and the status are right, so the single
            // check after Shutdown covers the two together.
            if (std::this_thread::get_id() == main && st.status == orn::DownloadStatus::ST_CANCEL)
                ++cancelled;
        },
        orn::DownloadType::Stream, false);
    ASSERT_TRUE(env.Until([&] { return env.files.Count("/ota/stall.bin") == 1; }));
    env.dl.Shutdown();
    EXPECT_EQ(cancelled, 1);
    env.server.ReleaseStalled();
}

// The manager's own factory, with a short low-speed window so a stalled transfer ends within the test.
struct QuickStallFactory : orn::DownloadTaskFactory {
    explicit QuickStallFactory(bool www) : inner(www) {}
    std::unique_ptr<orn::DownloadTask> CreateTask(orn::DownloadType type) override {
        auto task = inner.CreateTask(type);
        // Checks the limits that real tasks start with before one is shortened, so a changed
        // default fails here and is not hidden by the override.
        EXPECT_EQ(task->ConnectTimeoutSeconds, 10);
        EXPECT_EQ(task->LowSpeedSeconds, 30);
        // Has to be set before the task is handed back, because the manager may start it straight
        // away.
        task->LowSpeedSeconds = 1;
        return task;
    }
    orn::HttpDowloadTaskFactory inner;
};

// Two servers that send 1,000 of 120,000 bytes and hold the connection open fill the running limit; the
// low-speed limit ends both with ST_ERROR (either task kind) and the waiting download then runs.
TEST(DownloadThreads, StalledBodiesEndInAnErrorAndFreeTheirSlots) {
    for (bool www : {true, false}) {
        SCOPED_TRACE(www ? "engine web request" : "HTTP client");
        orn_test::ResEnv env(www);
        orn::DownloadMgrConfig c;
        c.fact = std::make_shared<QuickStallFactory>(www);
        // With one retry a stalled HTTP-client download runs into the low-speed limit twice at
        // most, which keeps the test short.
        c.download_retry_count = 1;
        env.dl.Prepare(&c);
        const std::string big(120000, 'x');
        for (const char* name : {"held1.bin", "held2.bin"}) {
            env.files.SetFile(name, big);
            env.files.Fail(skarn::test::FileRoutes::OtaPath(name),
                           skarn::test::FileRoutes::Failure::CutAndHold);
        }
        env.files.SetFile("after.bin", "after");
        std::map<std::string, orn::DownloadStatus> got;
        for (const char* name : {"held1.bin", "held2.bin", "after.bin"}) {
            env.dl.Download(
                env.Host().root() + "/dl", env.Ota(name),
                [&got, name](const std::string&, const orn::DownloadStatus& st) { got[name] = st; },
                orn::DownloadType::Stream, false);
        }
        // The two held downloads occupy both slots, so "after.bin" can succeed only if their
        // errors free one.
        EXPECT_EQ(env.dl.WaitingCount(), 1u);
        // A generous bound: each stalled try has to sit through its low-speed window before it
        // ends, and retries add to that.
        ASSERT_TRUE(env.UntilFor([&] { return got.size() == 3; }, std::chrono::seconds(60)));
        for (const char* name : {"held1.bin", "held2.bin"}) {
            EXPECT_EQ(got[name].status, orn::DownloadStatus::ST_ERROR) << name;
            ASSERT_TRUE(got[name].error.has_value()) << name;
            // The text has to name the timeout, so that a connection dropped for some other reason
            // does not pass as the low-speed limit.
            EXPECT_NE(got[name].error->FullText().find("Timeout"), std::string::npos)
                << got[name].error->FullText();
        }
        EXPECT_EQ(got["after.bin"].status, orn::DownloadStatus::ST_OK);
        EXPECT_EQ(orn_test::ReadFile(env.Host().root() + "/dl/after.bin"), "after");
        EXPECT_FALSE(orn_test::Exists(env.Host().root() + "/dl/held1.bin"));
        EXPECT_TRUE(orn_test::PartialFiles(env.Host().root() + "/dl").empty());
    }
}

// Two downloads whose URLs end in one name write into the same folder at once: each has its own partial
// file and its own checksum, both succeed, and the target is one whole body, never a mix.
TEST(DownloadThreads, TwoTargetsOfOneNameNeverShareAPartialFile) {
    orn_test::ResEnv env(false);
    const std::string a(120000, 'a');
    const std::string b(120000, 'b');
    env.files.SetFile("same.bin", a);
    // The same last segment under a different path: two URLs, hence two tasks, but a single target
    // file name.
    env.files.SetMirrorFile("same.bin", b);
    using Failure = skarn::test::FileRoutes::Failure;
    // Holding both replies part way keeps the two transfers open together; otherwise one could
    // finish before the other had begun.
    env.files.Fail(skarn::test::FileRoutes::OtaPath("same.bin"), Failure::CutAndHold);
    env.files.Fail(skarn::test::FileRoutes::MirrorPath("same.bin"), Failure::CutAndHold);
    const std::string folder = env.Host().root() + "/dl";
    std::map<std::string, orn::DownloadStatus> got;
    const std::pair<std::string, std::string> jobs[] = {
        {env.Ota("same.bin"), orn_test::Md5Of(a)},
        {env.files.Url(skarn::test::FileRoutes::MirrorPath("same.bin")), orn_test::Md5Of(b)}};
    for (const auto& [url, md5] : jobs) {
        // Each request carries the MD5 of its own body, so bytes from the other transfer would
        // fail the checksum and show up as ST_ERROR.
        env.dl.Download(folder, url,
                        [&got](const std::string& u, const orn::DownloadStatus& st) { got[u] = st; },
                        orn::DownloadType::Stream, false, {0, md5});
    }
    // Both writers are half way through at once.
    ASSERT_TRUE(
        env.UntilFor([&] { return orn_test::PartialFiles(folder).size() == 2; }, std::chrono::seconds(30)));
    env.server.ReleaseStalled();
    ASSERT_TRUE(env.UntilFor([&] { return got.size() == 2; }, std::chrono::seconds(30)));
    for (const auto& [url, md5] : jobs)
        EXPECT_EQ(got[url].status, orn::DownloadStatus::ST_OK) << url;
    const std::string kept = orn_test::ReadFile(folder + "/same.bin");
    // Either body is accepted, because the order in which the two finish is not fixed and the
    // later one replaces the earlier.
    EXPECT_TRUE(kept == a || kept == b) << "a whole body, not a mix";
    EXPECT_TRUE(orn_test::PartialFiles(folder).empty());
}

} // namespace
