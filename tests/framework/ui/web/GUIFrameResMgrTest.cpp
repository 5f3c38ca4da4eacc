// A screen whose template comes out of a bundle built at test time, through the application's real resource
// manager: the frame finds the manager's asset source, holds one reference while shown, and gives it back.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn {
namespace {

using FS = GUIFrame::FrameState;
using testing::Journal;

// Hands the test's resource manager (running on the test's download manager) to the application.
class ResAppFactory : public AppFactory {
public:
    // Keeps a reference to the fixture's owning pointer, because the manager is moved out only
    // when the application asks for it. After that the fixture's pointer is empty, and a second
    // request would return null.
    explicit ResAppFactory(std::unique_ptr<ResMgr>& res) : res_(res) {}
    std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot&) override { return std::move(res_); }
    std::unique_ptr<IGUIMgr> MakeGUIMgr() override { return MakeGUIMgrSlot(); }

private:
    std::unique_ptr<ResMgr>& res_;
};

// Runs the application on the test environment's host, with one bundle and one layer prepared. The
// application owns the resource manager once started, so `res` is only a view of it and must not
// be used after the application is destroyed.
struct GUIFrameResMgrTest : ::testing::Test {
    orn_test::BundleEnv e;
    ResMgr* res = nullptr;
    GUIFrameLayerConfig layers;
    eng::PhaseHookId hook{};
    Journal j;

    void SetUp() override {
        guikit::RegisterGuiBuiltins();
        eng::BundleWriter w;
        // The template's root has two children, whose names and order the first test looks for in
        // the loaded screen.
        w.Add("ui_b.prefab", "prefab", R"({"children":[{"name":"Title"},{"name":"Body"}]})");
        e.Cache("UI", w.Bytes());
        // Maps the asset to the bundle cached as UI. A screen with the id `ui_b` asks for
        // `ui_b.prefab`, so both names have to agree.
        e.Package("asset_map.txt", "ui_b.prefab:UI\n");
        e.Package("bundle_map.txt", "X:Y\n");

        // Must be read before App::Start, since the factory then moves the manager out of `e.res`.
        res = e.res.get();
        App::AppConfig conf;
        conf.Factory = std::make_shared<ResAppFactory>(e.res); // the application starts the manager
        App::Start(std::move(conf));
        ASSERT_EQ(App::Instance()->GetResMgr(), res);
        // Ties the application's update to the host's frames, so that `e.Step` and `e.Until` drive
        // it too. The null check covers frames that run when no application exists.
        hook = e.env.Host().host().AddPhaseHook(eng::Phase::Update, [] {
            if (App* app = App::Instance()) app->Update();
        });

        // The environment's preparation, less the start the application already made.
        std::vector<orn_test::PackageEntry> entries = e.pkg;
        // The indexes are written after all files have been registered, so they list them. This
        // one is added to a copy, leaving `e.pkg` as it was.
        entries.emplace_back("index.txt", e.pkgIndex.Text());
        orn_test::WritePackageZip(orn_test::ResEnv::Package(), entries);
        orn_test::WriteFile(e.cacheDir + "/index.txt", e.cacheIndex.Text());
        e.env.files.SetFile("index.txt", e.srvIndex.Text());
        ResMgrConfig c = e.Config();
        // These names must match the package entries written at the top of SetUp.
        c.asset_map_stream_file = "asset_map.txt";
        c.bundle_map_stream_file = "bundle_map.txt";
        c.asset_map_ota_file = c.bundle_map_ota_file = "";
        res->Prepare(&c);
        // Preparation runs over several frames. Waiting for an error as well ends the wait as soon
        // as it fails, and the next line then tells the two outcomes apart.
        ASSERT_TRUE(e.Until([&] { return res->IsReady() || res->IsError(); }));
        ASSERT_TRUE(res->IsReady());

        // The layer has to be registered before Info is called, because Info looks it up by name.
        GUIFrameLayer l;
        l.SetName("single");
        l.Order = 1;
        l.Mode = l.TopMode = GUIRenderMode::ScreenSpaceCamera;
        layers.Layers.push_back(std::make_shared<GUIFrameLayer>(l));
        fm().Prepare(layers);
    }
    void TearDown() override {
        // Stops the per-frame updates before the application goes away. The shutdown test has
        // already made both calls, so for it they run a second time here.
        e.env.Host().host().RemovePhaseHook(hook);
        App::Destroy();
    }

