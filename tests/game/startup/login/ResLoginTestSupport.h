#pragma once
// The log-in world of the resource steps: as LoginFixture, but the application's download, URL-cache and
// resource slots are the real managers (the resource manager answers the log-in frames from the kit's store
// as FakeResMgr does, everything else from its package, cache and update server), the script slot is a
// double the test drives, the render manager is the game's, and the local test server serves the update
// server's files on plain HTTP (and HTTPS). Socket tests only (*ThreadedTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/ResAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/config/AppDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/startup/login/CoreLoginDelegate.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginChain.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/tools/mkpackage/lib/MkPackage.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/host/Host.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "server/TestServer.h"
#include "server/auth/AuthRoutes.h"
#include "server/files/FileRoutes.h"
#include "tests/support/resfixtures/ResFixtures.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {

// The real resource manager; ".prefab" requests (the log-in frames) go to a FakeResMgr over the kit's store.
class FramesResMgr : public orn::ResMgr {
public:
    explicit FramesResMgr(orn::DownloadMgr& dl) : orn::ResMgr(dl) { frames.Start(); }
    using orn::ResMgr::GetAssetAsync;
    void GetAssetAsync(const std::string& name, orn::AssetListener listener) override {
        if (framesFromKit && name.ends_with(".prefab"))
            frames.GetAssetAsync(name, std::move(listener));
        else
            orn::ResMgr::GetAssetAsync(name, std::move(listener));
    }
    void Update() override {
        orn::ResMgr::Update();
        frames.Update();
    }
    void Shutdown() override {
        frames.Shutdown();
        orn::ResMgr::Shutdown();
    }
    orn::testing::FakeResMgr frames;
    bool framesFromKit = true; // false: the frames come from the package's "ui.bundle" too
};

// The script host as the test wants it; StartLua records its parameters.
class ScriptSlotDouble : public orn::IScriptSlot {
public:
    void Start() override {}
    void Update() override { ++updates; }
    void Shutdown() override {}
    bool Enable() const override { return enable; }
    void StartLua(const orn::ScriptStartParams& p) override {
        starts.push_back(p);
        if (p.errCb && !startError.empty()) p.errCb(startError);
    }
    bool IsReady() const override { return ready; }
    bool IsError() const override { return error; }
    void GC() override {}
    void EmitEvent(const std::string&, std::vector<std::any>) override {}

    bool enable = false;
    bool ready = false;
    bool error = false;
    std::string startError;
    int updates = 0;
    std::vector<orn::ScriptStartParams> starts;
};

class ResLoginAppFactory : public orn::ResAppFactory {
public:
    ResLoginAppFactory(FramesResMgr*& res, ScriptSlotDouble*& lua) : res_(res), lua_(lua) {}
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot& dl) override {
        auto* real = dynamic_cast<orn::DownloadMgr*>(&dl);
        if (real == nullptr) return nullptr;
        auto r = std::make_unique<FramesResMgr>(*real);
        res_ = r.get();
        return r;
    }
    std::unique_ptr<orn::IScriptSlot> MakeLuaMgr(bool) override {
        auto l = std::make_unique<ScriptSlotDouble>();
        lua_ = l.get();
        return l;
    }
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override { return orn::MakeGUIMgrSlot(); }
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override { return orn::MakeHttpMgrSlot(); }

private:
    FramesResMgr*& res_;
    ScriptSlotDouble*& lua_;
};

inline constexpr const char* kResLoginSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";

// The core wave (router with its filters, metadata), ready at once, recording the hooks.
class ResRecDelegate : public ILoginDelegate {
public:
    explicit ResRecDelegate(std::vector<std::string>& j) : j_(j) {}
    void Start(LoginState& st) override {
        j_.push_back("Start");
        InstallLoginCore(st, kResLoginSecret);
    }
    bool IsReady() override { return true; }
    void OnPreLogin() override {}
    void OnAuthInit(const proto::AuthInitResult&) override {}
    void OnOrnMgrsFinish() override { j_.push_back("OnOrnMgrsFinish"); }
    void OnAccountLogin(const proto::AuthAccountLoginResult&) override {}
    void OnUserLogin(const proto::AuthUserLoginResult&) override {}
    void OnPostLogin() override {}
    void OnFailedLogin() override {}
    void Destroy() override { j_.push_back("Destroy"); }

private:
    std::vector<std::string>& j_;
};

inline skarn::test::TestServerConfig HttpsFileServer() {
    skarn::test::TestServerConfig c;
    c.secret = kResLoginSecret;
    c.https = true;
    return c;
}

class ResLoginFixture : public orn::testing::CoreFixture {
protected:
    ResLoginFixture() : server_(HttpsFileServer()), files_(server_), auth_(server_) {
        EXPECT_TRUE(server_.Start());
        guikit::RegisterGuiBuiltins();
        LoginTemplates::Register();
        const std::string root = th().root();
        AppDef::CacheFolder = root + "/rescache";
        AppDef::CacheAssetFolder = root + "/urlcache";
        AppDef::OtaResUrl = files_.OtaBase();
        AppDef::OtaAssetMapFile = AppDef::OtaBundleMapFile = "";
        AppDef::StreamAssetMapFile = AppDef::StreamBundleMapFile = "";
        reply = AuthInitReplies::Play();
        reply.set_otaurl(files_.OtaBase());
        reply.clear_imageurls();
        // No index is left empty (an empty index text trips the file table's line count).
        Package("pkeep.bin", "p");
        srvIndex_.Add("pkeep.bin", "p");
    }
    ~ResLoginFixture() override {
        orn::Logger::RemoveLogWithoutStackListener(logId_);
        orn::App::Destroy();
        server_.Stop();
        AppDef::ResetDefaults();
    }
    void TearDown() override { orn::App::Destroy(); }

