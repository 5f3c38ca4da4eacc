// The push connection against a loopback push peer. Waits are bounded real-time polls of the application's
// socket manager; the connection's own threads move the bytes.
#include "game/services/PushService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/core/app/GameMgr.h"
#include "framework/net/stream/SockMgr.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/services/PushTestSupport.h"
#include "server/stream/StreamPeer.h"

namespace skarn {
namespace {

using test::PushWorld;
using test::StreamPeer;
using test::StreamPeerConfig;

// Bounds the waits on the peer's side; PumpUntil has its own default limit.
constexpr int WAIT_MS = 10000;

// Gives a loopback port that refuses connections. Binding with port 0 lets the system pick a free
// one, getsockname reads which, and the socket is closed without ever listening.
std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string Url(std::uint16_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

class PushServiceThreadedTest : public ::testing::Test {
protected:
    void StartPeer(StreamPeerConfig cfg = {}) {
        peer = std::make_unique<StreamPeer>(std::move(cfg));
        ASSERT_TRUE(peer->Start());
    }

    // Connects to the peer and waits for the log-in.
    PushService& LoggedIn(const std::string& token = "tok") {
        // StartPeer must have run, because the port comes from the peer. The status is checked
        // before the first pump, while the attempt is still under way; Ready can turn true only
        // once PumpUntil runs the socket manager.
        PushService& s = w.Make(Url(peer->Port()), token);
        s.Connect();
        EXPECT_EQ(s.StatusCode(), PushService::ST_LOGGING_IN);
        EXPECT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
        return s;
    }

    // Members are destroyed in reverse order, so the peer goes first, and the service and
    // application after it.
    PushWorld w;
    std::unique_ptr<StreamPeer> peer;
};

// Refused, and accepted then closed at once: the first attempt and three retries, then one log-out.
TEST(PushServiceThreadedCases, FourAttemptsThenOneLogOut) {
    for (bool acceptThenClose : {false, true}) {
        PushWorld world;
        std::unique_ptr<StreamPeer> p;
        std::uint16_t port = ClosedPort();
        if (acceptThenClose) {
            StreamPeerConfig cfg;
            cfg.acceptThenClose = true;
            p = std::make_unique<StreamPeer>(cfg);
            ASSERT_TRUE(p->Start());
            port = p->Port();
        }
        PushService& s = world.Make(Url(port));
        s.Connect();
        // Neither variant can log in, so the first event recorded has to be the final log-out.
        ASSERT_TRUE(world.PumpUntil([&] { return !world.events.empty(); })) << acceptThenClose;
        if (p) EXPECT_EQ(p->Accepted(), 4);
        // With no peer to count connections, the failed attempts are counted from the log instead.
        if (!p)
            EXPECT_EQ(world.CountLines("net connect: tcp://127.0.0.1:" + std::to_string(port) + ",False"), 4);
        int at = 0;
        for (const char* line : {"retry reconnect to push server:0", "retry reconnect to push server:1",
                                 "retry reconnect to push server:2", "retry reconnect to push server failed",
                                 "logout push server"}) {
            // Each search starts at the previous hit, so the lines must appear in this order and
            // not merely be present.
            at = world.IndexOf(line, at);
            EXPECT_GE(at, 0) << line;
        }
        // The colon keeps the closing "failed" line out of this count.
        EXPECT_EQ(world.CountLines("retry reconnect to push server:"), 3);
        const auto errors = world.Lines(eng::LogKind::Error);
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& l) {
            return l.find("retry reconnect to push server failed") != std::string::npos;
        }));
        ASSERT_EQ(world.events.size(), 1u);
        EXPECT_FALSE(world.events[0].loggedIn);
        EXPECT_FALSE(world.events[0].forced);
        EXPECT_EQ(s.StatusCode(), 0);
        // No fifth attempt comes later.
        world.PumpUntil([] { return false; }, 100);
        if (p) EXPECT_EQ(p->Accepted(), 4);
        EXPECT_EQ(world.events.size(), 1u);
    }
}

