// Stream receive path: the frame cutter against its own one-frame-per-read speed and against memcpy; the
// loopback round trip of a -11 probe through a socket connection, its router and a test peer, and against a
// plain blocking-socket echo of the same bytes; the process CPU of an idle connected connection.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/net/stream/SockConn.h"
#include "framework/net/stream/SockMgr.h"
#include "framework/net/stream/StreamFrame.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "platform/engine/testing/TestHost.h"
#include "server/stream/StreamPeer.h"

namespace {

using Clock = std::chrono::steady_clock;

orn::Bytes SmallFrames(int count, int frameLen) {
    orn::Bytes all;
    const orn::Bytes body(static_cast<std::size_t>(frameLen - 4), 0x5A);
    for (int i = 0; i < count; ++i)
        orn::wire::AppendFrame(all, body);
    return all;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Frames/s when every frame comes in one buffer, against one frame per read, in the same run.
void BM_CutterSmallFrames(benchmark::State& state) {
    constexpr int kFrames = 10000;
    constexpr int kLen = 32;
    const orn::Bytes all = SmallFrames(kFrames, kLen);
    orn::StreamFrameCutter cutter;
    std::size_t sink = 0;
    auto onBody = [&sink](std::span<const std::uint8_t> b) { sink += b.size(); };
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = Clock::now();
        cutter.Feed(all, onBody);
        auto t1 = Clock::now();
        for (int i = 0; i < kFrames; ++i)
            cutter.Feed(std::span<const std::uint8_t>(all.data() + static_cast<std::size_t>(i) * kLen, kLen),
                        onBody);
        auto t2 = Clock::now();
        rounds.Add(Seconds(t2 - t1), Seconds(t1 - t0));
    }
    benchmark::DoNotOptimize(sink);
    state.counters["frames_per_s_one_buffer"] = kFrames / rounds.Second();
    state.counters["frames_per_s_per_read"] = kFrames / rounds.First();
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.8);
}
BENCHMARK(BM_CutterSmallFrames);

// MB/s of the cutter on 1 MiB frames against memcpy of the same bytes.
void BM_CutterLargeFrames(benchmark::State& state) {
    constexpr int kFrames = 8;
    const orn::Bytes all = SmallFrames(kFrames, orn::wire::MAX_FRAME_LEN);
    orn::Bytes copy(all.size());
    orn::StreamFrameCutter cutter;
    std::size_t sink = 0;
    auto onBody = [&sink](std::span<const std::uint8_t> b) { sink += b[b.size() / 2]; };
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = Clock::now();
        cutter.Feed(all, onBody);
        auto t1 = Clock::now();
        std::memcpy(copy.data(), all.data(), all.size());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        rounds.Add(Seconds(t2 - t1), Seconds(t1 - t0));
    }
    benchmark::DoNotOptimize(sink);
    const double mb = static_cast<double>(all.size()) / 1e6;
    state.counters["cutter_MB_per_s"] = mb / rounds.Second();
    state.counters["memcpy_MB_per_s"] = mb / rounds.First();
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.5);
}
BENCHMARK(BM_CutterLargeFrames);

