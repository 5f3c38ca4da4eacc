#pragma once
// The client on the real host (real time, 30 fps, the package built from res/package/package.json) against
// the in-process test server with the log-in world and its push and chat peers. A test adds the worlds it
// needs, starts the client (StartClient, or StartAtHome for the fixture's own host) and reads the client's
// log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/screens/BlockScreen.h"
#include "game/config/StartupFactories.h"
#include "game/skarn/app/SkarnAppFactory.h"
#include "game/startup/Main.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneLoad.h"
#include "server/TestServer.h"
#include "server/stream/StreamPeerSet.h"
#include "server/world/LoginWorld.h"

namespace skarn::test {

class RealHostClientTest : public ::testing::Test {
protected:
    static constexpr const char* kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";
    using FS = orn::GUIFrame::FrameState;

    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("skarn_client_" + std::to_string(::getpid()) + "_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(root_ / "data/resources");
        TestServerConfig sc;
        sc.secret = kSecret;
        server_ = std::make_unique<TestServer>(sc);
        ASSERT_TRUE(server_->Start());
        world_ = std::make_unique<LoginWorldHost>(*server_);
        ASSERT_TRUE(world_->Start());
        std::ofstream(root_ / "data/resources/config.txt")
            << "http_server=" << server_->HttpUrl() << "\nsecret=" << kSecret
            << "\nenvironment=production\nauthenticator=device\nota=false\nhttps_certs_pro=false\n";
    }
    // A subclass quits the client (QuitClient) before it drops its own worlds, then calls this.
    void TearDown() override {
        QuitClient();
        if (logId_ != 0) orn::Logger::RemoveLogListener(logId_);
        logId_ = 0;
        world_.reset();
        if (server_) server_->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Ends the fixture's own host, if StartAtHome made one.
    void QuitClient() {
        if (!host_) return;
        host_->Quit();
        eng::SceneManager::RemoveSceneSource(scene_);
        StartupFactories::Reset();
        host_.reset();
    }

    // The client's host as the run starts it: this test's data root, the built package, 30 real-time frames a
    // second.
    eng::HostConfig ClientConfig() const {
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.packageArchive = SKARN_DEFAULT_PACKAGE;
        cfg.fps = 30;
        cfg.realtime = true;
        return cfg;
    }
    // The application's start re-initialises the logger, so the capture joins when the log-in state is made.
    void CaptureLogFromLogIn() {
        auto make = StartupFactories::loginState;
        StartupFactories::loginState = [this, make](const ServerInfo& server, const UserInfo& user) {
            if (logId_ == 0) {
                logId_ = orn::Logger::AddLogListener([this](orn::Logger::LogLevel, const std::string& text) {
                    std::lock_guard<std::mutex> lock(logMutex_);
                    log_.push_back(text);
                });
            }
            return make(server, user);
        };
    }
    // Installs the start-up factories with the log capture and loads the start scene; gives the scene source
    // to remove at the end.
    std::uint32_t StartClient() {
        InstallStartupFactories();
        CaptureLogFromLogIn();
        const std::uint32_t scene = Main::RegisterStartScene();
        eng::SceneManager::LoadScene(Main::START_SCENE);
        return scene;
    }
    // Frames until the home and top-bar screens show and home's first requests no longer block the screen,
    // for at most 60 s: a frame opened while another is still opening is refused, and a blocked screen eats
    // taps, so the screens a player taps come after this.
    bool RunUntilHomeShows(eng::Host& host) {
        return RunUntil(
            host, [] { return Ready("ui_home") && Ready("ui_top_bar") && !Blocked(); }, 60);
    }
    static bool Blocked() {
        const auto* view = Gm().GetView<orn::BlockScreenView>();
        return view != nullptr && view->blockReferenceCount() > 0;
    }
    // Makes the fixture's host, starts the client and runs it until home shows.
    bool StartAtHome() {
        host_ = std::make_unique<eng::Host>(ClientConfig());
        scene_ = StartClient();
        return RunUntilHomeShows(*host_);
    }

    bool RunUntil(eng::Host& host, const std::function<bool()>& pred, int seconds = 15) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            host.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    bool RunUntil(const std::function<bool()>& pred, int seconds = 15) {
        return RunUntil(*host_, pred, seconds);
    }

    static orn::GUIFrameMgr& Fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // Null before the interface is made.
    static orn::GUIFrame* FrameOf(const std::string& id) {
        return orn::GUIMgr::Instance() != nullptr ? Fm().GetFrame(id) : nullptr;
    }
    static FS StateOf(const std::string& id) {
        orn::GUIFrame* f = FrameOf(id);
        return f ? f->State() : FS::Closed;
    }
    static bool Ready(const std::string& id) { return StateOf(id) == FS::Ready; }
    static eng::SceneObject* RootOf(const std::string& id) {
        orn::GUIFrame* f = FrameOf(id);
        return f ? f->Root() : nullptr;
    }
    template <class L> static L* LogicOf(const std::string& id) {
        orn::GUIFrame* f = FrameOf(id);
        return f ? dynamic_cast<L*>(f->Logic()) : nullptr;
    }
    static orn::GameMgr& Gm() { return *orn::App::Instance()->GetGameMgr(); }

    int Logged(const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex_);
        int n = 0;
        for (const auto& l : log_)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    std::filesystem::path root_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<LoginWorldHost> world_;
    std::unique_ptr<eng::Host> host_;
    std::uint32_t scene_ = 0;
    orn::Logger::ListenerId logId_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

} // namespace skarn::test