TEST_F(PushServiceThreadedTest, LogInSendsTheTokenAndEveryAnswerRaisesLoggedIn) {
    // The answer's payload is not read: any -10 logs in.
    class Seen : public orn::StreamMsgFilter {
    public:
        std::string Name() const override { return "Seen"; }
        void OnMsg(orn::StreamMsgRouter&, const orn::StreamMsg& m) override {
            // Other messages pass through the filter too, so only the log-in answers are kept.
            if (m.Op == -10) answers.push_back(m.StringValue());
        }
        std::vector<std::string> answers;
    };
    // Shared ownership lets the test read the answers after the router has been given the filter.
    auto seen = std::make_shared<Seen>();
    StreamPeerConfig cfg;
    cfg.token = "s3cr3t-token";
    cfg.loginAnswer = R"({"scripted":true})";
    StartPeer(cfg);
    PushService& s = w.Make(Url(peer->Port()), "s3cr3t-token");
    // Added before Connect so that the first answer cannot slip past it.
    s.Router().AddFilter(seen);
    s.Connect();
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    EXPECT_EQ(seen->answers, std::vector<std::string>{R"({"scripted":true})"});
    EXPECT_EQ(s.StatusCode(), PushService::ST_LOGGED_IN);
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_TRUE(w.events[0].loggedIn);
    EXPECT_EQ(w.events[0].status, 1);
    EXPECT_EQ(w.CountLines("connected to push server"), 1);
    EXPECT_EQ(w.CountLines("login push server"), 1);
    const auto login = peer->Expect(-10, WAIT_MS);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->payload, R"({"token":"s3cr3t-token"})");

    // A second answer on the same connection raises the event again, although the status is
    // already 1 and no log-out came between.
    peer->Send(-10, "whatever");
    ASSERT_TRUE(w.PumpUntil([&] { return w.Count(true) == 2; }));
    EXPECT_EQ(w.Count(false), 0);
    // The token goes out in the log-in body but must not show up in any log line, whatever its
    // kind.
    for (const auto& l : w.host.Lines())
        EXPECT_EQ(l.text.find("s3cr3t-token"), std::string::npos) << l.text;
}

TEST_F(PushServiceThreadedTest, DropAfterLogInReconnectsWithoutLogOut) {
    StartPeer();
    PushService& s = LoggedIn();
    peer->CloseClient();
    // PumpUntil ends as soon as the status changes, which catches the state between the drop and
    // the new log-in.
    ASSERT_TRUE(w.PumpUntil([&] { return s.StatusCode() != PushService::ST_LOGGED_IN; }));
    EXPECT_EQ(s.StatusCode(), PushService::ST_LOGGING_IN);
    // The counter reads 1 while the retry is pending and returns to 0 once logged in, so a later
    // drop starts with the full number of retries. The log line for this same retry is numbered 0.
    EXPECT_EQ(s.Reconnected(), 1);
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    // One event for the first log-in and one for the reconnection; the drop between them raises no
    // log-out.
    EXPECT_EQ(w.Count(true), 2);
    EXPECT_EQ(w.Count(false), 0);
    EXPECT_EQ(s.Reconnected(), 0);
    EXPECT_EQ(peer->Accepted(), 2);
    EXPECT_EQ(w.CountLines("disconnect from push server"), 1);
    EXPECT_EQ(w.CountLines("retry reconnect to push server:0"), 1);
}

// Logged in, or still connecting: a client-side close logs out at once, forced, with no retry.
TEST(PushServiceThreadedCases, DisconnectLogsOutForcedWithoutRetry) {
    for (bool loggedIn : {true, false}) {
        PushWorld world;
        StreamPeer p;
        ASSERT_TRUE(p.Start());
        PushService& s = world.Make(Url(p.Port()));
        s.Connect();
        if (loggedIn) ASSERT_TRUE(world.PumpUntil([&] { return s.Ready(); }));
        s.Disconnect();
        // No pump comes between Disconnect and this check, so the log-out has to be raised inside
        // the call. Asserting the count also guards the events.back() reads below.
        ASSERT_EQ(world.Count(false), 1) << loggedIn;
        EXPECT_TRUE(world.events.back().forced);
        EXPECT_EQ(world.events.back().status, 0);
        EXPECT_EQ(s.StatusCode(), 0);
        EXPECT_EQ(world.CountLines("retry reconnect"), 0);
        // Keeps the manager running for a while, so that a late close event from the socket would
        // show up as a second log-out.
        world.PumpUntil([] { return false; }, 100);
        EXPECT_EQ(world.Count(false), 1);
        EXPECT_EQ(world.Count(true), loggedIn ? 1 : 0);

        // Closed already: nothing further.
        s.Disconnect();
        EXPECT_EQ(world.Count(false), 1);
    }
}

