/*
 * Starts a complete application on the test host and lets tests drive it frame by frame. The
 * constructor starts the app, ties it to the host's phases, prepares the layers, registers the
 * templates and adds the model and controller. Tests then open frames by id, step until a
 * condition holds, and read or click objects by path. A server exists only after UseServer;
 * TearDown then shuts down the HTTP side and the server while the app is still alive, and the
 * destructor destroys the app.
 */
#pragma once
// Fixture of the settings screens: the GUI with the authored layers, the shipped settings templates, the
// shared dialog, info popup and toast screens in the fake bundle store; the local test server's social world
// behind the real router (block-screen filter); the settings model and controller.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/config/AppDef.h"
#include "game/services/LocalizationMgr.h"
#include "game/social/settings/UserSettingController.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/settings/ui/SettingsTemplates.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/social/settings/ui/UserSettingLangLogic.h"
#include "game/social/settings/ui/UserSettingLogic.h"
#include "game/social/settings/ui/UserSettingPopups.h"
#include "game/ui/UiFind.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/sdk/MarloSDKFake.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "server/TestServer.h"
#include "server/social/SocialWorld.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/CommonKit.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;

// Counts the application's restarts (each runs in the frame after it was asked for).
struct RestartCounter : orn::App::IAppDelegate {
    int restarts = 0;
    void OnStart(orn::App&) override {}
    void OnShutdown(orn::App&) override {}
    void OnExit(orn::App&) override {}
    void OnRestart(orn::App&) override { ++restarts; }
    void OnPause(orn::App&) override {}
    void OnResume(orn::App&) override {}
};

class SettingsTest : public orn::testing::CoreFixture {
protected:
    // The SDK fake, the GUI builtins and the bundle store are installed before the app starts.
    // Templates can be added only afterwards, because Add needs res_.
    SettingsTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        eng::sdk::MarloSDKFake::Install();
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        // res_ is still null when handed to the factory and is used right after the start, so it
        // is filled in between.
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        // The app keeps a pointer to this member, so it has to be destroyed before the fixture's
        // members are; the destructor body sees to that.
        conf.Listener = &app;
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        // The hooks look up the instance on each frame instead of capturing it, so a frame without
        // an app does nothing.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        Add(UserSettingLogic::ID, SettingsTemplates::Panel());
        Add(UserSettingGraphicsLogic::ID, SettingsTemplates::Graphics());
        Add(UserSettingLangLogic::ID, SettingsTemplates::Lang());
        Add(UserSettingProducersLogic::ID, SettingsTemplates::Producers());
        Add(UserSettingAccountLogic::ID, SettingsTemplates::Account());
        Add("ui_user_setting_terms", SettingsTemplates::Terms());
        // These templates carry complete asset names, so they bypass Add, which would append the
        // .prefab ending.
        for (const uikit::Tpl& t : {skarnkit::CommonDialog(), skarnkit::InfoPopup(), guikit::ToastScreen(),
                                    guikit::ToastItem()}) {
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        model = gm().AddModel(std::make_unique<UserSettingModel>());
        ctl = gm().AddController(std::make_unique<UserSettingController>());
    }
    // The app goes first, while the listener and stores still exist. Localization and AppDef are
    // global state, reset so that the next test starts from the defaults.
    ~SettingsTest() override {
        orn::App::Destroy();
        LocalizationMgr::ResetForTest();
        AppDef::ResetDefaults();
    }
    // The local test server and the router; for the tests that send requests.
    void UseServer() {
        // Must be called before world or router is used. A failed ASSERT leaves only this
        // function, with the router unset, and the caller runs on. The world is attached before
        // the server starts, so it is in place for the first request.
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        world = std::make_unique<SocialWorld>(*server);
        ASSERT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl());
    }
    // The world refers to the server and is dropped first. Held answers are released before the
    // HTTP manager shuts down and the server stops, so neither is left with a pending request. A
    // subclass that overrides this has to call it.
    void TearDown() override {
        if (!server) return;
        world.reset();
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // The store holds the template and the resource manager maps the same name to the bundle; a
    // frame needs both to load.
    void Add(const std::string& id, eng::TemplateBuilder b) {
        store_->Add(id + ".prefab", std::move(b));
        res_->AddAsset(id + ".prefab", store_->bundle());
    }

    // A frame that no longer exists counts as Closed, so waiting for Closed works whether the
    // manager keeps the frame or removes it.
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    // Steps until the frame is in `state`: `frames` at least, then on while an answer is on its way, until
    // both clocks have passed 10 s.
    bool StepTo(const std::string& id, FS state, int frames = 60) {
        return StepUntil([&] { return StateOf(id) == state; }, frames);
    }
    bool StepUntil(const std::function<bool()>& pred, int frames = 60) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::AtLeastFrames(frames, 10000));
    }
    eng::SceneObject* Root(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    // Null when the frame is missing or its logic is not a T.
    template <class T> T* Logic(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? dynamic_cast<T*>(f->Logic()) : nullptr;
    }
    // The placeholder keeps a missing text object apart from one whose text is empty.
    std::string TextAt(const std::string& id, const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        return t ? t->text() : "<none>";
    }
    // A missing button fails the test but only leaves this helper, so the steps after the call
    // still run.
    void Click(const std::string& id, const std::string& path) {
        auto* b = ui::FindComp<eng::Button>(Root(id), path);
        ASSERT_NE(b, nullptr) << path;
        b->onClick.Invoke();
    }
    // Opens the panel from a fresh descriptor and waits until it is shown.
    UserSettingLogic* OpenPanel() {
        // Made on the first call and kept, so later openings in one test pass the same descriptor.
        if (!panelInfo) panelInfo = UserSettingLogic::MakeInfo();
        fm().Open(panelInfo);
        // An EXPECT, since the function returns a value; after a failure the result may be null.
        EXPECT_TRUE(StepTo(UserSettingLogic::ID, FS::Ready));
        return Logic<UserSettingLogic>(UserSettingLogic::ID);
    }
    static std::string Panel(const std::string& path) { return std::string(UserSettingLogic::BASE) + path; }

    RestartCounter app;
    orn::test::HookDoubles hooks;
    UserSettingModel* model = nullptr;
    UserSettingController* ctl = nullptr;
    orn::GUIFrameInfoPtr panelInfo;
    // Declared before world, so that world, which holds on to it, is destroyed first.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<SocialWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
};

} // namespace skarn::test