    // --- staging, before StartApp
    void Package(const std::string& name, const std::string& bytes) {
        pkg_.emplace_back(name, bytes);
        pkgIndex_.Add(name, bytes);
    }
    void Serve(const std::string& name, const std::string& bytes) {
        files_.SetFile(name, bytes);
        srvIndex_.Add(name, bytes);
    }
    // Writes the package and the indexes, starts the application and the log-in state, whose "auth_init"
    // posts "/auth/init" at once: the reply set with auth() decides (play, the default, goes on to
    // "init_mgrs"; a forbidden region keeps the chain in "auth_init" for tests that move it themselves).
    // With `shippedPackage` the package is the one the package tool builds from res/package, and the frames
    // come from its "ui.bundle".
    void StartApp() {
        if (shippedPackage) {
            std::string err;
            ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json",
                                     eng::Paths::packageArchivePath(), err))
                << err;
        } else {
            std::vector<orn_test::PackageEntry> entries = pkg_;
            entries.emplace_back(AppDef::CheckSumFile, pkgIndex_.Text());
            ASSERT_TRUE(orn_test::WritePackageZip(eng::Paths::packageArchivePath(), entries));
        }
        files_.SetFile(AppDef::CheckSumFile, srvIndex_.Text());
        auth_.SetInitReply(AuthInitReplies::Ok(reply));
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<ResLoginAppFactory>(res_, lua_);
        orn::App::Start(std::move(conf));
        orn::Logger::Init(orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::None);
        logId_ =
            orn::Logger::AddLogWithoutStackListener([this](orn::Logger::LogLevel, const std::string& line) {
                std::lock_guard<std::mutex> lk(linesMu_);
                lines_.push_back(line);
            });
        th().host().AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        for (const char* frame : {"ui_login.prefab", "ui_login_error.prefab", "ui_login_fatal.prefab"})
            res_->frames.AddAsset(frame, "");
        res_->framesFromKit = !shippedPackage;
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
        gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
        ServerInfo s;
        s.name = "default";
        s.apiurl = server_.HttpUrl();
        s.otaurl = serverOtaUrl;
        UserInfo u;
        u.deviceId = "dev-1";
        gm().AddState(std::make_unique<LoginState>(s, u, std::make_unique<ResRecDelegate>(journal)));
        gm().SetActiveState(LoginState::kID);
    }

    // Steps frames, with a little real time for the workers before each, until pred holds: the log-in's
    // timers run on the host clock, the server answers in wall time; the wait ends once both have passed.
    bool Pump(const std::function<bool()>& pred, int maxFrames = 5000) {
        return orn::testing::PumpPacedUntil(th().clock(), pred, [this] { th().Step(); },
                                            std::chrono::microseconds(200),
                                            orn::testing::PumpBound::AtLeastFrames(maxFrames, 20000));
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    LoginState& st() { return *gm().GetState<LoginState>(); }
    LoginSubStateManager& mgr() { return *st().StateManager(); }
    LoginSubStateSharedProps& props() { return *mgr().Props(); }
    std::string Cur() { return st().CurrentSubStateName(); }
    // The chain has gone past the resource steps: the account log-in or any later step (it may run on quickly).
    bool PastResourceSteps() {
        const std::string cur = Cur();
        for (std::size_t i = 8; i < kLoginChainNames.size(); ++i)
            if (cur == kLoginChainNames[i]) return true;
        return false;
    }
    FramesResMgr& res() { return *res_; }
    ScriptSlotDouble& lua() { return *lua_; }
    skarn::test::TestServer& server() { return server_; }
    skarn::test::FileRoutes& files() { return files_; }
    AuthRoutes& auth() { return auth_; }
    // Download workers log too: the lines are taken under a lock.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lk(linesMu_);
        return lines_;
    }
    int Logged(const std::string& part) const {
        std::lock_guard<std::mutex> lk(linesMu_);
        int n = 0;
        for (const auto& l : lines_)
            n += l.find(part) != std::string::npos;
        return n;
    }

    std::vector<std::string> journal;
    std::string serverOtaUrl;
    bool shippedPackage = false;
    // The "/auth/init" reply: play, with the test server's update files and no images.
    proto::AuthInitResult reply;
    std::vector<orn_test::PackageEntry> pkg_;
    orn_test::IndexWriter pkgIndex_, srvIndex_;

private:
    skarn::test::TestServer server_;
    skarn::test::FileRoutes files_;
    AuthRoutes auth_;
    FramesResMgr* res_ = nullptr;
    ScriptSlotDouble* lua_ = nullptr;
    orn::GUIFrameLayerConfig config_;
    mutable std::mutex linesMu_;
    std::vector<std::string> lines_;
    orn::Logger::ListenerId logId_ = 0;
};

} // namespace skarn::test
