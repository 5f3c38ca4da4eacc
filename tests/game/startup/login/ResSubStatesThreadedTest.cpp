// The resource steps of the log-in chain ("init_mgrs" to "init_lua") with the real download manager, URL
// cache and resource manager over a package written at test time and the local test server's update files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/services/LocLangService.h"
#include "game/startup/login/LoginChain.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/StateDownload.h"
#include "game/startup/login/StateImgPoolPreload.h"
#include "game/startup/login/StateInitLua.h"
#include "game/startup/login/StateInitMgrs.h"
#include "game/startup/login/StatePreload.h"
#include "game/ui/UiFind.h"
#include "platform/engine/assets/bundle/BundleWriter.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/startup/login/ResLoginTestSupport.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

using Failure = FileRoutes::Failure;

// A header row naming the columns, then one text row, with "|" between the fields.
const char* kTexts = "key|text.zh-Hans\nID_A|a\n";

// Expected lines are looked up by id like the shown ones, so the tests hold no wording of their
// own.
std::string Loc(const char* id) {
    return orn::Localization::GetLocString(id);
}

// StageTexts has to run before StartApp, which writes the package from what was staged. Watch has
// to run after it, since the sub-state manager belongs to the log-in state StartApp creates.
class ResSubStatesTest : public ResLoginFixture {
protected:
    // The game's text table and the home image list in "text.bundle", with the maps naming them.
    void StageTexts(const std::string& festring, const std::string* homeList) {
        eng::BundleWriter w;
        std::string amap;
        // An empty table is left out of both the bundle and the map, which is how a test gets a
        // package without texts.
        if (!festring.empty()) {
            w.Add("festring.txt", "text", festring);
            amap += "festring.txt:text.bundle\n";
        }
        // Null leaves the list out altogether; a pointer to an empty string packs a list with no
        // images in it.
        if (homeList != nullptr) {
            w.Add("home_preload_list.txt", "text", *homeList);
            amap += "home_preload_list.txt:text.bundle\n";
        }
        // One entry that is always there keeps the bundle and the asset map from being empty when
        // both files are left out.
        w.Add("keep", "text", "k");
        amap += "keep:text.bundle\n";
        Package("text.bundle", w.Bytes());
        Package("asset_map.txt", amap);
        Package("bundle_map.txt", "X:Y\n");
        // The fixture's constructor cleared the map names, so they are set again for the maps just
        // packaged.
        AppDef::StreamAssetMapFile = "asset_map.txt";
        AppDef::StreamBundleMapFile = "bundle_map.txt";
    }
    // Records each step's name as it starts with the log-in screen's status line at that moment.
    void Watch() {
        // The line read here is the one the earlier steps left behind, as the new step is only
        // starting. Before the log-in screen has its logic, "-" is recorded.
        mgr().AddSubStateStarted([this](const std::string& name) {
            LoginFrameLogic* l = props().FrameLogic.get();
            started.push_back(name + "|" + (l ? l->GetStatus() : std::string("-")));
        });
    }
    // Gives the status recorded at the first start of that step: "preload|Text" yields "Text". The
    // "|" in the comparison keeps a name from matching a longer one that begins the same way.
    std::string StatusAt(const std::string& name) {
        for (const auto& s : started)
            if (s.starts_with(name + "|")) return s.substr(name.size() + 1);
        return "<not started>";
    }
    eng::SceneObject* LoginRoot() {
        orn::GUIFrame* f = fm().GetFrame("ui_login");
        return f ? f->Root() : nullptr;
    }
    // Asks the object's own active flag; a path that finds nothing counts as not shown.
    bool Shown(eng::SceneObject* root, const char* path) {
        eng::SceneObject* o = ui::FindObj(root, path);
        return o != nullptr && o->activeSelf();
    }
    // The number of frames stacked on the dialog layer. Tests step on after a failure and expect
    // 1, so a step that opened its dialog again on every frame would be caught.
    int FatalDialogs() { return fm().GetStackCount(fm().GetGUIFrameLayer("ui_dialog")); }
    template <class T> T* State(const char* name) { return dynamic_cast<T*>(mgr().GetState(name)); }

