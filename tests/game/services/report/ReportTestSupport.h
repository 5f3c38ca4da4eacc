#pragma once
// The exception-report world: a fresh host, a running application whose HTTP slot is the real manager
// (routed to the local test server on plain HTTP, "/report/exception" recorded), the crash-handler stand-ins
// installed, and a delegate that counts exits and restarts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "game/config/AppDef.h"
#include "game/services/ExceptionReport.h"
#include "game/services/ExceptionReporter.h"
#include "game/services/GCService.h"
#include "platform/android/CrashHandlers.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/host/Host.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "server/TestServer.h"
#include "server/report/ReportRoutes.h"
#include "tests/support/localhttp/LocalHttp.h"

namespace skarn::test {

class CountingDelegate : public orn::App::IAppDelegate {
public:
    void OnStart(orn::App&) override {}
    void OnShutdown(orn::App&) override {}
    void OnExit(orn::App&) override { ++exits; }
    void OnRestart(orn::App&) override { ++restarts; }
    void OnPause(orn::App&) override {}
    void OnResume(orn::App&) override {}
    int exits = 0;
    int restarts = 0;
};

class ReportFixture : public orn::testing::CoreFixture {
protected:
    ReportFixture() : server_(TestServerConfig{"", "0.0.1.0001", false}), routes_(server_) {
        eng::JavaBridge::Reset();
        eng::CrashHandlers::Reset();
        eng::CrashHandlers::Install();
        GCService::Steps = {};
        hook_ = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        logId_ = orn::Logger::AddLogListener([this](orn::Logger::LogLevel, const std::string& line) {
            std::lock_guard lock(linesMu_);
            lines_.push_back(line);
        });
    }
    ~ReportFixture() override {
        orn::App::Destroy();
        server_.Stop();
        GCService::Steps = {};
        eng::CrashHandlers::Reset();
        eng::JavaBridge::Reset();
        AppDef::ResetDefaults();
    }

    // Starts the application; with `routed` its router posts to the test server.
    void StartApp(bool routed = true) {
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::HttpAppFactory>();
        conf.Listener = &delegate_;
        orn::App::Start(std::move(conf));
        // Logger::Init in the start dropped the fixture's listener.
        logId_ = orn::Logger::AddLogListener([this](orn::Logger::LogLevel, const std::string& line) {
            std::lock_guard lock(linesMu_);
            lines_.push_back(line);
        });
        if (!routed) return;
        if (!started_) started_ = server_.Start();
        ASSERT_TRUE(started_);
        orn::testing::InstallLocalRouter(server_.HttpUrl(), {});
    }

    // Creates the service (the component starts in the next frame) and registers it.
    ExceptionReport* CreateReport(ExceptionReportConfig cfg = {}) {
        auto* svc = orn::App::GameMgr().AddService(std::make_unique<ExceptionReport>(cfg));
        th().Step();
        return svc;
    }
    ExceptionReporter& reporter() { return *ExceptionReport::reporter(); }

    // One frame with the clock standing still. The server answers in real time: a clock moving a frame per
    // loop would run out the reporter's time-out while a slow answer is still on its way.
    void Pump() { th().host().Step(); }
    // Runs frames, letting the server answer, until `done` holds (10 s of real time at most).
    bool Settle(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            Pump();
            std::this_thread::yield();
        }
        return done();
    }
    // Until `n` reports were answered and handled.
    bool SettleReports(std::size_t n) {
        return Settle([&] {
            return routes_.Count() >= n && ExceptionReport::reporter()->status() == "none" &&
                   ExceptionReport::reporter()->QueuedCount() == 0;
        });
    }

    bool Logged(const std::string& part) const {
        std::lock_guard lock(linesMu_);
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    int IndexOf(const std::string& part) const {
        std::lock_guard lock(linesMu_);
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    TestServer server_;
    ReportRoutes routes_;
    CountingDelegate delegate_;
    bool started_ = false;
    eng::PhaseHookId hook_{};
    orn::Logger::ListenerId logId_ = 0;
    mutable std::mutex linesMu_;
    std::vector<std::string> lines_;
};

} // namespace skarn::test
