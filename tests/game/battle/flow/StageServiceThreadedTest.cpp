// The stage connection against a loopback stage peer (timestamped frames out, plain in). Waits are bounded
// real-time polls of the application's socket manager; probes are stepped on the host's manual clock.
#include "game/battle/flow/StageService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Clock.h"
#include "server/stream/StreamPeer.h"

namespace skarn {
namespace {

using test::StreamLayout;
using test::StreamPeer;
using test::StreamPeerConfig;

// Runs a StageService over loopback TCP and checks its status codes, its listener calls, its log
// lines and what the peer received. The fixture owns the peer, while StageWorld owns the host, the
// running app and the service, and records log-ins and log-outs as events. A test starts the peer
// first, because the address comes from its port, then connects and pumps until the state it waits
// for appears. Two clocks are in play: pumping waits in real time, while StepFor moves the manual
// clock that the probe timer follows. This constant is the real-time limit for one wait, in
// milliseconds.
constexpr int WAIT_MS = 10000;

// Binds to port 0 so that the kernel picks a free port, reads the number back, then closes the
// socket without ever listening. A connect to that port finds no listener and is refused.
std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the buffer size and writes the address length back, so it has to
    // be set before the call. The call must also come before close, while the descriptor still has
    // its binding.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A snapshot taken inside a listener. loggedIn tells which of the two listeners ran; status and
// forced are the service's values at that moment, and the service may have changed them by the
// time a test looks.
struct StageEvent {
    bool loggedIn;
    int status;
    bool forced;
};

// One client application with its stage service. The host is a member, so it exists before the
// constructor body starts the app and is destroyed after the destructor body has stopped it.
class StageWorld {
public:
    // The environment selects the probe period, 1000 ms for development and 30000 ms for
    // production, and debug adds the traffic filter to the service's router. The app is started
    // before the service is created.
    explicit StageWorld(std::string environment = "production", bool debug = false) {
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::StreamAppFactory>();
        conf.Environment = std::move(environment);
        conf.IsDebug = debug;
        orn::App::Start(conf);
        stage = std::make_unique<StageService>();
        // Both listeners capture this world and append to events, so they are valid for as long as
        // the world is. The destructor drops the service before the members go.
        stage->AddLoggedInListener([this](StageService& s) {
            events.push_back({true, s.StatusCode(), s.ForceDisconnect()});
        });
        stage->AddLoggedOutListener([this](StageService& s) {
            events.push_back({false, s.StatusCode(), s.ForceDisconnect()});
        });
    }
    // The service goes first, while the app is still up. It may already be null when a listener
    // destroyed it, and reset on an empty pointer does nothing.
    ~StageWorld() {
        stage.reset();
        orn::App::Destroy();
    }

