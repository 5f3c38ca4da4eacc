/*
 * Runs the application object with ResAppFactory installed and shows that it supplies working
 * download and URL cache managers, which App::Update drives and App::Destroy shuts down. A second
 * case starts the application without a factory, where the same accessors throw.
 */
#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/core/app/Exception.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/ResAppFactory.h"
#include "tests/framework/res/ResTestEnv.h"

namespace {

TEST(ResAppFactory, TheApplicationDrivesTheDownloadsAndSavesTheUrlCacheIndex) {
    orn_test::LogCapture log;
    skarn::test::TestServer server{orn_test::PlainServer()};
    skarn::test::FileRoutes files{server};
    ASSERT_TRUE(server.Start());
    files.SetPath("/img/i.png", "image");

    orn::App::AppConfig conf;
    conf.Factory = std::make_shared<orn::ResAppFactory>();
    orn::App::Start(conf);
    orn::DownloadMgr& dl = orn::App::DLMgr();
    orn::CacheAssetMgr& cache = orn::App::CacheAssetMgr();
    orn::DownloadMgrConfig dc;
    dc.useWWW = true;
    dl.Prepare(&dc);
    const std::string folder = log.Host().root() + "/urlcache";
    cache.Prepare({folder, ""});

    auto hook = log.Host().host().AddPhaseHook(eng::Phase::Update, [] { orn::App::Instance()->Update(); });
    int got = 0;
    cache.GetAsset(files.Url("/img/i.png"), [&](const std::string&, const orn::CacheAssetStatus& st) {
        // Failure sets -1, so the wait below ends on either answer and the check after it tells
        // which one came.
        got = st.status == 0 ? 1 : -1;
    });
    EXPECT_TRUE(log.Host().StepUntil([&] { return got != 0; }, 5'000'000));
    EXPECT_EQ(got, 1);
    // The hook dereferences App::Instance(), so it is removed before Destroy.
    log.Host().host().RemovePhaseHook(hook);
    // The index is blanked first, so content found after Destroy must come from the save at
    // shutdown.
    orn_test::WriteFile(folder + "/cache.md5", "");
    orn::App::Destroy();
    EXPECT_NE(orn_test::ReadFile(folder + "/cache.md5"), "") << "the index is saved at shutdown";
    EXPECT_THROW(orn::App::DLMgr(), orn::NullReferenceError);
    server.Stop();
}

TEST(ResAppFactory, WithoutTheFactoryTheSlotsHoldNullObjects) {
    orn_test::LogCapture log;
    orn::App::Start(orn::App::AppConfig{});
    EXPECT_THROW(orn::App::DLMgr(), orn::NullReferenceError);
    EXPECT_THROW(orn::App::CacheAssetMgr(), orn::NullReferenceError);
    orn::App::Destroy();
}

} // namespace
