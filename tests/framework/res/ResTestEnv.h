#pragma once
// Shared set-up of the resource loader, download and cache tests: a test host with the timer host, the
// loopback update server with its file routes, and a download manager updated in the host's Update phase
// (as the application object does).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "platform/engine/app/Paths.h"
#include "tests/framework/res/LogCapture.h"
#include "tests/server/TestServer.h"
#include "tests/server/files/FileRoutes.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace orn_test {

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
    std::string Ota(const std::string& name) const { return files.OtaBase() + "/" + name; }
    static std::string Package() { return eng::Paths::packageArchivePath(); }
};

} // namespace orn_test