TEST_F(PushServiceThreadedTest, ForbidThenConnectReachesNoPeer) {
    StartPeer();
    PushService& s = w.Make(Url(peer->Port()));
    s.Forbid();
    s.Connect();
    // This wait does not run the socket manager, so it is followed by a short pump and a second
    // look at the count. A connection started by either route would be seen.
    EXPECT_FALSE(peer->WaitAccepted(200, 1));
    w.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(peer->Accepted(), 0);
    EXPECT_EQ(s.StatusCode(), 0);
    EXPECT_TRUE(w.events.empty());
}

// The log-in delegate's pattern, without its delay: Connect from the log-out handler makes one new attempt.
TEST_F(PushServiceThreadedTest, ConnectFromLogOutHandlerStartsOneAttempt) {
    StartPeer();
    PushService& s = LoggedIn();
    int reconnects = 0;
    // The fixture's subscriber was added earlier, so it records the log-out before this one starts
    // the new attempt.
    s.AddLoggedOutListener([&reconnects](PushService& p) {
        ++reconnects;
        p.Connect();
    });
    s.Disconnect();
    EXPECT_EQ(reconnects, 1);
    // Disconnect has returned, yet the status belongs to the attempt begun inside it: what remains
    // of the outer call must not set it back to logged out.
    EXPECT_EQ(s.StatusCode(), PushService::ST_LOGGING_IN);
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    w.PumpUntil([] { return false; }, 100);
    // The original connection and the one from the handler; the extra pump gives a surplus attempt
    // time to appear.
    EXPECT_EQ(peer->Accepted(), 2);
    EXPECT_EQ(w.Count(true), 2);
    EXPECT_EQ(reconnects, 1);
    // The new Connect clears the forced mark that Disconnect had set.
    EXPECT_FALSE(s.ForceDisconnect());
}

// A log-out subscriber that destroys the service, from a socket's event and from the service's own call.
TEST_F(PushServiceThreadedTest, LogOutSubscriberMayDestroyTheService) {
    StartPeer();
    for (bool clientClose : {false, true}) {
        // With a closed port the log-out comes from the last failed retry, during a pump. With the
        // peer it comes from Disconnect, called on a service that is logged in.
        PushService& s = w.Make(clientClose ? Url(peer->Port()) : Url(ClosedPort()));
        int calls = 0;
        s.AddLoggedOutListener([this, &calls](PushService&) {
            ++calls;
            // The service is destroyed inside its own raise, so s dangles afterwards and the code
            // below goes through w.push.
            w.push.reset();
        });
        s.Connect();
        if (clientClose) {
            // Tests the pointer first, because a log-out during the pump would already have
            // emptied it.
            ASSERT_TRUE(w.PumpUntil([&] { return w.push && w.push->Ready(); }));
            w.push->Disconnect();
        } else {
            ASSERT_TRUE(w.PumpUntil([&] { return w.push == nullptr; }));
        }
        EXPECT_EQ(w.push, nullptr);
        EXPECT_EQ(calls, 1);
        w.PumpUntil([] { return false; }, 100);
        // The destroyed service must leave no socket behind in the manager, even after further
        // frames.
        EXPECT_TRUE(orn::App::SockMgr().Socks().empty());
    }
}