// A loopback server on its own thread that echoes every byte of its one client back at once, with blocking
// calls and no-delay on.
class EchoServer {
public:
    EchoServer() {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd, 1) != 0)
            return;
        socklen_t len = sizeof a;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this] { Run(); });
    }
    ~EchoServer() {
        ::shutdown(listenFd, SHUT_RDWR);
        if (const int c = client.load(); c >= 0) ::shutdown(c, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        ::close(listenFd);
    }
    std::uint16_t Port() const { return port; }

private:
    void Run() {
        const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        const int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        client.store(c);
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            if (::send(c, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        client.store(-1);
        ::close(c);
    }

    int listenFd = -1;
    std::uint16_t port = 0;
    std::atomic<int> client{-1};
    std::thread thread;
};

// A blocking, no-delay client socket on the server's port; -1 when it cannot connect.
int PlainClient(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// One plain round trip of `frame`: false when the echo failed.
bool PlainRoundTrip(int fd, const orn::Bytes& frame, orn::Bytes& back) {
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size()))
        return false;
    std::size_t got = 0;
    while (got < frame.size()) {
        const ssize_t n = ::recv(fd, back.data() + got, frame.size() - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

double Percentile(std::vector<double> v, int pct) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(pct) / 100)];
}

// A connected SockConn to `port` with its router and manager; null when it did not connect in 5 s.
struct Client {
    std::shared_ptr<orn::StreamMsgTransformer> plain = std::make_shared<orn::StreamMsgTransformer>();
    orn::StreamMsgRouter router{plain, plain, false};
    orn::SockMgr mgr;
    std::shared_ptr<orn::SockConn> conn;

    bool Connect(std::uint16_t port) {
        conn = orn::SockConn::Create("127.0.0.1", port, &router, &mgr);
        conn->Connect();
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!conn->Connected() && Clock::now() < deadline) {
            mgr.Update();
            std::this_thread::yield();
        }
        return conn->Connected();
    }
    ~Client() {
        mgr.Shutdown();
        orn::SockConn::WaitConnectThreads(5000);
    }
};

// The same 16-byte frame both ways: through a SockConn (the main thread pumping its manager) and through a
// plain blocking socket, each to an echo thread, alternating in one run. Targets: p50 ratio <= 3, p99 ratio
// <= 10, each the median of 20 rounds' own ratios of 100 trips a side: a busy moment of the machine (a
// pumping thread that yielded waits behind every runnable process, a blocked one is woken at once) spoils
// the rounds it hits, not the whole run. On one list of 2,000 trips a side the p99 ratio read 1-3.4 beside
// 12 busy loops, and 85 once; as medians of rounds 1-3.6. Beside a compiling build they still read 25-62 in
// half the runs: the connection's trip takes three thread wake-ups (send thread, receive thread, the
// pumping main thread) against the plain one's one, and the yielding pump waits behind the compilers.
void BM_RoundTripAgainstPlainEcho(benchmark::State& state) {
    constexpr std::size_t kRoundTrips = 100;
    eng::TestHost host;
    EchoServer connEcho, plainEcho;
    Client client;
    int answers = 0;
    int owner = 0;
    client.router.RegisterMsgHandler(-11, &owner, [&](auto&, auto&) { ++answers; });
    const int plainFd = PlainClient(plainEcho.Port());
    if (!client.Connect(connEcho.Port()) || plainFd < 0) {
        if (plainFd >= 0) ::close(plainFd);
        state.SkipWithError("no connection");
        return;
    }
    const orn::StreamMsg probe(-11, orn::Bytes{'{', '"', 't', 's', '"', ':', '1', '}'});
    orn::Bytes frame;
    orn::wire::AppendFrame(frame, probe.Serialize());
    orn::Bytes back(frame.size());
    std::vector<double> connUs, plainUs, allConnUs, allPlainUs;
    orn_bench::Pairs p50s, p99s;
    auto endRound = [&] {
        p50s.Add(Percentile(connUs, 50), Percentile(plainUs, 50));
        p99s.Add(Percentile(connUs, 99), Percentile(plainUs, 99));
        allConnUs.insert(allConnUs.end(), connUs.begin(), connUs.end());
        allPlainUs.insert(allPlainUs.end(), plainUs.begin(), plainUs.end());
        connUs.clear();
        plainUs.clear();
    };
    bool failed = false;
    for (auto _ : state) {
        const int want = answers + 1;
        auto t0 = Clock::now();
        client.router.SendMsg(probe);
        while (answers < want && Clock::now() - t0 < std::chrono::seconds(2)) {
            client.mgr.Update();
            std::this_thread::yield();
        }
        connUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        failed = failed || answers < want;
        t0 = Clock::now();
        failed = failed || !PlainRoundTrip(plainFd, frame, back);
        plainUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (connUs.size() == kRoundTrips) endRound();
    }
    if (!connUs.empty()) endRound();
    ::close(plainFd);
    if (failed) {
        state.SkipWithError("a round trip failed");
        return;
    }
    state.counters["p50_us"] = Percentile(allConnUs, 50);
    state.counters["p99_us"] = Percentile(allConnUs, 99);
    state.counters["plain_p50_us"] = Percentile(allPlainUs, 50);
    state.counters["plain_p99_us"] = Percentile(allPlainUs, 99);
    orn_bench::AtMost(state, "p50_ratio", p50s.Ratio(), 3);
    orn_bench::AtMost(state, "p99_ratio", p99s.Ratio(), 10);
}
BENCHMARK(BM_RoundTripAgainstPlainEcho)->Iterations(2000)->UseRealTime();