    // Counts over the whole life of the world, since events is not cleared: after one reconnect
    // the log-in count is 2, not 1.
    int Count(bool loggedIn) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [loggedIn](const StageEvent& e) { return e.loggedIn == loggedIn; }));
    }
    // Updates the app until the predicate holds, testing it before the first update, so a
    // condition already true costs nothing. On timeout it returns false. With a predicate that
    // stays false it simply pumps for ms milliseconds, which the tests use to give an unwanted
    // event time to show up.
    bool PumpUntil(const std::function<bool()>& pred, int ms = WAIT_MS) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    // Counts lines of whatever log kind that contain the text, where HasError looks at error lines
    // alone. A line that holds the text twice counts once.
    int CountLines(const std::string& text) const {
        int n = 0;
        for (const auto& l : host.Lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    bool HasError(const std::string& text) const { return host.HasLine(eng::LogKind::Error, text); }

    eng::TestHost host;
    std::unique_ptr<StageService> stage;
    std::vector<StageEvent> events;
};

class StageServiceThreadedTest : public ::testing::Test {
protected:
    // Replaces an earlier peer, so received and accepted counts start again. It returns void
    // because gtest's ASSERT macros need that in a helper.
    void StartPeer(std::string token = "tok", std::string room = "room-1") {
        StreamPeerConfig cfg;
        cfg.layout = StreamLayout::Ts;
        cfg.token = std::move(token);
        cfg.roomid = std::move(room);
        peer = std::make_unique<StreamPeer>(cfg);
        ASSERT_TRUE(peer->Start());
    }
    // Needs a started peer, as the port is read from it.
    std::string Url() const { return "127.0.0.1:" + std::to_string(peer->Port()); }
    // Connect moves the status to logging in before it returns; Ready needs the peer's answer and
    // so needs pumping. The room matches StartPeer's default, and a test with another token has to
    // pass it to both.
    void LogIn(StageWorld& world, const std::string& token = "tok") {
        world.stage->Connect(Url(), token, "room-1");
        EXPECT_EQ(world.stage->StatusCode(), StageService::ST_LOGGING_IN);
        ASSERT_TRUE(world.PumpUntil([&] { return world.stage->Ready(); }));
    }

    std::unique_ptr<StreamPeer> peer;
};

TEST_F(StageServiceThreadedTest, LogInSendsTheEscapedBodyAndNeverLogsTheToken) {
    // The quote and the backslash both need escaping in JSON, so a body glued together from plain
    // strings would not parse back to this token.
    const std::string token = R"(se"cr\et-42)";
    StartPeer(token);
    StageWorld w;
    w.stage->Connect("tcp://" + Url() + "/", token, "room-1");
    EXPECT_EQ(w.CountLines("conn stage:tcp://" + Url() + "/,room-1"), 1);
    ASSERT_TRUE(w.PumpUntil([&] { return w.stage->Ready(); }));
    const auto login = peer->Expect(-10, WAIT_MS);
    ASSERT_TRUE(login);
    // Compares the exact bytes. nlohmann's default object sorts its keys, so roomid is written
    // before token although the list here names token first.
    EXPECT_EQ(login->payload, nlohmann::json({{"token", token}, {"roomid", "room-1"}}).dump());
    EXPECT_EQ(nlohmann::json::parse(login->payload)["token"], token);
    EXPECT_EQ(w.stage->StatusCode(), 1);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_TRUE(w.events[0].loggedIn);
    // Zero stands for no measured round trip yet; no probe has been answered at this point.
    EXPECT_EQ(w.stage->Rtt(), 0);
    EXPECT_EQ(w.CountLines("connected to stage server"), 1);
    EXPECT_EQ(w.CountLines("login stage server"), 1);
    EXPECT_EQ(w.stage->Token(), token);
    EXPECT_EQ(w.stage->RoomId(), "room-1");
    for (const auto& l : w.host.Lines()) EXPECT_EQ(l.text.find("cr\\et"), std::string::npos) << l.text;
}

// The first probe goes one period after log-in; its answer sets Rtt to arrival minus the echoed ts.
TEST_F(StageServiceThreadedTest, ProbePeriodFollowsTheEnvironment) {
    for (const auto& [env, periodMs] : {std::pair<std::string, int>{"development", 1000}, {"production", 30000}}) {
        StartPeer();
        StageWorld w(env);
        EXPECT_EQ(w.stage->RttPeriod(), periodMs) << env;
        LogIn(w);
        const std::int64_t loggedInAt = StageService::CurrentMS();
        // Stops 0.2 s short of the period, at 0.8 s or 29.8 s. The 0.4 s step further down then
        // crosses it, ending at 1.2 s or 30.2 s.
        w.host.StepFor(periodMs / 1000.0 - 0.2);
        // Real time for a probe sent too early to reach the peer before the count is read.
        w.PumpUntil([] { return false; }, 50);
        EXPECT_EQ(peer->CountReceived(-11), 0) << env;
        w.host.StepFor(0.4);
        const auto probe = peer->Expect(-11, WAIT_MS);
        ASSERT_TRUE(probe) << env;
        const auto ts = nlohmann::json::parse(probe->payload)["ts"].get<std::int64_t>();
        // Within one frame of the period.
        EXPECT_NEAR(static_cast<double>(ts - loggedInAt), periodMs, 20.0) << env;
        // Also stops on a decode failure, so a bad answer fails at the next check instead of using
        // up the whole wait.
        ASSERT_TRUE(w.PumpUntil([&] { return w.stage->Rtt() != 0 || w.CountLines("decode stage msg") > 0; }))
            << env;
        // The manual clock stands still while pumping, so the value can be compared exactly. The
        // probe left near the period and the clock stopped about 0.2 s later, which makes the
        // round trip roughly 200 ms.
        EXPECT_EQ(w.stage->Rtt(), StageService::CurrentMS() - ts) << env;
        peer.reset();
    }
}