    std::string Dump() {
        std::string out;
        for (const auto& l : Lines())
            out += l + "\n";
        return out;
    }

    std::vector<std::string> started;
};

TEST_F(ResSubStatesTest, TheChainRunsFromTheManagersToTheScriptHost) {
    AppDef::CacheStreamRes = true;
    // An address that must lose: the reply carries the test server's address, and the reply goes
    // before AppDef.
    AppDef::OtaResUrl = "http://127.0.0.1:1/not-this-one";
    Serve("a.bin", std::string(2000, 'a'));
    Package("s1.bin", std::string(3000, 's'));
    const std::string home = "";
    StageTexts(kTexts, &home);
    files().SetPath("/img/p-300.png", std::string(300, 'p'));
    reply.add_imageurls(files().Url("/img/p-300.png"));
    reply.mutable_performanceprofile()->set_shaderlod(2);
    StartApp();
    // "auth_init" already started inside StartApp, so the first name recorded is "init_mgrs".
    Watch();
    std::vector<int> profiles;
    auto* render = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
    ASSERT_NE(render->PerformanceMgr(), nullptr);
    // Added before any frame has been stepped, so the profile from the reply cannot be applied
    // unnoticed.
    render->PerformanceMgr()->AddProfileAppliedListener(
        [&](PerformanceMgr& pm) { profiles.push_back(pm.Profile().shaderlod()); });
    // A weak reference, so the test can see later that the start-up screen was destroyed without
    // keeping it alive.
    eng::Weak<eng::SceneObject> loading = props().Loading;
    std::string initText;
    bool progressShown = false;
    // The start-up screen has to be read at this moment: "init_mgrs" has written its line, and
    // "download" has not yet replaced the screen.
    mgr().AddSubStateStarted([&](const std::string& name) {
        if (name != "download") return;
        eng::SceneObject* bottom = ui::FindObj(loading.Get(), "bottom");
        progressShown = Shown(bottom, "Progress") && Shown(bottom, "Status");
        if (auto* t = ui::FindComp<eng::Text>(bottom, "Status/Text")) initText = t->text();
    });

    ASSERT_TRUE(Pump([&] { return PastResourceSteps(); })) << Cur() << "\n" << Dump();
    // "init_mgrs": the start-up screen's line, the reply's profile and update server, then the delegate.
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(initText, Loc("ID_LOGIN_STATUS_INIT_MANAGERS"));
    // One entry means the profile was applied exactly once, with the reply's value.
    EXPECT_EQ(profiles, std::vector<int>{2});
    EXPECT_EQ(res().Loader().OtaServer, files().OtaBase());
    EXPECT_TRUE(res().Loader().EnableOta);
    EXPECT_EQ(journal, (std::vector<std::string>{"Start", "OnOrnMgrsFinish"}));
    std::vector<std::string> names;
    for (const auto& s : started)
        names.push_back(s.substr(0, s.find('|')));
    // The resource steps in order, then the account log-in (later steps may follow by now).
    const std::vector<std::string> expected{"init_mgrs",          "download", "preload",
                                            "ImgPoolPreload",     "StateLoadLocString",
                                            "init_lua",           "login_external_account", "account_login"};
    // Checked before the resize, which would fill a short list up with empty names.
    ASSERT_GE(names.size(), expected.size());
    names.resize(expected.size());
    EXPECT_EQ(names, expected);
    // "download": the log-in screen replaced the start-up screen; its counter ended at every byte.
    auto* dl = State<StateDownload>("download");
    ASSERT_NE(dl->LoginFrame(), nullptr);
    EXPECT_EQ(dl->LoginFrame()->ID, "ui_login");
    EXPECT_EQ(dl->LoginFrame()->Layer, fm().GetGUIFrameLayer("ui_panel"));
    EXPECT_EQ(dl->LoginFrame()->ClosedType, orn::GUIFrameClosedType::Destroy);
    EXPECT_TRUE(dl->LoginFrame()->BackwardForbidden);
    EXPECT_EQ(dl->LoginFrame()->Logic, props().FrameLogic);
    ASSERT_NE(LoginRoot(), nullptr);
    EXPECT_FALSE(loading) << "the start-up screen is destroyed";
    // 2000 bytes of a.bin and 300 of the image are 2300, and 2300/1024 is 2.246, shown as 2.2.
    // Without the image it would read 2.0.
    EXPECT_EQ(StatusAt("preload"), Loc("ID_LOGIN_STATUS_DOWNLOAD") + " (2.2/2.2K)");
    EXPECT_EQ(files().Count("/ota/a.bin"), 1);
    EXPECT_EQ(files().Count("/img/p-300.png"), 1);
    // "preload": every package file is in the cache now.
    EXPECT_EQ(orn_test::ReadFile(AppDef::CacheFolder + "/s1.bin"), std::string(3000, 's'));
    // Only the beginning is compared, since the byte counts depend on the size of the bundle the
    // writer produced.
    EXPECT_TRUE(StatusAt("ImgPoolPreload").starts_with(Loc("ID_LOGIN_STATUS_DECOMPRESS_ASSETS") + " ("))
        << StatusAt("ImgPoolPreload");
    // An empty image list: no counter.
    EXPECT_EQ(StatusAt("StateLoadLocString"), Loc("ID_LOGIN_STATUS_PRELOAD_IMG_POOL"));
    EXPECT_EQ(Logged("no img to be preloaded:home_preload_list.txt"), 1);
    EXPECT_EQ(StatusAt("init_lua"), Loc("ID_LOGIN_STATUS_LOAD_LOC_LANG_FILE"));
    ASSERT_NE(gm().GetService("LocLangService"), nullptr);
    // Scripts off: "init_lua" handed on from its Init without writing its line.
    EXPECT_EQ(StatusAt("login_external_account"), StatusAt("init_lua"));
    EXPECT_TRUE(lua().starts.empty());
}

