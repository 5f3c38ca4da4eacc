#pragma once
// Shared set-up of the resource loader, download and cache tests: a test host with the timer host, the
// loopback update server with its file routes, and a download manager updated in the host's Update phase
// (as the application object does).
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "platform/engine/app/Paths.h"
#include "tests/framework/res/LogCapture.h"
#include "server/TestServer.h"
#include "server/files/FileRoutes.h"
#include "tests/support/resfixtures/ResFixtures.h"
#include "tests/framework/core/support/Pump.h"

namespace orn_test {

// The partial files ("*.part") left in a folder, by name.
inline std::vector<std::string> PartialFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) out.push_back(name);
    }
    return out;
}

// While it lives, no file of the process grows past `bytes`: writes beyond fail (EFBIG), as on a full disk,
// whoever the test runs as.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};

inline skarn::test::TestServerConfig PlainServer() {
    skarn::test::TestServerConfig c;
    c.https = false;
    return c;
}

struct ResEnv {
    LogCapture log;
    skarn::test::TestServer server{PlainServer()};
    skarn::test::FileRoutes files{server};
    orn::DownloadMgr dl;
    std::vector<std::function<void()>> perFrame; // run after the download manager, each Update
    eng::PhaseHookId hook{};

    explicit ResEnv(bool useWWW = true, bool prepare = true) {
        server.Start();
        orn::CoroutineMgr::Init();
        if (prepare) {
            orn::DownloadMgrConfig c;
            c.useWWW = useWWW;
            dl.Prepare(&c);
        }
        hook = log.Host().host().AddPhaseHook(eng::Phase::Update, [this] {
            dl.Update();
            for (auto& f : perFrame)
                f();
        });
    }
    ~ResEnv() {
        log.Host().host().RemovePhaseHook(hook);
        dl.Shutdown();
        orn::CoroutineMgr::DeInit();
        server.Stop();
    }

    eng::TestHost& Host() { return log.Host(); }
    void Step(int n = 1) { Host().Step(n); }
    bool Until(const std::function<bool()>& pred) { return Host().StepUntil(pred, 5'000'000); }
    // Frames until `pred` holds, or until both clocks have passed `bound`: the transfer's low-speed limit
    // runs in wall time on its thread, the manager's own steps on the host clock.
    bool UntilFor(const std::function<bool()>& pred, std::chrono::seconds bound) {
        const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
        if (orn::testing::PumpUntil(Host().clock(), pred, [this] { Step(); }, orn::testing::PumpBound::Both(ms)))
            return true;
        ADD_FAILURE() << "condition still false after " << bound.count() << " s";
        return false;
    }
    std::string Ota(const std::string& name) const { return files.OtaBase() + "/" + name; }
    static std::string Package() { return eng::Paths::packageArchivePath(); }
};

} // namespace orn_test
