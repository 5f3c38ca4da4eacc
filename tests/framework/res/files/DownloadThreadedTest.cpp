#include <gtest/gtest.h>

#include <thread>

#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/ResLoader.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

// HTTP-client tasks transfer on the worker pool; every callback still runs on the main thread.
TEST(DownloadThreads, HttpClientCallbacksRunOnTheMainThread) {
    orn_test::ResEnv env(false);
    const auto main = std::this_thread::get_id();
    std::atomic<int> offMain{0};
    int done = 0;
    auto check = [&] {
        if (std::this_thread::get_id() != main) ++offMain;
        ++done;
    };

    std::string index;
    orn_test::IndexWriter w;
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
    env.perFrame.push_back([&] { cache.Update(); });
    orn::ResLoaderConfig c;
    c.cache_folder = env.Host().root() + "/rc";
    c.enable_ota = true;
    c.ota_res_server_url = env.files.OtaBase();
    c.stream_task_limit = 2;
    loader.Prepare(&c);
    ASSERT_TRUE(env.Until([&] { return loader.IsReady(); }));

    int expected = 0;
    for (int i = 0; i < 6; ++i) {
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
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(env.files.Count("/ota/f" + std::to_string(i) + ".bin"), 1);

    // Shutdown joins the pool and reports the cancelled task on this thread.
    env.files.SetFile("stall.bin", "s");
    env.files.Fail("/ota/stall.bin", skarn::test::FileRoutes::Failure::Stall);
    int cancelled = 0;
    env.dl.Download(
        env.Host().root(), env.Ota("stall.bin"),
        [&](const std::string&, const orn::DownloadStatus& st) {
            if (std::this_thread::get_id() == main && st.status == orn::DownloadStatus::ST_CANCEL)
                ++cancelled;
        },
        orn::DownloadType::Stream, false);
    ASSERT_TRUE(env.Until([&] { return env.files.Count("/ota/stall.bin") == 1; }));
    env.dl.Shutdown();
    EXPECT_EQ(cancelled, 1);
    env.server.ReleaseStalled();
}

} // namespace