TEST_F(ResSubStatesTest, WithoutPackageCachingPreloadShowsNothingAndAMissingTextTableIsFatal) {
    // Neither file is packed, so text.bundle holds just "keep" and the text table cannot be found.
    StageTexts("", nullptr);
    StartApp();
    Watch();
    ASSERT_TRUE(Pump([&] { return fm().GetFrame("ui_login_fatal") != nullptr; })) << Cur() << "\n" << Dump();
    // "preload" wrote no line of its own, so the one "download" left is still there when the next
    // step starts.
    EXPECT_EQ(StatusAt("ImgPoolPreload"), StatusAt("preload"));
    EXPECT_EQ(Cur(), "StateLoadLocString");
    EXPECT_EQ(Logged("fail to load loc lang file."), 1);
    th().Step(5);
    EXPECT_EQ(FatalDialogs(), 1);
}

TEST_F(ResSubStatesTest, TheShippedPackageCarriesTheScreensAndTextsThroughTheChain) {
    // Has to be set before StartApp, which then builds the package with the package tool and stops
    // the kit from answering the frame requests.
    shippedPackage = true;
    AppDef::CacheStreamRes = true;
    AppDef::StreamAssetMapFile = "asset_map.txt";
    AppDef::StreamBundleMapFile = "bundle_map.txt";
    // The constructor listed pkeep.bin in the server's index without serving it, because the
    // staged package holds the same file. The shipped package replaces that one, so the entry is
    // dropped; srv.bin then keeps the index from being empty.
    srvIndex_ = {};
    Serve("srv.bin", "s");
    StartApp();
    ASSERT_TRUE(Pump([&] { return PastResourceSteps(); })) << Cur() << "\n" << Dump();
    ASSERT_NE(LoginRoot(), nullptr) << "\"ui_login\" opened from the package's ui.bundle";
    // No request reached the kit's store, so the frame came through the real resource manager.
    EXPECT_EQ(res().frames.RequestCount("ui_login.prefab"), 0);
    EXPECT_NE(ui::FindComp<eng::Text>(LoginRoot(), "bottom/Status/Text"), nullptr);
    auto* texts = dynamic_cast<LocLangService*>(gm().GetService("LocLangService"));
    ASSERT_NE(texts, nullptr);
    EXPECT_TRUE(texts->IsReady());
    EXPECT_EQ(Logged("no img to be preloaded:home_preload_list.txt"), 1);
}

