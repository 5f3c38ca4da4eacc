#pragma once
// A running application with the real socket manager on a test host, and a push service whose events are
// written down with the status they saw.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "game/services/PushService.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {

struct PushEvent {
    bool loggedIn;
    int status;
    bool forced;
};

class PushWorld {
public:
    PushWorld() {
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::StreamAppFactory>();
        orn::App::Start(conf);
    }
    ~PushWorld() {
        push.reset();
        orn::App::Destroy();
    }

    PushService& Make(std::string url, std::string token = "tok") {
        push = std::make_unique<PushService>(std::move(url), std::move(token));
        Watch(*push);
        return *push;
    }

    void Watch(PushService& s) {
        s.AddLoggedInListener([this](PushService& p) {
            events.push_back({true, p.StatusCode(), p.ForceDisconnect()});
        });
        s.AddLoggedOutListener([this](PushService& p) {
            events.push_back({false, p.StatusCode(), p.ForceDisconnect()});
        });
    }

    int Count(bool loggedIn) const {
        return static_cast<int>(std::count_if(
            events.begin(), events.end(), [loggedIn](const PushEvent& e) { return e.loggedIn == loggedIn; }));
    }

    // One application frame of the managers (the host's frames, and so its timers, are stepped apart).
    void Update() { orn::App::Instance()->Update(); }

    // Real-time bounded: the connection's own threads move the bytes.
    bool PumpUntil(const std::function<bool()>& pred, std::int64_t ms = orn::testing::WALL_WAIT_MS) {
        return orn::testing::PumpWallUntil(pred, [this] { Update(); }, ms);
    }

    std::vector<std::string> Lines(eng::LogKind kind) const { return host.Lines(kind); }
    int CountLines(const std::string& text) const {
        int n = 0;
        for (const auto& l : host.Lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    // Index of the first line holding `text` at or after `from`, or -1.
    int IndexOf(const std::string& text, int from = 0) const {
        const auto lines = host.Lines();
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].text.find(text) != std::string::npos) return i;
        return -1;
    }

    eng::TestHost host;
    std::unique_ptr<PushService> push;
    std::vector<PushEvent> events;
};

} // namespace skarn::test
