/*
 * Drives ResMgr frame by frame in a BundleEnv, where files can be put into the package, the cache
 * or the server and made to fail. The status cases check how the maps are loaded and merged and
 * which final status a failure leads to. The request cases start from a ready manager, ask for
 * assets and scenes, and compare the answers their callbacks write into a Calls log. Found assets
 * are answered from a later update, so cases that look between request and answer turn
 * updateEachFrame off and call Update themselves. The last cases use the IAssetSource interface,
 * whose handles are reference counted.
 */
#include <gtest/gtest.h>

#include "framework/res/bundles/ResMgrAppFactory.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "tests/framework/res/bundles/BundleEnv.h"

namespace {

using orn_test::Calls;
using Failure = skarn::test::FileRoutes::Failure;

// The package and server copies of a map share one file name, so a test chooses between them by
// where it puts the file.
orn::ResMgrConfig WithMaps(orn_test::BundleEnv& e) {
    orn::ResMgrConfig c = e.Config();
    c.asset_map_ota_file = c.asset_map_stream_file = "asset_map.txt";
    c.bundle_map_ota_file = c.bundle_map_stream_file = "bundle_map.txt";
    return c;
}

TEST(ResMgrStatus, NoMapsGoesReadyInTheFirstUpdateAfterTheLoader) {
    orn_test::BundleEnv e;
    e.updateEachFrame = false;
    e.Prepare(e.Config());
    EXPECT_EQ(e.res->Status(), orn::ST_WAITING);
    // The loader gets ready while the manager is not updated, so its status must still be waiting;
    // only the Update below moves it on.
    ASSERT_TRUE(e.Until([&] { return e.res->Loader().IsReady(); }));
    EXPECT_EQ(e.res->Status(), orn::ST_WAITING);
    e.res->Update();
    EXPECT_EQ(e.res->Status(), orn::ST_RES_READY);
    EXPECT_TRUE(e.res->IsReady());
}

TEST(ResMgrStatus, PackageMapsThenServerMapsMerge) {
    for (bool ota : {false, true}) {
        SCOPED_TRACE(ota);
        orn_test::BundleEnv e;
        // Decides whether the server's maps are asked for at all, so it has to be set before Ready
        // runs the loading.
        e.ota = ota;
        e.Package("asset_map.txt", "a1:P\na2:P\n");
        e.Package("bundle_map.txt", "P:D\nQ:D\n");
        e.Serve("asset_map.txt", "a1:S\n");
        e.Serve("bundle_map.txt", "P:E\n");
        ASSERT_TRUE(e.Ready(WithMaps(e)));
        EXPECT_EQ(e.env.files.Count("/ota/asset_map.txt"), ota ? 1 : 0);
        EXPECT_EQ(e.env.files.Count("/ota/bundle_map.txt"), ota ? 1 : 0);
        EXPECT_EQ(e.res->IdxMap().GetBundle("a1"), ota ? "S" : "P");
        // The server's text names only bundle S, so the package's entry for a2 in P survives the
        // merge while a1 moves to S.
        EXPECT_EQ(e.res->IdxMap().GetBundle("a2"), "P");
        // The server's list for P replaces the package's D with E instead of adding to it, and the
        // replacement is what the log line below reports.
        EXPECT_EQ(*e.res->DepMap().GetDepBundles("P"), std::vector<std::string>{ota ? "E" : "D"});
        EXPECT_EQ(e.Log().Count("duplicate bundle dep: P"), ota ? 1u : 0u);
    }
}

TEST(ResMgrStatus, FailuresAreFinal) {
    struct Case {
        const char* what;
        std::int32_t status;
        const char* line;
    };
    // The number at the end of a line tells the kinds of failure apart: 3 comes from a package
    // file that is absent, -2 from a server answer with status 500.
    const Case cases[] = {
        {"no package bundle map", orn::ST_LOAD_STREAM_BUNDLE_MAP_ERROR, "load stream bundle map error: 3"},
        {"no package asset map", orn::ST_LOAD_STREAM_ASSET_MAP_ERROR, "load stream asset map error: 3"},
        {"server asset map fails", orn::ST_LOAD_OTA_ASSET_MAP_ERROR, "load ota asset map error: -2"},
        {"server bundle map fails", orn::ST_LOAD_OTA_BUNDLE_MAP_ERROR, "load ota bundle error: -2"},
        {"loader fails", orn::ST_RES_LOADER_ERROR, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        orn_test::BundleEnv e;
        const std::string w = k.what;
        // Each case breaks one thing and leaves the rest in place, so the status can only come
        // from that failure. A missing package map is made by not adding it; the other failures
        // are set on the server's route before loading starts.
        if (w != "no package bundle map") e.Package("bundle_map.txt", "P:D\n");
        if (w != "no package asset map") e.Package("asset_map.txt", "a:P\n");
        e.Serve("asset_map.txt", "a:S\n");
        e.Serve("bundle_map.txt", "P:E\n");
        if (w == "server asset map fails") e.env.files.Fail("/ota/asset_map.txt", Failure::Status500);
        if (w == "server bundle map fails") e.env.files.Fail("/ota/bundle_map.txt", Failure::Status500);
        if (w == "loader fails") e.env.files.Fail("/ota/index.txt", Failure::Status500);
        EXPECT_FALSE(e.Ready(WithMaps(e)));
        // Further frames must neither retry nor overwrite the error, and the log line must not be
        // repeated.
        e.Step(5);
        EXPECT_EQ(e.res->Status(), k.status);
        EXPECT_TRUE(e.res->IsError());
        if (*k.line) EXPECT_EQ(e.Log().Count(k.line), 1u);
    }
}

// Starts each test with a ready manager and bundles in three situations: A, B and C are in the
// cache, R has to be downloaded, and F is listed but its download fails. The files are put in
// place before Ready, which loads the maps that name them.
struct ResMgrTest : ::testing::Test {
    orn_test::BundleEnv e;
    void SetUp() override {
        eng::BundleWriter scenes;
        scenes.Add("S", "scene", R"({"roots":[]})");
        e.Cache("A", scenes.Bytes());
        eng::BundleWriter t;
        t.Add("T", "scene", R"({"roots":[]})");
        e.Cache("B", t.Bytes());
        e.Cache("C", e.Bundle({"c1", "c2"}));
        e.Serve("R", e.Bundle({"r1", "r2"}));
        e.Serve("F", e.Bundle({"f1"}));
        // F is known to the map and present on the server, so a request for it really goes out and
        // comes back as a failure.
        e.env.files.Fail("/ota/F", Failure::Status500);
        // fs and fscene are not in the bundle served as F, which does not matter because its fetch
        // fails before anything is read from it.
        e.Package("asset_map.txt", "S:A\nT:B\nc1:C\nc2:C\nr1:R\nr2:R\nf1:F\nfs:F\nfscene:F\n");
        e.Package("bundle_map.txt", "X:Y\n");
        orn::ResMgrConfig c = WithMaps(e);
        c.asset_map_ota_file = c.bundle_map_ota_file = "";
        ASSERT_TRUE(e.Ready(c));
    }
};

TEST_F(ResMgrTest, AssetsOfOneBundleShareOneRequestAndAreAnsweredInTheNextDispatch) {
    e.updateEachFrame = false;
    Calls c;
    e.res->GetAssetAsync("c1", e.AssetInto(c));
    e.res->GetAssetAsync("c2", e.AssetInto(c));
    e.res->GetAssetAsync("c1", e.AssetInto(c));
    EXPECT_TRUE(c.log.empty()) << "never answered inside the request";
    e.res->Update();
    // Answers are grouped by asset, not given in request order: both requests for c1 are answered
    // before the one for c2, although c2 was asked for in between.
    EXPECT_EQ(c.log, (std::vector<std::string>{"c1:0", "c1:0", "c2:0"}));

    e.updateEachFrame = true;
    e.res->GetAssetAsync("r1", e.AssetInto(c));
    e.res->GetAssetAsync("r2", e.AssetInto(c));
    // Three answers are already in the log from the cached bundle; the two for R make five.
    ASSERT_TRUE(e.Until([&] { return c.log.size() == 5; }));
    // Both assets wait on the same download, so the server sees one request.
    EXPECT_EQ(e.env.files.Count("/ota/R"), 1);
    EXPECT_EQ(c.log.back(), "r2:0");
    // The frame's update wrote the cache index with the downloaded bundle.
    EXPECT_NE(orn_test::ReadFile(e.cacheDir + "/index.txt").find("\nR:"), std::string::npos);

    e.res->GetAssetAsync("", e.AssetInto(c));
    EXPECT_TRUE(e.Log().Has("asset name is empty"));
    // An asset that no bundle lists is answered inside the call with -1 and no handle; there is no
    // frame to wait for.
    e.res->GetAssetAsync("ghost", e.AssetInto(c));
    EXPECT_EQ(c.log.back(), "ghost:-1:none");
    EXPECT_TRUE(e.Log().Has("no bundle for asset: ghost"));
}

TEST_F(ResMgrTest, FailedFetchFailsEveryWaitingAssetAndScene) {
    Calls c;
    e.res->GetAssetAsync("f1", e.AssetInto(c));
    e.res->GetAssetAsync("fs", e.AssetInto(c));
    e.res->GetSceneAsync("fscene", e.SceneInto(c));
    ASSERT_TRUE(e.Until([&] { return c.log.size() == 3; }));
    // One failed download answers all three requests with its error 4, the assets before the
    // scene.
    EXPECT_EQ(c.log, (std::vector<std::string>{"f1:4:none", "fs:4:none", "fscene:4"}));
}

TEST_F(ResMgrTest, TwoSceneAnswersInOneFrameAreBothDispatched) {
    e.updateEachFrame = false;
    Calls c;
    e.res->GetSceneAsync("S", e.SceneInto(c));
    e.res->GetSceneAsync("T", e.SceneInto(c));
    auto& scn = e.res->GetSceneBundleMgr();
    // The scene requests are still held by the resource manager; the scene manager gets its
    // listeners only in the dispatch.
    EXPECT_EQ(scn.waitingCount("S") + scn.waitingCount("T"), 0u);
    e.res->Update();
    EXPECT_EQ(scn.waitingCount("S"), 1u);
    EXPECT_EQ(scn.waitingCount("T"), 1u);
    EXPECT_EQ(scn.loadedSceneName(), "T") << "handed to the engine in arrival order";
    e.updateEachFrame = true;
    e.Step();
    // T was handed over after S and before the engine had a frame, so only T's listener is called
    // and S gets no answer in this step.
    EXPECT_EQ(c.log, std::vector<std::string>{"T:0"});
}

TEST(ResMgrRequests, BeforeReadyRequestsAreDroppedWithAWarning) {
    orn_test::BundleEnv e;
    e.updateEachFrame = false;
    // The bundle is in the cache, so a request that was kept instead of dropped would be answered
    // once the manager is ready.
    e.Cache("C", e.Bundle({"c1"}));
    e.Prepare(e.Config());
    Calls c;
    e.res->GetAssetAsync("c1", e.AssetInto(c));
    e.res->GetSceneAsync("s", e.SceneInto(c));
    e.res->GetBundle("C", e.BundleInto(c));
    e.res->FetchFile("C", orn::FileFetchListener(&e.target, [&](const std::string&, const std::string&, int) {
                         c.log.push_back("fetch");
                     }));
    e.updateEachFrame = true;
    ASSERT_TRUE(e.Until([&] { return e.res->IsReady(); }));
    e.Step(3);
    EXPECT_TRUE(c.log.empty());
    // One warning for each of the four kinds of request: asset, scene, bundle and file.
    EXPECT_EQ(e.Log().Count("res mgr not ready, request dropped:"), 4u);
    e.res->Prepare(nullptr);
    EXPECT_TRUE(e.Log().Has("res mgr config is null"));
}

TEST(ResMgrSlot, FactoryFillsTheResourceSlotOnTheRealDownloadManager) {
    orn_test::ResEnv env;
    orn::ResMgrAppFactory f;
    auto slot = f.MakeResMgr(env.dl);
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(dynamic_cast<orn::ResMgr*>(slot.get()), nullptr);
    // A download manager of a different kind gives no slot, so the result of MakeResSlot can be
    // null.
    orn::NullDownloadMgr other;
    EXPECT_EQ(orn::MakeResSlot(other), nullptr);
}

} // namespace

namespace {

TEST_F(ResMgrTest, CoreAssetInterfaceRunsOnRealBundles) {
    orn::IAssetSource& src = *e.res;
    EXPECT_EQ(&e.res->AssetSource(), &src);
    std::vector<std::string> got;
    orn::IAssetHandle* kept = nullptr;
    src.GetAssetAsync("c1", [&](const std::string& n, orn::IAssetHandle* h, int err) {
        got.push_back(n + ":" + std::to_string(err));
        if (h != nullptr) {
            // The callback gets a handle it does not own; without its own reference the pointer
            // could not be used after the callback returns.
            h->AddRef();
            kept = h;
        }
    });
    EXPECT_TRUE(got.empty());
    e.Step();
    ASSERT_EQ(got, std::vector<std::string>{"c1:0"});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Name(), "c1");
    ASSERT_NE(kept->Asset(), nullptr);
    e.Step(2);
    EXPECT_NE(kept->Asset(), nullptr) << "held across frames";
    kept->Release();
    // The asset is counted as gone after a further frame, so the count is read only after this
    // step.
    e.Step();
    EXPECT_EQ(e.res->GetAssetBundleMgr().liveAssetCount(), 0u);
}

// Holders of the core handle keep a raw pointer, and the application ends its resource manager before the
// interface that holds screens and pooled objects: a held handle outlives the manager.
TEST_F(ResMgrTest, CoreHandleHeldPastTheManagerStaysValidUntilReleased) {
    std::vector<orn::IAssetHandle*> kept;
    orn::IAssetSource& src = *e.res;
    // The two requests for c1 get the same handle, which then carries two references, while c2 has
    // a handle of its own.
    for (const char* name : {"c1", "c1", "c2"}) {
        src.GetAssetAsync(name, [&](const std::string&, orn::IAssetHandle* h, int err) {
            ASSERT_EQ(err, 0);
            h->AddRef();
            kept.push_back(h);
        });
    }
    e.Step();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], kept[1]);
    EXPECT_EQ(kept[0]->RefCount(), 2);
    // Ending the manager takes the asset away and sets the visible count to zero, but the handle
    // objects stay alive for those who still hold the raw pointers.
    e.res->Shutdown();
    e.res.reset();
    for (orn::IAssetHandle* h : kept) {
        EXPECT_EQ(h->Asset(), nullptr);
        EXPECT_EQ(h->RefCount(), 0);
    }
    EXPECT_EQ(kept[2]->Name(), "c2");
    kept[0]->AddRef(); // a late reference is counted as well
    EXPECT_EQ(kept[0]->RefCount(), 1);
    kept[0]->Release();
    // kept[0] and kept[1] are one handle and it is released twice, matching the two references
    // taken in the callbacks. No handle may be touched after this loop.
    for (orn::IAssetHandle* h : kept)
        h->Release(); // the last of each frees it
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 0);
}

} // namespace