// Registered through the game manager: registering connects, removing disconnects (forced).
TEST_F(PushServiceThreadedTest, RegisteredServiceConnectsAndRemovalLogsOut) {
    StartPeer();
    auto owned = std::make_unique<PushService>(Url(peer->Port()), "tok");
    // The subscribers go in before AddService, since registering already connects. This service is
    // not in w.push; the game manager owns it.
    w.Watch(*owned);
    PushService* s = orn::App::GameMgr().AddService(std::move(owned));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->StatusCode(), PushService::ST_LOGGING_IN);
    ASSERT_TRUE(w.PumpUntil([&] { return s->Ready(); }));
    EXPECT_NE(dynamic_cast<IConnectionService*>(orn::App::GameMgr().GetService("PushService")), nullptr);
    // Ends the service's life, so s must not be used below; the recorded events and the peer show
    // what happened.
    orn::App::GameMgr().RemoveService("PushService");
    ASSERT_EQ(w.Count(false), 1);
    EXPECT_TRUE(w.events.back().forced);
    EXPECT_TRUE(peer->WaitClientClosed(WAIT_MS));
    EXPECT_TRUE(orn::App::SockMgr().Socks().empty());
}

// A handler registered before the first connection gets pushes on every connection.
TEST_F(PushServiceThreadedTest, HandlersSurviveReconnections) {
    StartPeer();
    PushService& s = w.Make(Url(peer->Port()));
    std::vector<std::string> groups;
    s.Router().RegisterMsgHandler(1003, this, [&groups](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
        const auto v = m.PbValue<proto::SCBattleMatchGroupUpdate>();
        // A payload that fails to decode still adds an entry, so the test fails on the value
        // instead of waiting out the pump.
        groups.push_back(v ? v->group().gid() : "undecodable");
    });
    proto::SCBattleMatchGroupUpdate update;
    update.mutable_group()->set_gid("g-7");
    update.mutable_group()->set_leader("u1");
    const std::string payload = update.SerializeAsString();
    s.Connect();
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    peer->Send(1003, payload);
    ASSERT_TRUE(w.PumpUntil([&] { return groups.size() == 1; }));

    peer->CloseClient();
    // Waits for the second log-in before sending, so that the push goes to the new connection and
    // not to the one just closed.
    ASSERT_TRUE(w.PumpUntil([&] { return w.Count(true) == 2; }));
    peer->Send(1003, payload);
    ASSERT_TRUE(w.PumpUntil([&] { return groups.size() == 2; }));
    EXPECT_EQ(groups[0], "g-7");
    EXPECT_EQ(groups[1], "g-7");

    // No handler is registered for this id: it must give one warning and leave the group handler
    // uncalled.
    peer->Send(4242, "x");
    ASSERT_TRUE(w.PumpUntil([&] { return w.CountLines("unknown msg: 4242") == 1; }));
    EXPECT_EQ(groups.size(), 2u);
    const auto warnings = w.Lines(eng::LogKind::Warning);
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& l) {
        return l.find("unknown msg: 4242") != std::string::npos;
    }));
}

// Pings on the host's clock every 60 s while connected; the peer's ping is answered.
TEST_F(PushServiceThreadedTest, KeepAliveBothWays) {
    StartPeer();
    LoggedIn();
    // A quarter second is exact in binary, so the steps add up without rounding: 59 s is 236
    // frames, and four more reach 60 s.
    w.host.SetFrameDelta(0.25);
    w.host.StepFor(59.0);
    // Nothing may be sent at 59 s; the next second brings the first ping.
    EXPECT_FALSE(peer->Expect(-1, 100));
    w.host.StepFor(1.0);
    const auto ping = peer->Expect(-1, WAIT_MS);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->payload, "ping");
    // Another full period, reaching 120 s, shows that the timer repeats.
    w.host.StepFor(60.0);
    EXPECT_TRUE(peer->Expect(-1, WAIT_MS));

    peer->Send(-1, "ping");
    // The peer's -1 is answered with -2, and the check below shows that it is not treated as an
    // unknown message.
    EXPECT_TRUE(w.PumpUntil([&] { return peer->CountReceived(-2) == 1; }));
    EXPECT_EQ(w.CountLines("unknown msg"), 0);
}

} // namespace
} // namespace skarn
