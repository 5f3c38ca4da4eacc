/*
 * Drives StreamMsgRouter through a fake connection and checks both directions of traffic. Received
 * bodies are decoded by the receive transformer and dispatched to the handler registered for their
 * op, while sent messages pass the filters and end up in the connection's list of sent bytes.
 * Connect, error and disconnect events start at the connection and go through the router to
 * filters and then listeners. Much of the behaviour shows only in the log, so the test host's
 * captured lines are checked, and its stepped time drives the keep-alive timer.
 */
#include "framework/net/stream/StreamMsgRouter.h"

#include <gtest/gtest.h>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/stream/StreamConn.h"
#include "platform/engine/testing/TestHost.h"

namespace orn {
namespace {

// Takes ints so that hex values and character literals can be mixed without casts; each is cut to
// its low eight bits.
Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v)
        out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

// A connection that records what the router hands it.
class FakeConn : public StreamConn {
public:
    // The router prints these three fields as the endpoint in its log lines, so the expected texts
    // further down depend on them.
    explicit FakeConn(StreamMsgRouter* r) : StreamConn(r) {
        Protocol = "tcp";
        RemoteHost = "127.0.0.1";
        RemotePort = 4000;
    }
    bool Connected() const override { return connected; }
    void Send(Bytes bytes) override { sent.push_back(std::move(bytes)); }
    void Close() override {
        if (!connected) return;
        // Cleared before the event goes out, so a Close called from within a disconnect hook
        // returns at once and the disconnect is reported a single time.
        connected = false;
        OnDisconnect();
    }
    // Starts out true, so tests can send without a connect event first. Tests also set it by hand
    // to imitate a reopened or lost connection.
    bool connected = true;
    std::vector<Bytes> sent;
};

// Records every call it sees as one line.
class RecordingFilter : public StreamMsgFilter {
public:
    RecordingFilter(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    std::string Name() const override { return name; }
    void OnSend(StreamMsgRouter&, const StreamMsg& m) override {
        log->push_back(name + " send " + std::to_string(m.Op));
    }
    void OnMsg(StreamMsgRouter&, const StreamMsg& m) override {
        log->push_back(name + " msg " + std::to_string(m.Op));
    }
    void OnError(StreamMsgRouter&, int c) override { log->push_back(name + " error " + std::to_string(c)); }
    void OnConnect(StreamMsgRouter&, bool f) override {
        log->push_back(name + " connect " + (f ? "1" : "0"));
    }
    void OnDisconnect(StreamMsgRouter&) override { log->push_back(name + " disconnect"); }
    std::string name;
    // Owned by the test. Filters and listeners append to the same vector, which makes their
    // relative order visible.
    std::vector<std::string>* log;
};

// Members are built in declaration order: the host comes first, and the router exists before the
// connection that points to it. Destruction runs the other way, so the connection goes before its
// router.
class StreamMsgRouterTest : public ::testing::Test {
protected:
    StreamMsgRouterTest() { CoroutineMgr::Init(); }
    // The destructor body runs before the members are destroyed, so the coroutine manager shuts
    // down while host, router and connection still exist.
    ~StreamMsgRouterTest() override { CoroutineMgr::DeInit(); }

    // Builds a received body in the plain layout: the op as four big-endian bytes, then the text.
    // Op 5 with no text gives 0, 0, 0, 5.
    static Bytes Body(std::int32_t op, const std::string& v = "") {
        StreamMsg m(op, Bytes(v.begin(), v.end()));
        return m.Serialize();
    }
    bool Logged(eng::LogKind kind, std::string_view text) const { return host.HasLine(kind, text); }

