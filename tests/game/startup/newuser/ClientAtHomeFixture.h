#pragma once
// The client on the real host (real time, 30 fps, the package built from res/package/package.json) against the
// in-process test server's worlds as `--world default` puts them together for home: the log-in world with its
// push and chat peers and the match content's tables, the chat world and its routes, the economy world with
// its mails, and the social world with the chat partners u2 and u3 and one message from u2 waiting. A test scripts the worlds, starts the
// client (StartAtHome), which runs until home and the top bar show, then taps as a player does.
#include <gtest/gtest.h>

#include <chrono>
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
#include "game/config/StartupFactories.h"
#include "game/rooms/RoomSeams.h"
#include "game/skarn/app/SkarnAppFactory.h"
#include "game/startup/Main.h"
#include "game/ui/UiFind.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "protocol/user.pb.h"
#include "tests/game/rooms/PointerTap.h"
#include "tests/server/TestServer.h"
#include "tests/server/battle/BattleContent.h"
#include "tests/server/chat/ChatRoutes.h"
#include "tests/server/chat/ChatWorld.h"
#include "tests/server/economy/EconomyWorld.h"
#include "tests/server/economy/MailWorld.h"
#include "tests/server/social/SocialWorld.h"
#include "tests/server/stream/StreamPeerSet.h"
#include "tests/server/world/LoginWorld.h"