TEST_F(ResSubStatesTest, InitMgrsErrorShowsTheFatalPanelOnce) {
    AppDef::StreamBundleMapFile = "bundle_map.txt"; // not in the package
    StartApp();
    ASSERT_TRUE(Pump([&] { return Logged("state init mgrs error") == 1; }));
    // More frames after the error show that it is reported once and not on every update.
    th().Step(10);
    EXPECT_EQ(Logged("state init mgrs error"), 1);
    EXPECT_TRUE(res().IsError());
    // The log-in screen is not open yet in this step, so the failure shows on the start-up
    // screen's own panel.
    EXPECT_TRUE(Shown(props().Loading.Get(), "Fatal"));
    EXPECT_EQ(Cur(), "init_mgrs");
    // Without "OnOrnMgrsFinish": the delegate is not told that the managers are done when they
    // failed.
    EXPECT_EQ(journal, std::vector<std::string>{"Start"});
}

TEST_F(ResSubStatesTest, AFailedDownloadOpensTheFatalDialogOnce) {
    Serve("a.bin", "aaaa");
    Serve("f.bin", std::string(1048577, 'f'));
    files().Fail(FileRoutes::OtaPath("f.bin"), Failure::Status500);
    StartApp();
    ASSERT_TRUE(Pump([&] { return fm().GetFrame("ui_login_fatal") != nullptr; }));
    th().Step(20);
    EXPECT_EQ(FatalDialogs(), 1);
    EXPECT_EQ(Cur(), "download");
    // The comma closes the file name in the searched text, so a longer name would not match.
    EXPECT_EQ(Logged("download ota asset failed:f.bin,"), 1);
    auto* title = ui::FindComp<eng::Text>(fm().GetFrame("ui_login_fatal")->Root(), "Title/Text");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), Loc("ID_LOGIN_FATAL_TITLE"));
    // Over one MB in all: the whole line is in M; the failed file counts as done.
    auto* status = ui::FindComp<eng::Text>(LoginRoot(), "bottom/Status/Text");
    // 4 and 1048577 bytes make 1048581, above the 1048576 up to which the line stays in K.
    EXPECT_EQ(status->text(), Loc("ID_LOGIN_STATUS_DOWNLOAD") + " (1.0/1.0M)");
    EXPECT_TRUE(State<StateDownload>("download")->DownloadEnded());
    // The chain is still in "download" after the failure, so Stop is called by hand to see the
    // status row hidden.
    State<StateDownload>("download")->Stop();
    EXPECT_FALSE(Shown(ui::FindObj(LoginRoot(), "bottom"), "Status"));
}