    GUIFrameMgr& fm() { return GUIMgr::Instance()->GUIFrameMgr(); }
    // Every logic object writes to the same journal, which the tests read through Has. Destroy as
    // the closed type makes a closed frame disappear, and the close test waits for exactly that.
    GUIFrameInfoPtr Info(const std::string& id) {
        auto info = std::make_shared<GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer("single");
        info->Logic = std::make_shared<testing::RecLogic>(j);
        info->ClosedType = GUIFrameClosedType::Destroy;
        return info;
    }
    bool StepTo(const std::string& id, FS state) {
        // The frame is looked up anew on every check, because it may not exist yet or may already
        // have been destroyed.
        return e.Until([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; });
    }
    bool Has(const std::string& line) const { return std::find(j.begin(), j.end(), line) != j.end(); }
};

TEST_F(GUIFrameResMgrTest, ScreenLoadsFromTheBundleAndGivesItsReferenceBackOnClose) {
    bool opened = false;
    fm().Open(Info("ui_b"), [&] { opened = true; });
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    EXPECT_TRUE(opened);
    // The trailing number is the load result: 0 here, and -1 in the test where no bundle holds the
    // asset.
    EXPECT_TRUE(Has("OnRootLoaded:ui_b.prefab:0"));

    GUIFrame* frame = fm().GetFrame("ui_b");
    // A weak reference lets the test ask after closing whether the root was destroyed, without
    // touching a dead object.
    eng::Weak<eng::SceneObject> root(frame->Root());
    ASSERT_NE(root.Get(), nullptr);
    EXPECT_EQ(root->transform()->parent(), fm().GetGUIFrameLayer("single")->LayerTransform);
    ASSERT_EQ(root->transform()->childCount(), 2);
    EXPECT_EQ(root->transform()->GetChild(0)->sceneObject()->name(), "Title");
    EXPECT_EQ(root->transform()->GetChild(1)->sceneObject()->name(), "Body");

    IAssetHandle* handle = frame->AssetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Name(), "ui_b.prefab");
    EXPECT_EQ(handle->RefCount(), 1);
    e.Step(3);
    EXPECT_EQ(handle->RefCount(), 1) << "held while shown";
    EXPECT_EQ(res->GetAssetBundleMgr().liveAssetCount(), 1u);
    // The count is at least 1 while the bundle is open and -1 once it is closed.
    EXPECT_GE(res->GetAssetBundleMgr().BundleCount("UI"), 1);

    fm().Close("ui_b");
    ASSERT_TRUE(e.Until([&] { return fm().GetFrame("ui_b") == nullptr; }));
    // The asset and its bundle are checked only after two more frames, which gives the manager
    // time to release what is no longer held.
    e.Step(2);
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_EQ(res->GetAssetBundleMgr().liveAssetCount(), 0u) << "the manager dropped the unheld asset";
    EXPECT_EQ(res->GetAssetBundleMgr().BundleCount("UI"), -1) << "and closed its bundle";
}

TEST_F(GUIFrameResMgrTest, ScreenNoBundleHoldsFailsAndIsDestroyed) {
    fm().Open(Info("ui_none"));
    // No frame is stepped before these checks: the failure is reported and the frame removed
    // within Open itself.
    EXPECT_TRUE(Has("OnRootLoaded:ui_none.prefab:-1"));
    EXPECT_EQ(fm().GetFrame("ui_none"), nullptr);
    e.Step(2);
    EXPECT_EQ(res->GetAssetBundleMgr().liveAssetCount(), 0u);
}

// Shutting down with a screen shown: the frame gives its reference back and every bundle is closed.
TEST_F(GUIFrameResMgrTest, ShutdownWithAShownScreenClosesItsBundle) {
    fm().Open(Info("ui_b"));
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    IAssetHandle* handle = fm().GetFrame("ui_b")->AssetHandle();
    ASSERT_NE(handle, nullptr);
    e.env.Host().host().RemovePhaseHook(hook);
    App::Destroy();
    // This count is static, so it can still be read once the application and its manager are gone.
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 0);
}

} // namespace
} // namespace orn