namespace skarn::test {

class ClientAtHomeTest : public ::testing::Test {
protected:
    static constexpr const char* kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";
    static constexpr const char* kWaiting = "Good game! Rematch later?";
    using FS = orn::GUIFrame::FrameState;

    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("skarn_newuser_" + std::to_string(::getpid()) + "_" +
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
        // The match content's tables first, as the default world has them (the economy's redeemer rows join them).
        proto::AuthUserLoginResult reply = InstallBattleContent(world_->World());
        chat_ = std::make_unique<ChatWorld>(world_->Peers().Chat());
        reply = chat_->Install(world_->World(), reply);
        chatRoutes_ = std::make_unique<ChatRoutes>(*server_);
        economy_ = std::make_unique<EconomyWorld>(*server_, &world_->Peers().Push());
        mail_ = std::make_unique<MailWorld>(*server_, *economy_);
        proto::SysMail welcome = MailWorld::Mail("mail_welcome", true, false);
        welcome.set_title("Welcome");
        welcome.set_content("Welcome to the arena.");
        mail_->SetMails({welcome});
        reply = mail_->Install(reply);
        reply = economy_->Install(world_->World(), reply);
        reply = InstallSocialContent(world_->World(), reply);
        social_ = std::make_unique<SocialWorld>(*server_, world_->World(), reply);
        social_->SetPushPeer(&world_->Peers().Push());
        proto::UserProfile partner;
        partner.set_uid("u2");
        partner.set_name("Rookie Two");
        social_->AddPlayer(partner);
        proto::UserProfile third;
        third.set_uid("u3");
        third.set_name("Rookie Three");
        social_->AddPlayer(third);
        chat_->Push("u1", "u2", "pm", kWaiting);
    }
    void TearDown() override {
        if (host_) {
            host_->Quit();
            eng::SceneManager::RemoveSceneSource(scene_);
            StartupFactories::Reset();
            host_.reset();
        }
        if (logId_ != 0) orn::Logger::RemoveLogListener(logId_);
        social_.reset();
        mail_.reset();
        economy_.reset();
        chatRoutes_.reset();
        chat_.reset();
        world_.reset();
        if (server_) server_->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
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
    // Installs the start-up factories with the log capture (joined when the log-in state is made, since the
    // application's start re-initialises the logger) and loads the start scene; gives the scene source.
    std::uint32_t StartClient() {
        InstallStartupFactories();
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
        const std::uint32_t scene = Main::RegisterStartScene();
        eng::SceneManager::LoadScene(Main::START_SCENE);
        return scene;
    }
    // Frames until the home and top-bar screens show, for at most 60 s: a frame opened while another is still
    // opening is refused, so the screens a player taps come after this.
    bool RunUntilHomeShows(eng::Host& host) {
        return RunUntil(host, [] { return Ready("ui_home") && Ready("ui_top_bar"); }, 60);
    }
    // Makes the host, starts the client and runs it until home shows.
    bool StartAtHome() {
        host_ = std::make_unique<eng::Host>(ClientConfig());
        scene_ = StartClient();
        return RunUntilHomeShows(*host_);
    }

    // The top bar's look at home (portrait, resources, option and chat buttons), registered as the home
    // screen's logic registers it at its root load: the client's home row still runs the null logic.
    void ShowHomesTopBarLook() {
        ITopBar* bar = Gm().GetView<ITopBar>();
        ASSERT_NE(bar, nullptr);
        bar->RegisterTopBarStyle("ui_home", ITopBar::TopBarStyle::PortraitResourceButtons, "");
        host_->Run(1);
    }

    bool RunUntil(eng::Host& host, const std::function<bool()>& pred, int seconds = 15) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            host.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return pred();
    }
    bool RunUntil(const std::function<bool()>& pred, int seconds = 15) { return RunUntil(*host_, pred, seconds); }
    // Frames with a little real time between them, for answers that must not come.
    void Quiet(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            host_->Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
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

    // A finger's press and release at the centre of `path` under frame `frame`, a frame apart, through the
    // host's touch driver: whatever lies on top there gets it.
    void Tap(const std::string& frame, const std::string& path) {
        eng::SceneObject* o = ui::FindObj(RootOf(frame), path);
        ASSERT_NE(o, nullptr) << frame << ": " << path;
        const eng::Vector2 at = ScreenPointOf(o);
        if (eng::EventSystem* es = eng::EventSystem::current()) {
            const eng::RaycastResult top = es->RaycastTop(at);
            EXPECT_TRUE(top.gameObject == o || (top.gameObject && top.gameObject->transform()->IsChildOf(o->transform())))
                << frame << ": " << path << " is under " << (top.gameObject ? top.gameObject->name() : "nothing")
                << " at " << at.x << "," << at.y << Describe(o);
        }
        eng::TouchDriver& touch = eng::TouchDriver::Of(*host_);
        ASSERT_TRUE(touch.Press(0, at));
        host_->Run(1);
        ASSERT_TRUE(touch.Release(0));
        host_->Run(1);
    }

    static std::string Describe(eng::SceneObject* o) {
        std::string out;
        for (eng::Transform* t = o->transform(); t != nullptr; t = t->parent()) {
            auto* rt = t->sceneObject()->GetComponent<eng::RectTransform>();
            eng::Vector3 c[4];
            if (rt) rt->GetWorldCorners(c);
            auto* g = t->sceneObject()->GetComponent<eng::Graphic>();
            auto* cv = t->sceneObject()->GetComponent<eng::Canvas>();
            out += "\n  " + t->sceneObject()->name() + (t->sceneObject()->activeInHierarchy() ? " active" : " inactive") +
                   (g ? (g->raycastTarget ? " graphic(ray)" : " graphic") : "") + (cv ? " canvas" : "") +
                   (rt ? " [" + std::to_string(c[0].x) + "," + std::to_string(c[0].y) + " .. " + std::to_string(c[2].x) +
                             "," + std::to_string(c[2].y) + "]"
                       : "");
        }
        return out;
    }
    int Logged(const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex_);
        int n = 0;
        for (const auto& l : log_)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Assets the client asked for that the package does not hold, templates it could not build, and screens
    // still standing in for others.
    int NotShipped() {
        return Logged("no bundle for asset:") + Logged("bundle ui.bundle: asset") + Logged("not available:");
    }
    int Requested(const std::string& path) const {
        int n = 0;
        for (const auto& r : server_->Requests())
            n += r.path == path;
        return n;
    }

    std::filesystem::path root_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<LoginWorldHost> world_;
    std::unique_ptr<ChatWorld> chat_;
    std::unique_ptr<ChatRoutes> chatRoutes_;
    std::unique_ptr<EconomyWorld> economy_;
    std::unique_ptr<MailWorld> mail_;
    std::unique_ptr<SocialWorld> social_;
    std::unique_ptr<eng::Host> host_;
    std::uint32_t scene_ = 0;
    orn::Logger::ListenerId logId_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

} // namespace skarn::test