TEST_F(ResSubStatesTest, AStillDownloadWritesItsLineOnceAndTheBarFollows) {
    // Exactly 1048576 bytes, the largest total still written in K, hence 1024.0K below.
    Serve("s.bin", std::string(1048576, 's'));
    files().Fail(FileRoutes::OtaPath("s.bin"), Failure::Stall);
    StartApp();
    ASSERT_TRUE(Pump([&] { return State<StateDownload>("download")->DownloadStarted(); }));
    auto* status = ui::FindComp<eng::Text>(LoginRoot(), "bottom/Status/Text");
    ASSERT_NE(status, nullptr);
    th().Step(3);
    EXPECT_EQ(status->text(), Loc("ID_LOGIN_STATUS_DOWNLOAD") + " (0.0/1024.0K)");
    // A write would make a new text; a still download makes none.
    const std::string before = status->text();
    status->SetText("changed by the test");
    th().Step();
    EXPECT_EQ(status->text(), before) << "a differing line is written again";
    EXPECT_TRUE(Shown(ui::FindObj(LoginRoot(), "bottom"), "Progress"));
    auto* bar = ui::FindComp<orn::OrnProgressBar>(LoginRoot(), "bottom/Progress/orn_progress_bar");
    ASSERT_NE(bar, nullptr);
    // The bar is compared with the downloader's own value, so the test need not know how progress
    // is worked out.
    EXPECT_FLOAT_EQ(bar->Percent(), State<StateDownload>("download")->Downloader().Progress());
    EXPECT_EQ(Cur(), "download");
    server().Stop(); // ends the stall
}

TEST_F(ResSubStatesTest, AFailedPackageFileOpensTheFatalDialogOnce) {
    AppDef::CacheStreamRes = true;
    // Adds the index line without the file, so "preload" looks for something the package does not
    // hold.
    pkgIndex_.Add("gone.bin", "xyz");
    StartApp();
    ASSERT_TRUE(Pump([&] { return fm().GetFrame("ui_login_fatal") != nullptr; }));
    th().Step(10);
    EXPECT_EQ(FatalDialogs(), 1);
    EXPECT_EQ(Cur(), "preload");
    EXPECT_EQ(Logged("preload file failed:gone.bin,"), 1);
}

TEST_F(ResSubStatesTest, ImagePreloadCountsAndGoesOnWithErrors) {
    // None of the three images is in the package. The counter must still reach 3/3, as a failed
    // image counts as done and the chain goes on.
    const std::string home = "i0\ni1\ni2";
    StageTexts(kTexts, &home);
    AppDef::CacheStreamRes = true;
    StartApp();
    // The pool is added once StartApp has made the game manager and before any frame is stepped,
    // so it is there when the preload step looks for it.
    gm().AddService(std::make_unique<orn::ImgPool>());
    Watch();
    ASSERT_TRUE(Pump([&] { return PastResourceSteps(); }));
    EXPECT_EQ(StatusAt("StateLoadLocString"), Loc("ID_LOGIN_STATUS_PRELOAD_IMG_POOL") + " 3/3");
    EXPECT_EQ(Logged("preload img pool err:home_preload_list.txt,i1,-10"), 1);
}

TEST_F(ResSubStatesTest, ScriptHostStartsWithItsParametersAndHandsOnOrFailsOnce) {
    // Replaced before StartApp, which hands the reply to the test server.
    reply = AuthInitReplies::RegionForbidden(); // the chain stays in "auth_init"
    StartApp();
    // The double exists only after StartApp, and ChangeState below starts the step at once, so its
    // answers are set in between.
    lua().enable = true;
    // Makes the double call errCb from inside StartLua. That logs a line but does not fail the
    // step, which keeps waiting for ready or error.
    lua().startError = "no core bundle";
    mgr().ChangeState("init_lua");
    EXPECT_EQ(Cur(), "init_lua");
    ASSERT_EQ(lua().starts.size(), 1u);
    const orn::ScriptStartParams& p = lua().starts[0];
    EXPECT_EQ(p.luaDir, AppDef::LuaDir());
    EXPECT_EQ(p.bindingLuaDir, AppDef::BindingLuaDir());
    EXPECT_EQ(p.delegateCreator, "OrnLuaDelegateCreator");
    EXPECT_EQ(p.binder, "OrnLuaBindler");
    EXPECT_EQ(p.luaCoreBundle, AppDef::LuaCoreBundle);
    EXPECT_EQ(p.luaGameBundle, AppDef::LuaGameBundle);
    EXPECT_EQ(p.luaCorePath, AppDef::LuaCoreLocalPath());
    EXPECT_EQ(p.luaGamePath, AppDef::LuaGameLocalPath());
    EXPECT_EQ(Logged("lua start error: no core bundle"), 1);
    th().Step(3);
    EXPECT_EQ(Cur(), "init_lua");

    lua().error = true;
    ASSERT_TRUE(Pump([&] { return fm().GetFrame("ui_login_fatal") != nullptr; }));
    th().Step(10);
    EXPECT_EQ(Logged("state init lua error"), 1);
    EXPECT_EQ(FatalDialogs(), 1);

    // The error flag is still set, yet ready moves the chain on. One frame is enough to pass
    // through "login_external_account" as well.
    lua().ready = true;
    th().Step();
    EXPECT_EQ(Cur(), "account_login");
}

