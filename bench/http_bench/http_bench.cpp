// Small POSTs through the whole client stack (router, the four filters, the worker, the HTTPS connection)
// against the loopback test server, compared with the same POSTs made directly on one thread with the HTTPS
// connection, 800 of each in batches of 10. Target: the stack reaches at least 0.7x the direct exchange rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/InspectFilter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "platform/android/HttpsConn.h"
#include "server/TestServer.h"

namespace {

constexpr int kPosts = 100;
const std::string kSecret(48, '5');

struct CountingBlocker : orn::IScreenBlocker {
    int blocks = 0;
    void BlockScreen(bool) override { ++blocks; }
    void UnBlockScreen(bool) override { --blocks; }
};

skarn::test::TestServer& Server() {
    static skarn::test::TestServer* server = [] {
        auto* s = new skarn::test::TestServer({kSecret, "0.0.1.0001", false});
        s->Start();
        return s;
    }();
    return *server;
}

// The URL of a POST of `body` to "/bench" as the signing filter writes it, so the server does the same work.
std::string SignedUrl(const std::string& base, const orn::HttpBytes& body) {
    orn::DefaultHttpRouter router;
    router.ServerUrl = base;
    router.SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
    router.AddFilter(std::make_shared<orn::AuthFilter>("0.0.1.0001", kSecret));
    struct Keep : orn::HttpFilter {
        std::string url;
        void OnRequest(const std::shared_ptr<orn::HttpRequest>& req) override { url = req->UrlWithQueries(); }
    };
    auto keep = std::make_shared<Keep>();
    router.AddFilter(keep);
    router.PostBinary("/bench", body);
    return keep->url;
}

// `count` POSTs made directly on this thread: the seconds taken.
double DirectPosts(eng::HttpsConn& conn, const std::string& url, const std::vector<std::uint8_t>& body,
                   int& failures, int count = kPosts) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        auto r = conn.Request(url, "POST", std::string("application/octet-stream"), body, true, 5000, false);
        if (r.statusCode != 0 || !r.body || r.body->size() != 4 || (*r.body)[3] != 0) ++failures;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DirectHttpsConn(benchmark::State& state) {
    auto& server = Server();
    eng::HttpsConn conn;
    const std::vector<std::uint8_t> body(32, 0x2a);
    const std::string url = SignedUrl(server.HttpUrl(), body);
    int failures = 0;
    double seconds = 0;
    for (auto _ : state)
        seconds = DirectPosts(conn, url, body, failures);
    state.counters["posts_per_s"] = kPosts / seconds;
    if (failures > 0) orn_bench::Fail(state, "direct requests failed");
}
BENCHMARK(BM_DirectHttpsConn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullStack(benchmark::State& state) {
    auto& server = Server();
    orn::Logger::SetLevel(orn::Logger::LogLevel::Warning); // inspection lines are development output
    CountingBlocker blocker;
    orn::NetHooks::SetScreenBlocker(&blocker);
    orn::HttpMgr mgr;
    auto router = std::make_shared<orn::DefaultHttpRouter>();
    router->ServerUrl = server.HttpUrl();
    router->SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
    router->SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
    router->AddFilter(std::make_shared<orn::InspectFilter>());
    router->AddFilter(std::make_shared<orn::BlockScreenFilter>());
    router->AddFilter(std::make_shared<orn::AuthFilter>("0.0.1.0001", kSecret));
    router->AddFilter(std::make_shared<orn::MaintenanceFilter>());
    mgr.SetRouter(router);
    mgr.Start();
    const orn::HttpBytes body(32, 0x2a);
    // The direct exchange in turn with each batch of 10, which goes first alternating: a busy moment slows one
    // pair, not one side. A pair of whole 100-post runs read 0.48-1.9 on a shared machine, so a run of ten
    // such pairs fell anywhere from 0.64 to 1.3; the median of 80 batch pairs holds.
    // Between frames the main thread sleeps 50 us, as a frame loop gives the processor away: pumping with
    // yield kept a processor busy beside the worker, and the same direct exchange made on a second thread
    // beside that pump cost 5.0-5.5 ms a batch against 3.5-4.5 ms alone, which read 0.61-0.83 (0.87-1.04 with
    // the sleep, quiet or beside 12 busy loops). The sleep adds at most one wake-up to a batch's last answer.
    constexpr int kBatch = 10;
    eng::HttpsConn direct;
    const std::string directUrl = SignedUrl(server.HttpUrl(), body);
    orn_bench::Pairs rounds;
    int failures = 0, directFailures = 0;
    const auto stackPosts = [&] {
        int handled = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            router->PostBinary("/bench", body, [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
                ++handled;
                if (!rsp.OK()) ++failures;
            });
        }
        while (handled < kBatch) {
            mgr.Update(); // one frame
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool stackFirst = true;
    for (auto _ : state) {
        for (int b = 0; b < kPosts / kBatch; ++b) {
            double stack = 0, plain = 0;
            if (stackFirst) {
                stack = stackPosts();
                plain = DirectPosts(direct, directUrl, body, directFailures, kBatch);
            } else {
                plain = DirectPosts(direct, directUrl, body, directFailures, kBatch);
                stack = stackPosts();
            }
            stackFirst = !stackFirst;
            rounds.Add(plain, stack);
        }
    }
    mgr.Shutdown();
    orn::NetHooks::Reset();
    state.counters["posts_per_s"] = kBatch / rounds.Second();
    orn_bench::AtLeast(state, "rate_vs_direct", rounds.Ratio(), 0.7);
    if (directFailures > 0) orn_bench::Fail(state, "direct requests failed");
    if (failures > 0) orn_bench::Fail(state, "requests failed (signature or transport)");
    if (blocker.blocks != 0) orn_bench::Fail(state, "blocking screen left unbalanced");
}
BENCHMARK(BM_FullStack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// The idle worker: started, nothing asked, it must sleep until work comes (a time-out wakes a thread for
// nothing). Counts the context switches of the threads the start made, from the kernel's task files.
std::map<std::string, long> SwitchesByThread() {
    std::map<std::string, long> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "status");
        long total = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
        out[task.path().filename().string()] = total;
    }
    return out;
}

long SwitchesOfNewThreads(const std::map<std::string, long>& before) {
    long sum = 0;
    for (const auto& [tid, n] : SwitchesByThread())
        if (!before.contains(tid)) sum += n;
    return sum;
}

void BM_IdleWakeups(benchmark::State& state) {
    constexpr double kIdleSeconds = 1.0;
    double perSecond = 0;
    for (auto _ : state) {
        const auto before = SwitchesByThread();
        orn::HttpMgr mgr;
        mgr.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // past the start's own switches
        const long start = SwitchesOfNewThreads(before);
        std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
        perSecond = static_cast<double>(SwitchesOfNewThreads(before) - start) / kIdleSeconds;
        mgr.Shutdown();
    }
    orn_bench::AtMost(state, "idle_wakeups_per_s", perSecond, 5);
}
BENCHMARK(BM_IdleWakeups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
