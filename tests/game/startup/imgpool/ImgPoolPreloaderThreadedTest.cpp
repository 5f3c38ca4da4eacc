// The image-pool preloader over the real image pool, URL cache and download manager, with pinned HTTPS image
// routes of the local test server: a fetch cut mid-body is an image error the list still completes with.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/ImgSources.h"
#include "game/startup/ImgPoolPreloader.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/game/startup/imgpool/PreloadListSource.h"
#include "server/TestServer.h"
#include "server/files/FileRoutes.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn {
namespace {

// Runs the preloader over a real HTTPS transfer. A web name in the list goes from the pool to the
// fetcher set on ImgSources, from there to the URL cache and on to the download manager, which
// talks to the local server. The managers are updated from a frame hook, so a test must keep
// stepping frames through Pump until the finish callback has run. Png encodes a real picture, so
// the body served can be decoded as an image.
std::string Png(int w, int h) {
    eng::Texture2D t(w, h);
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

class ImgPoolPreloaderWebTest : public orn::testing::CoreFixture {
protected:
    // The server comes first because the download manager is given its certificate to trust, and
    // the cache is built on the prepared download manager.
    ImgPoolPreloaderWebTest() : server(test::TestServerConfig{"", "0.0.1.0001", true}) {
        server.Start();
        orn::CoroutineMgr::Init();
        orn::DownloadMgrConfig c;
        c.trusted_certificates_pem = server.CertificatePem();
        dl.Prepare(&c);
        cache = std::make_unique<orn::CacheAssetMgr>(dl);
        cache->Prepare({th().root() + "/imgcache", ""});
        hook = th().host().AddPhaseHook(eng::Phase::Update, [this] {
            dl.Update();
            cache->Update();
        });
        // The fetcher is set for the whole process and captures this fixture, so the destructor
        // has to reset it.
        orn::ImgSources::SetFetcher(
            [this](const std::string& url, orn::ImgUrlCallback cb) { cache->GetAsset(url, cb); });
    }
    // The fetcher and the hook both reach into the members, so they are taken off before the
    // download manager shuts down. The server stops last.
    ~ImgPoolPreloaderWebTest() override {
        orn::ImgSources::Reset();
        th().host().RemovePhaseHook(hook);
        dl.Shutdown();
        orn::CoroutineMgr::DeInit();
        server.Stop();
    }
    bool Pump(const std::function<bool()>& pred) {
        return orn::testing::PumpUntil(
            th().clock(), pred,
            [this] {
                // The transfer takes real time while frames are stepped by hand, so a short sleep
                // keeps the loop from using up its bound before the data arrives.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                th().Step();
            },
            orn::testing::PumpBound::Both(20000));
    }

    test::TestServer server;
    test::FileRoutes files{server};
    orn::DownloadMgr dl;
    std::unique_ptr<orn::CacheAssetMgr> cache;
    eng::PhaseHookId hook{};
    orn::ImgPool pool;
    test::ListSource lists;
};

TEST_F(ImgPoolPreloaderWebTest, AFetchCutMidBodyIsAnImageErrorAndTheListStillCompletes) {
    ASSERT_GT(server.HttpsPort(), 0);
    files.SetPath("/img/a.png", Png(3, 2));
    files.SetPath("/img/cut.png", Png(8, 8));
    files.Fail("/img/cut.png", test::FileRoutes::Failure::ResetMidBody);
    const std::string a = server.HttpsUrl() + "/img/a.png";
    const std::string cut = server.HttpsUrl() + "/img/cut.png";
    lists.Set(ImgPoolPreloader::HOME_LIST, a + "\n" + cut);
    ImgPoolPreloader preloader(&pool, &lists);
    std::vector<int> done;
    preloader.PreloadHomeImgList([&](int err) { done.push_back(err); });
    lists.Answer();
    ASSERT_TRUE(Pump([&] { return !done.empty(); }));
    // Only one of the two images fails, so the result is the same whichever finishes first.
    EXPECT_EQ(done, std::vector<int>{orn::ImgPool::ERR_IMG_DOWNLOAD_FAILED});
    EXPECT_EQ(preloader.HomeImgFinishCount(), 2);
    EXPECT_EQ(preloader.HomeImgTotalCount(), 2);
    EXPECT_EQ(pool.WwwImgCount(), 1u) << "the whole image is pooled";
    // At least one, which leaves room for the cut fetch to be tried again.
    EXPECT_GE(files.Count("/img/cut.png"), 1);
}

} // namespace
} // namespace skarn
