#pragma once
// The log-in test world: a fresh host with the shipped log-in screens, a running application whose resource
// slot is a FakeResMgr (serving the built-in frames), whose HTTP slot is the real manager and whose game
// manager owns a real GUI root with the layers "ui_panel", "ui_dialog" and "ui_popup"; and the local test
// server with its "/auth/init" route, on plain HTTP (started by the threaded tests).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/config/AppDef.h"
#include "game/config/StartConf.h"
#include "game/startup/login/LoginTemplates.h"
#include "platform/engine/host/Host.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "server/TestServer.h"
#include "server/auth/AuthRoutes.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {

// Counts the application's exits (the quit buttons) and keeps the start's configuration, as the game's
// delegate does.
class ExitCounter : public orn::App::IAppDelegate, public IStartConfHolder {
public:
    const StartConf& StartConfig() const override { return start; }
    void OnStart(orn::App&) override {}
    void OnShutdown(orn::App&) override {}
    void OnExit(orn::App&) override { ++exits; }
    void OnRestart(orn::App&) override {}
    void OnPause(orn::App&) override {}
    void OnResume(orn::App&) override {}
    int exits = 0;
    StartConf start;
};

class LoginFixture : public orn::testing::CoreFixture {
protected:
    static constexpr const char* SECRET = "0123456789abcdef0123456789abcdef0123456789abcdef";

    LoginFixture() : server_(TestServerConfig{SECRET, "0.0.1.0001", false}), auth_(server_) {
        exits_.start.Secret = SECRET;
        guikit::RegisterGuiBuiltins();
        LoginTemplates::Register();
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        conf.Listener = &exits_;
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        for (const char* frame : {"ui_login.prefab", "ui_login_error.prefab", "ui_login_fatal.prefab",
                                  "ui_login_maintenance.prefab", "ui_login_msg.prefab",
                                  "ui_login_select_realm.prefab"})
            res_->AddAsset(frame, "");
        auto layer = [](const char* name, int order) {
            orn::GUIFrameLayer l;
            l.SetName(name);
            l.Order = order;
            l.StackControl = true;
            l.Mode = orn::GUIRenderMode::ScreenSpaceCamera;
            l.TopMode = orn::GUIRenderMode::ScreenSpaceCamera;
            return l;
        };
        config_.Layers = {std::make_shared<orn::GUIFrameLayer>(layer("ui_panel", 1)),
                          std::make_shared<orn::GUIFrameLayer>(layer("ui_popup", 2)),
                          std::make_shared<orn::GUIFrameLayer>(layer("ui_dialog", 3))};
        fm().Prepare(config_);
        // Socket and SDK threads log too.
        logId_ = orn::Logger::AddLogListener([this](orn::Logger::LogLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(linesMu_);
            lines_.push_back(line);
        });
    }
    ~LoginFixture() override {
        orn::Logger::RemoveLogListener(logId_);
        orn::App::Destroy();
        server_.Stop();
        AppDef::ResetDefaults();
    }

    // Shuts the application down while the test's own members (journals the delegates write) still live.
    void TearDown() override { orn::App::Destroy(); }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    orn::testing::FakeResMgr& res() { return *res_; }
    // Threaded tests only: the server listens on loopback.
    void StartServer() { EXPECT_TRUE(server_.Start()); }
    TestServer& server() { return server_; }
    AuthRoutes& auth() { return auth_; }
    bool Logged(const std::string& part) const {
        std::lock_guard<std::mutex> lock(linesMu_);
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(linesMu_);
        return lines_;
    }
    int Exits() const { return exits_.exits; }
    // The running start's configuration, as the application's delegate keeps it.
    StartConf& RunningConf() { return exits_.start; }

private:
    ExitCounter exits_;
    TestServer server_;
    AuthRoutes auth_;
    orn::testing::FakeResMgr* res_ = nullptr;
    orn::GUIFrameLayerConfig config_;
    mutable std::mutex linesMu_;
    std::vector<std::string> lines_;
    orn::Logger::ListenerId logId_ = 0;
};

} // namespace skarn::test