// Process CPU per wall second while one connected SockConn sits idle with nothing sent and the main thread
// asleep: the lower of two 2 s windows. Target: <= 1 ms/s. Quiet or beside busy loops one window reads
// 0.01-0.03 ms/s and no thread of the connection makes a call in it (strace); beside a compiling build one
// single-window run in twelve read 1.33 ms/s, a one-off, where a waker of period up to 2 s shows in both. The
// windows open once the connect thread has ended and the connection's start-up has stopped costing CPU.
void BM_IdleConnectionCpu(benchmark::State& state) {
    eng::TestHost host;
    EchoServer echo;
    Client client;
    if (!client.Connect(echo.Port())) {
        state.SkipWithError("no connection");
        return;
    }
    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    // The threads' start-up is not idle time: settled when 100 ms pass at under 0.05 ms of CPU, within 3 s
    // (a connection that keeps costing never settles, and its cost is read below).
    orn::SockConn::WaitConnectThreads(3000);
    for (const auto until = Clock::now() + std::chrono::seconds(3); Clock::now() < until;) {
        const double c0 = cpu();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (cpu() - c0 < 0.05) break;
    }
    std::vector<double> perSecond;
    for (auto _ : state) {
        for (int w = 0; w < 2; ++w) {
            const double c0 = cpu();
            const auto t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const double wallS = Seconds(Clock::now() - t0);
            perSecond.push_back((cpu() - c0) / wallS);
        }
    }
    if (!client.conn->Connected()) {
        state.SkipWithError("connection dropped");
        return;
    }
    state.counters["higher_window_ms_per_s"] = *std::max_element(perSecond.begin(), perSecond.end());
    orn_bench::AtMost(state, "cpu_ms_per_s", *std::min_element(perSecond.begin(), perSecond.end()), 1);
}
BENCHMARK(BM_IdleConnectionCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Round trips of -11 over loopback; p50 and p99 in microseconds.
void BM_LoopbackRoundTrip(benchmark::State& state) {
    eng::TestHost host;
    skarn::test::StreamPeer peer;
    if (!peer.Start()) {
        state.SkipWithError("peer did not start");
        return;
    }
    auto plain = std::make_shared<orn::StreamMsgTransformer>();
    orn::StreamMsgRouter router(plain, plain, false);
    orn::SockMgr mgr;
    int answers = 0;
    int owner = 0;
    router.RegisterMsgHandler(-11, &owner, [&](auto&, auto&) { ++answers; });
    auto conn = orn::SockConn::Create("127.0.0.1", peer.Port(), &router, &mgr);
    conn->Connect();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!conn->Connected() && Clock::now() < deadline) {
        mgr.Update();
        std::this_thread::yield();
    }
    if (!conn->Connected()) {
        state.SkipWithError("no connection");
        return;
    }
    const orn::StreamMsg probe(-11, orn::Bytes{'{', '"', 't', 's', '"', ':', '1', '}'});
    std::vector<double> us;
    for (auto _ : state) {
        const int want = answers + 1;
        const auto t0 = Clock::now();
        router.SendMsg(probe);
        while (answers < want && Clock::now() - t0 < std::chrono::seconds(2)) {
            mgr.Update();
            std::this_thread::yield();
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    mgr.Shutdown();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}
BENCHMARK(BM_LoopbackRoundTrip)->Iterations(500)->UseRealTime();

} // namespace