TEST_F(ResSubStatesTest, ScriptHostOffHandsOnFromInit) {
    reply = AuthInitReplies::RegionForbidden();
    StartApp();
    mgr().ChangeState("init_lua");
    // No frame was stepped: with scripts off the chain moves on within the ChangeState call
    // itself.
    EXPECT_EQ(Cur(), "account_login");
    EXPECT_TRUE(lua().starts.empty());
}

// Downloads verify against the certificates the start-up read from "certs".
class DownloadCertificatesTest : public orn::testing::CoreFixture {
protected:
    DownloadCertificatesTest() : server(HttpsFileServer()) {
        server.Start();
        // No application is started in this fixture, so the coroutine manager is set up and taken
        // down by hand.
        orn::CoroutineMgr::Init();
    }
    ~DownloadCertificatesTest() override {
        orn::CoroutineMgr::DeInit();
        server.Stop();
        AppDef::ResetDefaults();
    }
    // Downloads one address through managers made for this call, so the certificates in AppDef at
    // that moment apply. Returns the cache's status, or 99 if no answer came within the wait.
    int Fetch(const std::string& url) {
        orn::DownloadMgr dl;
        const orn::DownloadMgrConfig conf = StateInitMgrs::DownloadConfig();
        dl.Prepare(&conf);
        orn::CacheAssetMgr cache(dl);
        // A new folder for each call ("/urlcache1", "/urlcache2"), so the second fetch cannot be
        // answered from the file the first one stored.
        cache.Prepare({th().root() + "/urlcache" + std::to_string(++n), ""});
        int status = 1;
        bool done = false;
        cache.GetAsset(url, [&](const std::string&, const orn::CacheAssetStatus& st) {
            status = st.status;
            done = true;
        });
        orn::testing::PumpPacedUntil(
            th().clock(), [&] { return done; },
            [&] {
                // Without an application nothing else updates the two managers, so each paced
                // frame does it here before stepping the host.
                dl.Update();
                cache.Update();
                th().Step();
            },
            std::chrono::microseconds(200), orn::testing::PumpBound::Both(20000));
        dl.Shutdown();
        return done ? status : 99;
    }
    TestServer server;
    // Declared after the server because it is built from it, and members are initialised in the
    // order of their declaration.
    FileRoutes files{server};
    int n = 0;
};

TEST_F(DownloadCertificatesTest, AnHttpsUpdateFileDownloadsOnlyWithTheServersCertificate) {
    ASSERT_GT(server.HttpsPort(), 0);
    files.SetPath("/ota/a.bin", "abc");
    const std::string url = server.HttpsUrl() + "/ota/a.bin";
    AppDef::CertificatesPem = server.CertificatePem();
    EXPECT_EQ(StateInitMgrs::DownloadConfig().trusted_certificates_pem, server.CertificatePem());
    EXPECT_EQ(Fetch(url), orn::CacheAssetStatus::ST_OK);
    AppDef::CertificatesPem.clear();
    EXPECT_NE(Fetch(url), orn::CacheAssetStatus::ST_OK);
    // Still one request: without the certificate the connection ended before the file was asked
    // for.
    EXPECT_EQ(files.Count("/ota/a.bin"), 1);
}

} // namespace
} // namespace skarn::test