TEST_F(StageServiceThreadedTest, RttAnswersSetOrKeepTheRoundTrip) {
    StartPeer();
    StageWorld w;
    LogIn(w);
    const std::int64_t now = StageService::CurrentMS();
    // The peer sends this answer unasked. With tsc 250 ms before the standing clock, the round
    // trip comes out as exactly 250.
    peer->Send(-11, nlohmann::json{{"tsc", now - 250}, {"tss", 1}}.dump(), std::nullopt, 1.0f);
    ASSERT_TRUE(w.PumpUntil([&] { return w.stage->Rtt() != 0; }));
    EXPECT_EQ(w.stage->Rtt(), 250);
    // Text that is not JSON, an object without tsc, a tsc of the wrong type, and an array instead
    // of an object. All four must be logged and leave the 250 in place.
    for (const char* bad : {"not json", R"({"tss":3})", R"({"tsc":"12"})", "[1,2]"}) {
        // Log lines pile up across the loop, so the wait is for one more than before; a plain
        // check for the text would pass on the previous payload's line.
        const int before = w.CountLines("decode stage msg failed: -11");
        peer->Send(-11, bad, std::nullopt, 1.0f);
        ASSERT_TRUE(w.PumpUntil([&] { return w.CountLines("decode stage msg failed: -11") > before; })) << bad;
        EXPECT_EQ(w.stage->Rtt(), 250) << bad;
    }
    // An echo that cannot be our send time is ignored: INT64_MIN would overflow the difference.
    for (const std::int64_t tsc :
         {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, now + 3600000}) {
        // Besides the extreme value, -1 is a negative time, and now + 3600000 lies an hour ahead
        // and would give a round trip of -3600000 ms.
        const int before = w.CountLines("rtt echo out of range:");
        peer->Send(-11, nlohmann::json{{"tsc", tsc}}.dump(), std::nullopt, 1.0f);
        ASSERT_TRUE(w.PumpUntil([&] { return w.CountLines("rtt echo out of range:") > before; })) << tsc;
        EXPECT_EQ(w.stage->Rtt(), 250) << tsc;
    }
    // Malformed and out-of-range answers are dropped one by one; they do not cost the connection.
    EXPECT_TRUE(w.stage->Ready());
}

TEST_F(StageServiceThreadedTest, RefusedConnectLogsOutOnceNotForced) {
    StageWorld w;
    w.stage->Connect("127.0.0.1:" + std::to_string(ClosedPort()), "tok", "r");
    ASSERT_TRUE(w.PumpUntil([&] { return !w.events.empty(); }));
    EXPECT_TRUE(w.HasError("connect to stage server failed"));
    // Keeps pumping after the first log-out, so that a second one for the same failure would be
    // caught by the size check.
    w.PumpUntil([] { return false; }, 100);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_FALSE(w.events[0].loggedIn);
    EXPECT_FALSE(w.events[0].forced);
    EXPECT_EQ(w.stage->StatusCode(), 0);
}

TEST_F(StageServiceThreadedTest, PeerCloseStopsTheProbeAndLogsOut) {
    StartPeer();
    StageWorld w("development");
    LogIn(w);
    // Gives Rtt a value of 7 first; without it the zero expected after the close would prove
    // nothing.
    peer->Send(-11, nlohmann::json{{"tsc", StageService::CurrentMS() - 7}}.dump(), std::nullopt, 1.0f);
    ASSERT_TRUE(w.PumpUntil([&] { return w.stage->Rtt() != 0; }));
    peer->CloseClient();
    ASSERT_TRUE(w.PumpUntil([&] { return w.Count(false) == 1; }));
    EXPECT_EQ(w.CountLines("disconnect from stage server"), 1);
    EXPECT_FALSE(w.events.back().forced);
    EXPECT_EQ(w.stage->Rtt(), 0);
    EXPECT_EQ(w.stage->StatusCode(), 0);
    // The probe timer is gone with the connection.
    w.host.StepFor(3.0);
    w.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(peer->CountReceived(-11), 0);
}