    eng::TestHost host;
    std::shared_ptr<StreamMsgTransformer> plain = std::make_shared<StreamMsgTransformer>();
    StreamMsgRouter router{plain, plain, true};
    FakeConn conn{&router};
    // Only its address is used, as the identity of whoever registers a handler.
    int owner = 0;
};

TEST_F(StreamMsgRouterTest, ProbeIsAnsweredOncePongIsDroppedAndNeitherReachesFiltersOrHandlers) {
    std::vector<std::string> seen;
    router.AddFilter(std::make_shared<RecordingFilter>("f", &seen));
    int handled = 0;
    // Handlers on the probe ops themselves show that even an explicit registration does not get to
    // see ping (-1) or pong (-2).
    router.RegisterMsgHandler(-1, &owner, [&](auto&, auto&) { ++handled; });
    router.RegisterMsgHandler(-2, &owner, [&](auto&, auto&) { ++handled; });

    router.OnMsg(plain->idm_ping().Serialize());
    ASSERT_EQ(conn.sent.size(), 1u);
    // FF FF FF FE is -2 as a big-endian 32-bit op, followed by the text of the answer.
    EXPECT_EQ(conn.sent[0], B({0xFF, 0xFF, 0xFF, 0xFE, 'p', 'o', 'n', 'g'}));
    // The answer goes out through the filters; the received probe does not come in through them.
    EXPECT_EQ(seen, std::vector<std::string>{"f send -2"});

    // Cleared so that the warning count below covers the pong alone.
    host.ClearLines();
    router.OnMsg(plain->idm_pong().Serialize());
    EXPECT_EQ(conn.sent.size(), 1u);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(host.CountLines(eng::LogKind::Warning), 0);
}

TEST_F(StreamMsgRouterTest, IdAndTimestampedRoutersAnswerWithPlainPong) {
    auto id = std::make_shared<IdStreamMsgTransformer>();
    auto ts = std::make_shared<TsStreamMsgTransformer>();
    for (const auto& recv :
         {std::shared_ptr<StreamMsgTransformer>(id), std::shared_ptr<StreamMsgTransformer>(ts)}) {
        StreamMsgRouter r(recv, plain, true);
        FakeConn c(&r);
        r.OnMsg(recv->idm_ping().Serialize());
        ASSERT_EQ(c.sent.size(), 1u);
        // The probe arrives in the layout of the receive transformer, but the answer must match
        // the plain one, which is the send transformer here.
        EXPECT_EQ(c.sent[0], plain->idm_pong().Serialize());
    }
}

TEST_F(StreamMsgRouterTest, HandlerRegistrationRules) {
    std::vector<std::string> calls;
    int other = 0;
    router.RegisterMsgHandler(
        1001, &owner, [&](auto&, const StreamMsg& m) { calls.push_back("first " + m.StringValue()); });
    // The first registration wins, even against a different owner; the message below reaches only
    // the first handler.
    router.RegisterMsgHandler(1001, &other, [&](auto&, auto&) { calls.push_back("second"); });
    EXPECT_TRUE(Logged(eng::LogKind::Error, "duplicate msg handler register: 1001"));
    router.OnMsg(Body(1001, "a"));
    EXPECT_EQ(calls, std::vector<std::string>{"first a"});

    router.RegisterMsgHandler(1002, &owner, nullptr);
    EXPECT_TRUE(Logged(eng::LogKind::Error, "msg handler is null: 1002"));
    // A null handler is refused outright and does not occupy the op.
    EXPECT_FALSE(router.HasHandler(1002));

    // Another owner still removes it, with a warning.
    router.UnRegisterMsgHandler(1001, &other);
    EXPECT_FALSE(router.HasHandler(1001));
    EXPECT_TRUE(Logged(eng::LogKind::Warning, "1001"));
    // The entry is already gone, so even the rightful owner gets an error.
    router.UnRegisterMsgHandler(1001, &owner);
    EXPECT_TRUE(Logged(eng::LogKind::Error, "no msg handler register: 1001"));

    router.OnMsg(Body(1234));
    EXPECT_TRUE(Logged(eng::LogKind::Warning, "unknown msg: 1234"));
}

TEST_F(StreamMsgRouterTest, HandlerMayUnregisterItselfAndAThrowingHandlerIsContained) {
    int calls = 0;
    router.RegisterMsgHandler(5, &owner, [&](StreamMsgRouter& r, auto&) {
        ++calls;
        // The handler removes its own entry while it is running, so the router has to tolerate the
        // change in mid-dispatch. The second body then finds no handler and the count stays at 1.
        r.UnRegisterMsgHandler(5, &owner);
    });
    router.RegisterMsgHandler(6, &owner, [&](auto&, auto&) -> void { throw std::runtime_error("boom"); });
    router.OnMsg(Body(5));
    router.OnMsg(Body(5));
    EXPECT_EQ(calls, 1);
    // The exception must end inside OnMsg and appear in the log; if it escaped, this test would
    // fail here.
    router.OnMsg(Body(6));
    EXPECT_TRUE(Logged(eng::LogKind::Exception, "boom"));
}

TEST_F(StreamMsgRouterTest, MalformedBodyIsDroppedWithAnErrorAndTheNextIsDelivered) {
    auto ts = std::make_shared<TsStreamMsgTransformer>();
    StreamMsgRouter r(ts, plain, false);
    FakeConn c(&r);
    std::vector<float> stamps;
    r.RegisterMsgHandler(7, &owner, [&](auto&, const StreamMsg& m) {
        // A reference cast throws if the message is not the timestamped type. No stamp would be
        // stored then, and the comparison below would fail.
        stamps.push_back(dynamic_cast<const TsStreamMsg&>(m).Timestamp);
    });
    // The op uses four bytes, which leaves one byte where the timestamp needs four.
    r.OnMsg(B({0, 0, 0, 7, 0x3F}));
    EXPECT_TRUE(Logged(eng::LogKind::Error, "drop malformed stream msg"));
    r.OnMsg(TsStreamMsg(7, 1.5f, {}).Serialize());
    EXPECT_EQ(stamps, std::vector<float>{1.5f});
}

TEST_F(StreamMsgRouterTest, SendingRules) {
    std::vector<std::string> seen;
    router.AddFilter(std::make_shared<RecordingFilter>("a", &seen));
    router.AddFilter(std::make_shared<RecordingFilter>("b", &seen));
    // A filter is identified by its name: this is a separate object, yet it is ignored because "a"
    // is taken.
    router.AddFilter(std::make_shared<RecordingFilter>("a", &seen));
    EXPECT_TRUE(Logged(eng::LogKind::Error, "duplicate filter will be ignored:a"));
    EXPECT_EQ(router.FilterCount(), 2u);
    router.AddFilter(nullptr);
    EXPECT_TRUE(Logged(eng::LogKind::Error, "filter cannot be null"));

    // A missing string value sends nothing, whereas the message without a body below still goes
    // out as its four op bytes.
    router.SendMsg(StreamMsg::FromStringValue(9, std::nullopt).get());
    EXPECT_TRUE(conn.sent.empty());
    router.SendMsg(StreamMsg(9));
    ASSERT_EQ(conn.sent.size(), 1u);
    EXPECT_EQ(conn.sent[0], B({0, 0, 0, 9}));
    // The message's class decides the layout, not the send transformer.
    router.SendMsg(TsStreamMsg(9, 1.5f, {}));
    // 1.5f is 0x3FC00000, written big-endian straight after the op.
    EXPECT_EQ(conn.sent[1], B({0, 0, 0, 9, 0x3F, 0xC0, 0, 0}));
    // Two messages and two filters give four lines, in the order the filters were added. The
    // missing value left no line, so it did not reach the filters either.
    EXPECT_EQ(seen, (std::vector<std::string>{"a send 9", "b send 9", "a send 9", "b send 9"}));

    auto* b = router.GetFilter("b");
    ASSERT_TRUE(b);
    router.RemoveFilter(b);
    EXPECT_EQ(router.GetFilter("b"), nullptr);

    // A router that no connection has taken drops the message silently, without a log line.
    StreamMsgRouter lonely(plain, plain, true);
    host.ClearLines();
    lonely.SendMsg(StreamMsg(9));
    EXPECT_TRUE(host.Lines().empty());
}

TEST_F(StreamMsgRouterTest, EventsReachFiltersThenListenersAndAreLogged) {
    std::vector<std::string> seen;
    router.AddFilter(std::make_shared<RecordingFilter>("f", &seen));
    router.AddConnectListener(
        [&](auto&, bool ok) { seen.push_back(std::string("connect event ") + (ok ? "1" : "0")); });
    const auto id = router.AddDisconnectListener([&](auto&) { seen.push_back("disconnect event"); });
    router.AddErrorListener([&](auto&, int code) { seen.push_back("error event " + std::to_string(code)); });

    conn.OnConnect(true);
    EXPECT_TRUE(Logged(eng::LogKind::Info, "net connect: tcp://127.0.0.1:4000,True"));
    // One error call yields two events, because the connection closes after reporting the error.
    conn.OnError(-1);
    EXPECT_TRUE(Logged(eng::LogKind::Error, "net error: tcp://127.0.0.1:4000,-1"));
    EXPECT_TRUE(Logged(eng::LogKind::Info, "net disconnect: tcp://127.0.0.1:4000"));
    EXPECT_EQ(seen, (std::vector<std::string>{"f connect 1", "connect event 1", "f error -1",
                                              "error event -1", "f disconnect", "disconnect event"}));
    router.RemoveListener(id);
    seen.clear();
    // The error above left the connection closed, and Close does nothing in that state, so it is
    // marked open again first.
    conn.connected = true;
    conn.Close();
    EXPECT_EQ(seen, std::vector<std::string>{"f disconnect"});
}

// Throws from every hook.
class ThrowingFilter : public StreamMsgFilter {
public:
    std::string Name() const override { return "thrower"; }
    void OnSend(StreamMsgRouter&, const StreamMsg&) override { throw std::runtime_error("send"); }
    void OnError(StreamMsgRouter&, int) override { throw std::runtime_error("error"); }
    void OnConnect(StreamMsgRouter&, bool) override { throw std::runtime_error("connect"); }
    // An int does not derive from std::exception, so it takes the other logging path and appears
    // as an error.
    void OnDisconnect(StreamMsgRouter&) override { throw 7; }
};

TEST_F(StreamMsgRouterTest, ThrowingFilterHooksAndListenersAreLoggedAndTheNextStillRuns) {
    std::vector<std::string> seen;
    // The throwing filter and the throwing listeners are added ahead of the recording ones, so
    // each recorded line proves that the chain went on after a throw.
    router.AddFilter(std::make_shared<ThrowingFilter>());
    router.AddFilter(std::make_shared<RecordingFilter>("f", &seen));
    router.AddConnectListener([](auto&, bool) { throw std::runtime_error("connect listener"); });
    router.AddConnectListener([&](auto&, bool) { seen.push_back("connect event"); });
    router.AddDisconnectListener([](auto&) { throw std::runtime_error("disconnect listener"); });
    router.AddDisconnectListener([&](auto&) { seen.push_back("disconnect event"); });
    router.AddErrorListener([](auto&, int) { throw 3; });
    router.AddErrorListener([&](auto&, int) { seen.push_back("error event"); });

    conn.OnConnect(true);
    router.SendMsg(StreamMsg(9));
    // The error is followed by the close whatever the listeners threw.
    conn.OnError(-1);
    EXPECT_EQ(seen, (std::vector<std::string>{"f connect 1", "connect event", "f send 9", "f error -1",
                                              "error event", "f disconnect", "disconnect event"}));
    ASSERT_EQ(conn.sent.size(), 1u);
    EXPECT_FALSE(conn.connected);
    // Three come from the filter (connect, send and error) and two from the connect and disconnect
    // listeners. The two thrown ints are logged under another kind and do not count here.
    EXPECT_EQ(host.CountLines(eng::LogKind::Exception), 5);
    for (const char* line :
         {"stream msg filter exception: thrower", "stream connect listener exception: tcp://127.0.0.1:4000",
          "stream disconnect listener exception: tcp://127.0.0.1:4000"})
        EXPECT_TRUE(Logged(eng::LogKind::Exception, line)) << line;
    // Neither a std::exception: logged as errors.
    EXPECT_TRUE(Logged(eng::LogKind::Error, "stream msg filter exception: thrower"));
    EXPECT_TRUE(Logged(eng::LogKind::Error, "stream error listener exception: tcp://127.0.0.1:4000"));
}

TEST_F(StreamMsgRouterTest, KeepAliveProbesEveryMinuteWhileConnected) {
    std::vector<std::string> seen;
    router.AddFilter(std::make_shared<RecordingFilter>("f", &seen));
    // Counts the sent bodies that equal a serialised ping, so other traffic would not disturb the
    // result.
    auto probes = [&] {
        return std::count(conn.sent.begin(), conn.sent.end(), plain->idm_ping().Serialize());
    };
    conn.OnConnect(true);
    // 59.9 s and then 60.1 s bracket the one-minute mark, which avoids depending on the exact step
    // it fires in.
    host.StepFor(59.9);
    EXPECT_EQ(probes(), 0);
    host.StepFor(0.2);
    EXPECT_EQ(probes(), 1);
    EXPECT_EQ(seen.back(), "f send -1");
    // The clock now stands at 180.1 s, so the probes due at 120 s and 180 s bring the total to
    // three.
    host.StepFor(120.0);
    EXPECT_EQ(probes(), 3);

    // A new connect result replaces the timer: the next probe is 60 s after it.
    host.StepFor(30.0);
    conn.OnConnect(true);
    // This reaches 250.1 s. The old timer would have fired at 240 s, so an unchanged count shows
    // that it was replaced.
    host.StepFor(40.0);
    EXPECT_EQ(probes(), 3);
    // 60.5 s after the second connect, so the new timer has fired once.
    host.StepFor(20.5);
    EXPECT_EQ(probes(), 4);

    // Cleared on disconnect.
    conn.Close();
    // With the flag set again, a surviving timer would be free to send. Three silent minutes
    // therefore show that the timer itself is gone.
    conn.connected = true;
    host.StepFor(180.0);
    EXPECT_EQ(probes(), 4);

    // A failed connect arms it too, but nothing goes while not connected.
    conn.connected = false;
    conn.OnConnect(false);
    host.StepFor(61.0);
    EXPECT_EQ(probes(), 4);
}

TEST_F(StreamMsgRouterTest, NullRouterAcceptsEverything) {
    // Without a router the connection still hands out a usable reference, so callers need no null
    // check. The fake counts as connected, so the empty sent list is the null router's doing.
    FakeConn bare(nullptr);
    StreamMsgRouter& r = bare.Router();
    // Registration is accepted but not kept: the body below must not run this handler, and the
    // later unregister finds nothing.
    r.RegisterMsgHandler(1, &owner, [](auto&, auto&) { FAIL(); });
    r.OnMsg(Body(1));
    r.SendMsg(StreamMsg(1));
    r.OnConnect(true);
    r.OnError(3);
    r.OnDisconnect();
    EXPECT_TRUE(bare.sent.empty());
    r.UnRegisterMsgHandler(1, &owner);
    EXPECT_TRUE(Logged(eng::LogKind::Error, "no msg handler register: 1"));

    // Setting none again keeps a null router; a real one becomes owned.
    bare.SetRouter(&router);
    // Until now the router belonged to conn; setting it here moves the back link to the new
    // connection.
    EXPECT_EQ(router.Owner(), &bare);
    bare.SetRouter(nullptr);
    // Detaching must clear the back link too, or the router would go on pointing at a connection
    // that no longer uses it.
    EXPECT_EQ(router.Owner(), nullptr);
    EXPECT_NE(&bare.Router(), &router);
}

TEST_F(StreamMsgRouterTest, MissingTransformerDropsEveryBody) {
    StreamMsgRouter r(nullptr, plain, false);
    FakeConn c(&r);
    int handled = 0;
    // A handler for the very op that arrives shows that the body is dropped before dispatch, since
    // it cannot be decoded without a receive transformer.
    r.RegisterMsgHandler(1, &owner, [&](auto&, auto&) { ++handled; });
    r.OnMsg(Body(1));
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(Logged(eng::LogKind::Error, "missing msg transformer"));
}

} // namespace
} // namespace orn