TEST_F(StageServiceThreadedTest, BadAddressesNeverTouchAWorkingConnection) {
    StartPeer();
    // No port, an empty port, an empty host, a port that is not a number, and the two values just
    // outside the valid range of 1 to 65535.
    for (const char* bad : {"127.0.0.1", "h:", ":5", "h:abc", "h:0", "h:65536"}) {
        {
            StageWorld w;
            w.stage->Connect(bad, "tok", "r");
            EXPECT_TRUE(w.HasError(std::string("bad stage address:") + bad)) << bad;
            EXPECT_EQ(w.stage->StatusCode(), 0) << bad;
            // Without a connection, a bad address is reported as one log-out from within Connect
            // itself; nothing is pumped here.
            ASSERT_EQ(w.events.size(), 1u) << bad;
            EXPECT_FALSE(w.events[0].loggedIn) << bad;
        }
        {
            StageWorld w;
            LogIn(w);
            // Compared again after the bad Connect, to show that no second connection reached the
            // peer.
            const int accepted = peer->Accepted();
            w.stage->Connect(bad, "other", "r2");
            EXPECT_TRUE(w.HasError(std::string("bad stage address:") + bad)) << bad;
            EXPECT_EQ(w.stage->StatusCode(), 1) << bad;
            EXPECT_EQ(w.stage->ServerUrl(), Url()) << bad;
            EXPECT_EQ(w.stage->Token(), "tok") << bad;
            EXPECT_EQ(w.stage->RoomId(), "room-1") << bad;
            // The single event is the log-in, so the rejected address notified no listener.
            EXPECT_EQ(w.events.size(), 1u) << bad;
            EXPECT_TRUE(peer->ClientOpen()) << bad;
            EXPECT_EQ(peer->Accepted(), accepted) << bad;
        }
    }
}

TEST_F(StageServiceThreadedTest, ConnectOverABoundConnectionClosesItFirst) {
    StartPeer();
    StageWorld w;
    LogIn(w);
    w.stage->Connect(Url(), "tok", "room-1");
    // No pumping between Connect and this check: the old connection's log-out is delivered inside
    // the call.
    ASSERT_EQ(w.Count(false), 1);
    EXPECT_TRUE(w.events.back().forced);
    // The flag was true while the log-out listeners ran and is false again for the new attempt,
    // which is why StageEvent copies it.
    EXPECT_FALSE(w.stage->ForceDisconnect());
    EXPECT_EQ(w.stage->StatusCode(), 2);
    ASSERT_TRUE(peer->WaitAccepted(WAIT_MS, 2));
    ASSERT_TRUE(w.PumpUntil([&] { return w.stage->Ready(); }));
    EXPECT_EQ(w.Count(true), 2);
    EXPECT_TRUE(peer->ClientOpen());
    // Two log-in messages, one for each accepted connection.
    EXPECT_EQ(peer->CountReceived(-10), 2);
}

TEST_F(StageServiceThreadedTest, ResumeWithTheConnectionOpenOrLost) {
    StartPeer();
    {
        StageWorld w;
        LogIn(w);
        // With the connection open, Resume closes it as a forced log-out before returning, then
        // logs in again once pumped.
        w.stage->Resume();
        ASSERT_EQ(w.events.size(), 2u);
        EXPECT_FALSE(w.events[1].loggedIn);
        EXPECT_TRUE(w.events[1].forced);
        ASSERT_TRUE(w.PumpUntil([&] { return w.events.size() == 3; }));
        EXPECT_TRUE(w.events[2].loggedIn);
        EXPECT_FALSE(w.events[2].forced);
    }
    {
        StageWorld w;
        LogIn(w);
        peer->CloseClient();
        ASSERT_TRUE(w.PumpUntil([&] { return w.Count(false) == 1; }));
        // The log-out was already delivered when the peer closed, so Resume adds no second one and
        // the count stays at 2 until the new log-in.
        w.stage->Resume();
        EXPECT_EQ(w.events.size(), 2u);
        ASSERT_TRUE(w.PumpUntil([&] { return w.events.size() == 3; }));
        EXPECT_TRUE(w.events[2].loggedIn);
        EXPECT_FALSE(w.events[2].forced);
    }
}

TEST_F(StageServiceThreadedTest, ForbidAndIdleDisconnect) {
    StartPeer();
    StageWorld w;
    // With nothing connected, Disconnect sets the forced flag but calls no listener.
    w.stage->Disconnect();
    EXPECT_TRUE(w.stage->ForceDisconnect());
    EXPECT_TRUE(w.events.empty());
    LogIn(w);
    w.stage->Forbid();
    ASSERT_EQ(w.Count(false), 1);
    EXPECT_TRUE(w.events.back().forced);
    // After Forbid, Connect still writes its log line but starts nothing: the address and token of
    // the earlier log-in stay, and the two events are that log-in and the forced log-out.
    w.stage->Connect("127.0.0.1:1", "other", "r9");
    EXPECT_EQ(w.CountLines("conn stage:127.0.0.1:1,r9"), 1);
    EXPECT_EQ(w.stage->StatusCode(), 0);
    EXPECT_EQ(w.stage->ServerUrl(), Url());
    EXPECT_EQ(w.stage->Token(), "tok");
    EXPECT_EQ(w.events.size(), 2u);
}

// A listener may destroy the service from inside its own log-out.
TEST_F(StageServiceThreadedTest, ListenerThatThrowsOrDestroysTheService) {
    StartPeer();
    StageWorld w;
    int after = 0;
    // The exception is caught and logged, and the next listener still runs. That one destroys the
    // service, after which the loop has to stop without touching it, so the third listener is not
    // called.
    w.stage->AddLoggedOutListener([](StageService&) { throw std::runtime_error("boom"); });
    w.stage->AddLoggedOutListener([&w](StageService&) { w.stage.reset(); });
    w.stage->AddLoggedOutListener([&after](StageService&) { ++after; });
    LogIn(w);
    w.stage->Disconnect();
    EXPECT_EQ(w.stage, nullptr);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(w.CountLines("stage service listener exception"), 1);
}

TEST_F(StageServiceThreadedTest, OnDestroyUnbindsAndStopsTheProbe) {
    StartPeer();
    StageWorld w("development");
    LogIn(w);
    // The service object itself stays alive, so its router can still be asked about the handlers
    // for the log-in and probe ops.
    w.stage->OnDestroy();
    EXPECT_FALSE(w.stage->Router().HasHandler(-10));
    EXPECT_FALSE(w.stage->Router().HasHandler(-11));
    EXPECT_EQ(w.stage->StatusCode(), 0);
    w.host.StepFor(3.0);
    w.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(peer->CountReceived(-11), 0);
}

// Debug builds only: one report per closed connection, the keep-alive ping counted as sent -1.
TEST_F(StageServiceThreadedTest, InspectFilterReportsOneClosedConnection) {
    {
        StageWorld w("production", false);
        EXPECT_EQ(w.stage->Router().GetFilter("StreamMsgInspectFilter"), nullptr);
    }
    StartPeer();
    StageWorld w("production", true);
    // Despite its name this is the full filter count, with the inspect filter included, so that
    // filter is the only one installed.
    const std::size_t others = w.stage->Router().FilterCount();
    ASSERT_NE(w.stage->Router().GetFilter("StreamMsgInspectFilter"), nullptr);
    EXPECT_EQ(others, 1u);
    // A failed attempt writes no report.
    w.stage->Connect("127.0.0.1:" + std::to_string(ClosedPort()), "tok", "room-1");
    ASSERT_TRUE(w.PumpUntil([&] { return w.Count(false) == 1; }));
    EXPECT_EQ(w.CountLines("total send msg stats"), 0);

    LogIn(w);
    // Long enough for one keep-alive ping. Two 30-second probe periods pass as well, but their -11
    // lines are not checked.
    w.host.StepFor(61.0);
    // Waits until the ping has arrived, so that it is counted before the close triggers the
    // report.
    ASSERT_TRUE(peer->Expect(-1, WAIT_MS).has_value());
    peer->CloseClient();
    ASSERT_TRUE(w.PumpUntil([&] { return w.Count(false) == 2; }));
    EXPECT_EQ(w.CountLines("total send msg stats"), 1);
    // Rebuilt here because the report is checked by size: a sent message counts its payload plus
    // 66, so the 4-byte ping gives 70, and the 2-byte answer received gives 2 + 70 = 72.
    const std::string login = nlohmann::json({{"token", "tok"}, {"roomid", "room-1"}}).dump();
    EXPECT_EQ(w.CountLines("send msg stats: op -10, count 1, bytes " + std::to_string(login.size()) +
                           ", network bytes " + std::to_string(login.size() + 66)),
              1);
    EXPECT_EQ(w.CountLines("send msg stats: op -1, count 1, bytes 4, network bytes 70"), 1);
    EXPECT_EQ(w.CountLines("recv msg stats: op -10, count 1, bytes 2, network bytes 72"), 1);
    // The quotes belong to the search text, since a bare tok would also match the word token.
    for (const auto& l : w.host.Lines()) EXPECT_EQ(l.text.find("\"tok\""), std::string::npos) << l.text;
}

} // namespace
} // namespace skarn
