// Socket connections against loopback test peers. Waits are bounded real-time polls of the manager: the
// connection's own threads move the bytes.
#include "framework/net/stream/SockConn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/stream/DnsProxy.h"
#include "framework/net/stream/SockMgr.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "platform/engine/testing/TestHost.h"
#include "server/stream/StreamPeer.h"
#include "server/stream/StreamPeerSet.h"

namespace orn {
namespace {

using skarn::test::StreamLayout;
using skarn::test::StreamPeer;
using skarn::test::StreamPeerConfig;
using SteadyClock = std::chrono::steady_clock;

// Writes the value unchecked, which lets tests announce lengths that no real frame may have.
Bytes LenPrefix(std::int32_t len) {
    Bytes b(4);
    wire::PutI32(b.data(), len);
    return b;
}

// Joins the parts into one buffer so that a test can hand several frames to the peer as a single
// write.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A port nothing listens on.
std::uint16_t ClosedPort() {
    // Binding to port 0 lets the system pick a free port, and getsockname reads which one it was.
    // The socket never listens and is closed before the port is returned, so a connect to it is
    // refused.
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

// Keeps the number of the manager update in which the message was delivered, so a test can tell
// whether two messages came out of the same one.
struct Received {
    std::int32_t op;
    std::string value;
    int update;
};

// Fixture that joins a loopback peer, a router and a connection. A test calls MakePeer first,
// since it builds the router that Handle and Connect use, then registers its handlers, connects,
// and drives delivery with PumpUntil. Router listeners write what happened into events in order,
// and Handle does the same for messages in received.
class SockConnTest : public ::testing::Test {
protected:
    SockConnTest() { CoroutineMgr::Init(); }

    ~SockConnTest() override {
        // Connections are shut down while the router and peer still exist, because closing raises
        // events on the router.
        mgr.Shutdown();
        conn.reset();
        // Connect threads run on alone; none may log once the host is gone.
        EXPECT_TRUE(SockConn::WaitConnectThreads(10000));
        peer.reset();
        CoroutineMgr::DeInit();
    }

    void MakePeer(StreamPeerConfig cfg = {}) {
        // The connection was given a raw pointer to the router, so it has to go before the router
        // is replaced. Closing a live one still records "disconnect" through the old router, so a
        // test that leaves one open must clear events after this call, not before.
        if (conn) conn->Close();
        conn.reset();
        peer = std::make_unique<StreamPeer>(std::move(cfg));
        ASSERT_TRUE(peer->Start());
        // Only the receiving transformer follows the peer's layout. The client sends in the plain
        // layout whichever one is chosen.
        std::shared_ptr<const StreamMsgTransformer> recv;
        switch (peer->Config().layout) {
        case StreamLayout::Id:
            recv = std::make_shared<IdStreamMsgTransformer>();
            break;
        case StreamLayout::Ts:
            recv = std::make_shared<TsStreamMsgTransformer>();
            break;
        default:
            recv = plain;
        }
        router = std::make_unique<StreamMsgRouter>(recv, plain, false);
        // These recorders are added before a test can add its own listeners, so an event is
        // already in the list when a test's listener throws.
        router->AddConnectListener(
            [this](auto&, bool ok) { events.push_back(ok ? "connect true" : "connect false"); });
        router->AddDisconnectListener([this](auto&) { events.push_back("disconnect"); });
        router->AddErrorListener(
            [this](auto&, int code) { events.push_back("error " + std::to_string(code)); });
    }

    void Handle(std::int32_t op) {
        router->RegisterMsgHandler(op, this, [this](auto&, const StreamMsg& m) {
            received.push_back({m.Op, m.StringValue(), updates});
        });
    }

    void Update() {
        // Counted before the manager runs, so handlers called from this update store its own
        // number.
        ++updates;
        mgr.Update();
    }

    // Tests the predicate before each update, so nothing is pumped if it already holds. A false
    // return means the time ran out, and updates went on until then. Anything that depends on the
    // manager, such as connect results and messages, moves only while this loop runs.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (SteadyClock::now() > deadline) return false;
            Update();
            std::this_thread::yield();
        }
        return true;
    }

    // Pumps for a while and expects the predicate to stay false.
    bool StaysFalse(const std::function<bool()>& pred, int ms = 60) { return !PumpUntil(pred, ms); }

    // Needs an empty events list: an old entry would end the wait at once and fail the check on
    // the first event. A failed assertion here returns from this helper only, not from the calling
    // test.
    void Connect(const std::string& host = "127.0.0.1", bool atPeer = true) {
        conn = SockConn::Create(host, peer->Port(), router.get(), &mgr);
        conn->Connect();
        ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
        ASSERT_EQ(events.front(), "connect true");
        // The system can finish the handshake before the peer has accepted, so a test that uses
        // the peer's side must wait for it. Pass false when the connection is meant to land on
        // another listener.
        if (atPeer) ASSERT_TRUE(peer->WaitClient(5000));
    }

    bool Has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }

    // Declared first and so destroyed last: the manager, router and connection below can still log
    // while they are torn down.
    eng::TestHost host;
    std::shared_ptr<StreamMsgTransformer> plain = std::make_shared<StreamMsgTransformer>();
    SockMgr mgr;
    std::unique_ptr<StreamPeer> peer;
    // Declared before conn, so it outlives the connection that points to it.
    std::unique_ptr<StreamMsgRouter> router;
    std::shared_ptr<SockConn> conn;
    std::vector<std::string> events;
    std::vector<Received> received;
    int updates = 0;
};

TEST_F(SockConnTest, ConnectsSendsAndReceives) {
    MakePeer();
    Handle(1001);
    Connect();
    EXPECT_TRUE(conn->Connected());
    EXPECT_STREQ(conn->ConnStatus(), "connected");
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info,
                             "net connect: tcp://127.0.0.1:" + std::to_string(peer->Port()) + ",True"));
    // The lookup ignores blanks around the host name.
    EXPECT_EQ(mgr.GetSock(" 127.0.0.1 ", peer->Port()), conn);

    router->SendMsg(StreamMsg(42, Bytes{'h', 'i'}));
    auto f = peer->Expect(42, 5000);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload, "hi");

    peer->Send(1001, "yo");
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].value, "yo");

    // A probe from the server gets exactly one plain answer.
    peer->Send(-1, "ping");
    ASSERT_TRUE(PumpUntil([&] { return peer->CountReceived(-2) == 1; }));
    // Pumps a little longer, since a second answer would only show up after the first has been
    // counted.
    EXPECT_TRUE(StaysFalse([&] { return peer->CountReceived(-2) > 1; }));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SockConnTest, FramesOfOneReadAreDispatchedInOneUpdateInOrder) {
    MakePeer();
    Handle(1);
    Handle(2);
    Connect();
    // Both frames go out in one write, so that a single read can take them together.
    peer->SendRaw(Concat({peer->Frame(1, "a"), peer->Frame(2, "b")}));
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].op, 1);
    EXPECT_EQ(received[1].op, 2);
    // Equal numbers show that one update empties the queue instead of handing out one message at a
    // time.
    EXPECT_EQ(received[0].update, received[1].update);
}

TEST_F(SockConnTest, AFrameIsQueuedOnlyAfterItsLastByte) {
    MakePeer();
    Handle(7);
    Connect();
    const Bytes frame = peer->Frame(7, "0123456789");
    // The frame is 4 bytes of length, 4 of op and 10 of text, 18 in all. The first 17 are written
    // one byte at a time, so the reader has to piece the frame together across many short reads.
    peer->SendRaw(Bytes(frame.begin(), frame.end() - 1), 1, 1);
    // The quiet period below means something only once the 17 bytes have really been written.
    ASSERT_TRUE(peer->WaitWritesDone(5000));
    EXPECT_TRUE(StaysFalse([&] { return !received.empty(); }));
    peer->SendRaw(Bytes(frame.end() - 1, frame.end()));
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].value, "0123456789");
}

TEST_F(SockConnTest, TenThousandSmallFramesInOneWriteArriveInOrder) {
    MakePeer();
    std::vector<int> seq;
    router->RegisterMsgHandler(
        3, this, [&](auto&, const StreamMsg& m) { seq.push_back(wire::GetI32(m.Value.data())); });
    Connect();
    Bytes all;
    for (int i = 0; i < 10000; ++i) {
        // The body holds the op, the sequence number and 20 filler bytes. With the length prefix a
        // frame is 32 bytes, so 10000 of them make 320000.
        Bytes body(28, 0);
        wire::PutI32(body.data(), 3);
        wire::PutI32(body.data() + 4, i);
        wire::AppendFrame(all, body);
    }
    ASSERT_EQ(all.size(), 320000u);
    peer->SendRaw(std::move(all));
    // Only the count is awaited; the loop below then compares each number with its place, which
    // catches lost, doubled and swapped frames.
    ASSERT_TRUE(PumpUntil([&] { return seq.size() == 10000; }, 20000));
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(seq[static_cast<std::size_t>(i)], i);
}

TEST_F(SockConnTest, LargestFrameIsAcceptedBothWays) {
    MakePeer();
    std::size_t got = 0;
    router->RegisterMsgHandler(9, this, [&](auto&, const StreamMsg& m) { got = m.Value.size(); });
    Connect();
    // The op takes 4 bytes of the body, so this payload fills the body to its limit and the frame
    // to exactly MAX_FRAME_LEN.
    const std::string big(wire::MAX_BODY_LEN - 4, 'z');
    ASSERT_EQ(peer->Frame(9, big).size(), static_cast<std::size_t>(wire::MAX_FRAME_LEN));
    peer->Send(9, big);
    ASSERT_TRUE(PumpUntil([&] { return got != 0; }, 20000));
    EXPECT_EQ(got, big.size());
    EXPECT_TRUE(conn->Connected());

    // The client's largest message is accepted at Send; one byte more is refused and the next still goes.
    conn->Send(Bytes(SockConn::MAX_MSG_LEN + 1, 1));
    // Holds without another update, because the refusal happens inside Send itself.
    EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "msg too long to send"));
    // The limit counts the op as well: MAX_MSG_LEN - 4 payload bytes plus 4 for the op make a
    // message of exactly MAX_MSG_LEN.
    router->SendMsg(StreamMsg(10, Bytes(SockConn::MAX_MSG_LEN - 4, 'q')));
    router->SendMsg(StreamMsg(11));
    auto f = peer->Expect(10, 20000);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload.size(), static_cast<std::size_t>(SockConn::MAX_MSG_LEN - 4));
    EXPECT_TRUE(peer->Expect(11, 5000));
}

TEST_F(SockConnTest, InvalidLengthsRaiseErrorMinusOneThenDisconnect) {
    // The length prefix counts its own four bytes, so 3 is too small even for an empty body. The
    // last value is one above the upper limit.
    for (std::int32_t len : {3, 0, -1, wire::MAX_FRAME_LEN + 1}) {
        SCOPED_TRACE(len);
        events.clear();
        MakePeer();
        Connect();
        // The bytes after the bad prefix must not be read as a new frame; once a length is wrong,
        // the start of the next frame is unknown.
        peer->SendRaw(Concat({LenPrefix(len), Bytes(16, 0)}));
        ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
        // The error comes before the disconnect, so a listener learns the cause before the
        // connection is reported gone.
        EXPECT_EQ(events, (std::vector<std::string>{"connect true", "error -1", "disconnect"}));
        EXPECT_TRUE(conn->Disconnected());
        EXPECT_TRUE(mgr.Socks().empty());
    }
}

TEST_F(SockConnTest, StallMidFrameKeepsTheConnectionAndTheRestCompletesIt) {
    // A cut at 2 stops inside the length prefix, and one at 6 stops after the prefix, halfway
    // through the op. The reader must keep its partial state in both places.
    for (std::size_t cut : {std::size_t{2}, std::size_t{6}}) {
        SCOPED_TRACE(cut);
        MakePeer();
        // Cleared after MakePeer, so that nothing recorded for the previous connection is left
        // when Connect looks at the first event.
        received.clear();
        events.clear();
        Handle(5);
        Connect();
        const Bytes frame = peer->Frame(5, "payload");
        peer->SendRaw(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_TRUE(peer->WaitWritesDone(5000));
        // Watches for both wrong outcomes at once: a message made from part of a frame, and a
        // connection dropped for being slow.
        EXPECT_TRUE(StaysFalse([&] { return !received.empty() || !conn->Connected(); }));
        peer->SendRaw(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()));
        ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
        EXPECT_EQ(received[0].value, "payload");
        conn->Close();
    }
}

TEST_F(SockConnTest, PeerClosingMidFrameOnlyDisconnects) {
    MakePeer();
    Handle(5);
    Connect();
    const Bytes frame = peer->Frame(5, "payload");
    // Seven bytes are the whole prefix and three of the four op bytes, so the reader is in the
    // middle of a frame when the stream ends.
    peer->SendRaw(Bytes(frame.begin(), frame.begin() + 7));
    peer->CloseClient();
    ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
    // A cut-off frame is thrown away without an error event; the end of the stream counts as an
    // ordinary close wherever it falls.
    EXPECT_EQ(events, (std::vector<std::string>{"connect true", "disconnect"}));
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "remote close connection"));
}

// A peer that ends the stream on purpose while the client's last bytes sit unread, and the client writing on
// meanwhile: the client meets the end of the stream, not a reset or a failed send.
TEST_F(SockConnTest, APeerEndingTheStreamWithTheClientsBytesUnreadIsARemoteClose) {
    MakePeer();
    Connect();
    // Leaves the 4096 bytes in the peer's receive buffer. Closing a TCP socket with unread data
    // normally sends a reset instead of an orderly end, which is the situation the peer has to
    // avoid here.
    peer->SetReading(false);
    conn->Send(Bytes(4096, 7));
    EXPECT_TRUE(StaysFalse([&] { return !conn->Connected(); }, 100));
    peer->CloseClient();
    ASSERT_TRUE(peer->WaitClientClosed(5000));
    // Before the manager hears of the end, the send thread writes on: into a reset connection that fails.
    for (int i = 0; i < 4; ++i) {
        // Sleeps without pumping, so the manager cannot act on the end of the stream yet and the
        // connection keeps passing messages to its send thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        conn->Send(Bytes(64, 1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(PumpUntil([&] { return !conn->Connected(); }));
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "remote close connection"));
    // Covers the whole test: neither a failed send nor a failed read may have been logged.
    EXPECT_EQ(host.Lines(eng::LogKind::Error), std::vector<std::string>{});
}

TEST_F(SockConnTest, ShortBodiesAreDroppedAndTheirNeighboursDelivered) {
    struct Case {
        StreamLayout layout;
        Bytes badBody;
    };
    // The first body has two bytes where the op alone needs four. The others hold a whole op and
    // break off in what their layout puts after it.
    const Case cases[] = {
        {StreamLayout::Plain, Bytes{0, 0}},
        {StreamLayout::Ts, Bytes{0, 0, 0, 5, 0x3F, 0xC0}},
        {StreamLayout::Id, Bytes{0, 0, 0, 5, 0x00, 0x09, 'a'}},
        {StreamLayout::Id, Bytes{0, 0, 0, 5, 0xFF, 0xFE, 'a', 'b'}},
    };
    for (const auto& c : cases) {
        StreamPeerConfig cfg;
        cfg.layout = c.layout;
        MakePeer(cfg);
        received.clear();
        events.clear();
        Handle(5);
        Connect();
        // Cleared per case, so the drop message found below belongs to this body and not to an
        // earlier one.
        host.ClearLines();
        Bytes bad;
        wire::AppendFrame(bad, c.badBody);
        // Good, bad and good again in one write: the bad body has a valid length, so the reader
        // still knows where the next frame starts. That is why it costs one message, while an
        // invalid length costs the connection.
        peer->SendRaw(Concat({peer->Frame(5, "one"), bad, peer->Frame(5, "two")}));
        ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }));
        EXPECT_EQ(received[0].value, "one");
        EXPECT_EQ(received[1].value, "two");
        EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "drop malformed stream msg"));
        EXPECT_TRUE(conn->Connected());
        conn->Close();
    }
}

TEST_F(SockConnTest, CloseDoesNotWaitForAPeerThatStopsReading) {
    MakePeer();
    // Atomic because the hook runs on the send thread while the test reads it here.
    std::atomic<int> sendCalls{0};
    Connect();
    conn->Close();
    events.clear();
    // Reconnect with a hook that counts socket sends, then back the peer up.
    conn->SetTestHooks({nullptr, [&](std::size_t) { ++sendCalls; }});
    conn->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Has("connect true"); }));
    // The peer counts clients over its lifetime, so the second one is this connection; waiting for
    // one would be satisfied by the closed first.
    ASSERT_TRUE(peer->WaitClient(5000, 2));
    // With nobody reading, the socket buffers fill up and a send has to wait. The loop queues 64
    // messages of 256 KiB, 16 MiB in all.
    peer->SetReading(false);
    for (int i = 0; i < 64; ++i)
        conn->Send(Bytes(256 * 1024, 7));
    // The first 1 MiB batch cannot leave: the send thread blocks in it.
    ASSERT_TRUE(PumpUntil([&] { return sendCalls.load() >= 1; }, 10000));
    // A peer that is slow to read is no failure: the blocked send must not end the connection by
    // itself.
    EXPECT_TRUE(StaysFalse([&] { return !conn->Connected(); }, 100));
    const auto t0 = SteadyClock::now();
    conn->Close();
    const auto took = SteadyClock::now() - t0;
    // Close has to wake the blocked send; waiting for the queued data to leave would take until
    // the peer reads again.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_TRUE(conn->Disconnected());
}

TEST_F(SockConnTest, MessagesQueuedWhileTheSendThreadIsHeldLeaveInOneSend) {
    MakePeer();
    // The hooks outlive this body (the fixture closes the connection), so what they touch is shared, and
    // the hold is let go however the body ends.
    struct Sync {
        std::mutex m;
        std::condition_variable cv;
        // hold is set by the test to stop the send thread; waiting is set by the hook to tell the
        // test that the thread has stopped. Both are guarded by m.
        bool hold = false, waiting = false;
        std::vector<std::size_t> sends;
        void Release() {
            {
                std::lock_guard g(m);
                hold = false;
            }
            cv.notify_all();
        }
    };
    const auto sync = std::make_shared<Sync>();
    // Runs when an assertion leaves the test early too. Without it the send thread would stay in
    // its hook, and the fixture's shutdown would meet a thread that cannot finish.
    struct ReleaseAtEnd {
        std::shared_ptr<Sync> s;
        ~ReleaseAtEnd() { s->Release(); }
    } releaseAtEnd{sync};
    SockConnHooks hooks;
    // Runs on the send thread before it takes messages to send. It reports that it is waiting,
    // then blocks until hold is false; the wait gives up the mutex, so the test can take it
    // meanwhile.
    hooks.beforeSendStep = [sync] {
        std::unique_lock lk(sync->m);
        sync->waiting = true;
        sync->cv.notify_all();
        sync->cv.wait(lk, [&] { return !sync->hold; });
        sync->waiting = false;
    };
    hooks.onSendCall = [sync](std::size_t n) {
        std::lock_guard g(sync->m);
        sync->sends.push_back(n);
    };
    // Made by hand instead of through Connect, because the hooks and the hold must be in place
    // before the send thread starts.
    conn = SockConn::Create("127.0.0.1", peer->Port(), router.get(), &mgr);
    conn->SetTestHooks(hooks);
    {
        std::lock_guard g(sync->m);
        sync->hold = true;
    }
    conn->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Has("connect true"); }));
    {
        std::unique_lock lk(sync->m);
        // Messages may be queued only once the thread is known to be stopped. Otherwise the first
        // could leave alone and the sizes below would differ.
        ASSERT_TRUE(sync->cv.wait_for(lk, std::chrono::seconds(5), [&] { return sync->waiting; }));
    }
    router->SendMsg(StreamMsg(1, Bytes{1}));
    router->SendMsg(StreamMsg(2, Bytes{2, 2}));
    router->SendMsg(StreamMsg(3));
    sync->Release();
    ASSERT_TRUE(peer->Expect(1, 5000));
    ASSERT_TRUE(peer->Expect(2, 5000));
    ASSERT_TRUE(peer->Expect(3, 5000));
    // Declared after releaseAtEnd and so unlocked before it is destroyed; the other way round,
    // Release would try to lock a mutex this thread already holds.
    std::lock_guard g(sync->m);
    // A frame is 4 bytes of length, 4 of op and the payload: payloads of 1, 2 and 0 bytes give 9,
    // 10 and 8. One entry of 27 shows that the three frames were joined into one send.
    EXPECT_EQ(sync->sends, std::vector<std::size_t>{9u + 10u + 8u});
}

TEST_F(SockConnTest, SendWhileConnectingIsDropped) {
    MakePeer();
    conn = SockConn::Create("127.0.0.1", peer->Port(), router.get(), &mgr);
    conn->Connect();
    // The state changes only when the connection is updated, so it is still connecting here
    // however fast the handshake was.
    EXPECT_TRUE(conn->Connecting());
    router->SendMsg(StreamMsg(77));
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "try to send msg in non-connect sock"));
    // The second call is refused with a log line and leaves the running attempt alone, which then
    // connects as usual.
    conn->Connect();
    EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "skip connect because not in disconnected state"));
    ASSERT_TRUE(PumpUntil([&] { return Has("connect true"); }));
    router->SendMsg(StreamMsg(78));
    // The stream keeps its order, so once 78 has arrived a 77 sent earlier would have been counted
    // already. The early message was dropped, not kept for later.
    ASSERT_TRUE(peer->Expect(78, 5000));
    EXPECT_EQ(peer->CountReceived(77), 0);
}

TEST_F(SockConnTest, CloseWhileConnectingDisconnectsAtOnceAndTheLateResultIsDropped) {
    MakePeer();
    conn = SockConn::Create("127.0.0.1", peer->Port(), router.get(), &mgr);
    conn->Connect();
    conn->Close();
    // No update has run yet: the event is raised by Close itself.
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    EXPECT_TRUE(mgr.Socks().empty());
    // Waiting for the thread makes sure its result exists; the update after it is the moment when
    // a late result would be applied.
    conn->JoinConnectThread();
    conn->Update();
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    EXPECT_TRUE(StaysFalse([&] { return events.size() > 1; }));
}

TEST_F(SockConnTest, RefusedConnectRaisesOnlyConnectFalse) {
    MakePeer();
    conn = SockConn::Create("127.0.0.1", ClosedPort(), router.get(), &mgr);
    conn->Connect();
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_TRUE(StaysFalse([&] { return events.size() > 1; }));
    // No "disconnect" follows, since the connection was never up. Closing during an attempt
    // differs: that raises "disconnect" and no connect event.
    EXPECT_EQ(events, std::vector<std::string>{"connect false"});
    EXPECT_TRUE(conn->Disconnected());
    EXPECT_TRUE(mgr.Socks().empty());
    EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "sock conn err:ConnectionRefused"));
}

TEST_F(SockConnTest, PeerEofDisconnectsWithoutError) {
    MakePeer();
    Connect();
    peer->CloseClient();
    ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
    // An orderly end from the peer is no error, so no error event stands between the two.
    EXPECT_EQ(events, (std::vector<std::string>{"connect true", "disconnect"}));
}

TEST_F(SockConnTest, CloseFromAHandlerStillDeliversTheBodiesAlreadyTaken) {
    MakePeer();
    router->RegisterMsgHandler(1, this, [&](auto&, const StreamMsg& m) {
        received.push_back({m.Op, m.StringValue(), updates});
        if (m.StringValue() == "a") conn->Close();
    });
    Connect();
    // One write, so that the three bodies can be taken from the queue together before the first
    // handler runs.
    peer->SendRaw(Concat({peer->Frame(1, "a"), peer->Frame(1, "b"), peer->Frame(1, "c")}));
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    // The wait ended with the first update that delivered something, so all three came in that
    // update, two of them after the handler had closed the connection.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].value, "c");
    EXPECT_TRUE(conn->Disconnected());
    // The close happened inside delivery, and the rest of the update must not report it a second
    // time.
    EXPECT_EQ(std::count(events.begin(), events.end(), "disconnect"), 1);
}

TEST_F(SockConnTest, ReconnectingTheSameConnectionHasOneReader) {
    MakePeer();
    Handle(4);
    Connect();
    conn->Close();
    events.clear();
    conn->Connect();
    ASSERT_TRUE(PumpUntil([&] { return Has("connect true"); }));
    // Waits for the second accepted client, so the peer sends to the new connection and not to the
    // closed one.
    ASSERT_TRUE(peer->WaitClient(5000, 2));
    for (int i = 0; i < 20; ++i)
        peer->Send(4, std::to_string(i));
    ASSERT_TRUE(PumpUntil([&] { return received.size() >= 20; }));
    // A reader left over from the first connection could deliver messages twice or take bytes away
    // from the new one. The first shows as extra messages here, the second as a missing or wrong
    // value below.
    EXPECT_TRUE(StaysFalse([&] { return received.size() > 20; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(received[static_cast<std::size_t>(i)].value, std::to_string(i));
    router->SendMsg(StreamMsg(8));
    EXPECT_TRUE(peer->Expect(8, 5000));
}

TEST_F(SockConnTest, LoginIsCheckedByThePeer) {
    StreamPeerConfig cfg;
    // The layout applies to what the peer sends; the login itself still leaves in the plain
    // layout.
    cfg.layout = StreamLayout::Ts;
    cfg.token = "tok-1";
    cfg.roomid = "room-9";
    MakePeer(cfg);
    Handle(-10);
    Handle(-11);
    Connect();
    // The returned pointer is a temporary that lives to the end of the statement, so the message
    // is there for the whole SendMsg call.
    router->SendMsg(StreamMsg::FromJsonValue(-10, {{"token", "tok-1"}, {"roomid", "room-9"}}).get());
    router->SendMsg(StreamMsg::FromJsonValue(-11, {{"ts", 1234}}).get());
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].value, "{}");
    // The peer sends the client's timestamp back as tsc, next to values of its own, so only that
    // part is looked for.
    EXPECT_NE(received[1].value.find("\"tsc\":1234"), std::string::npos);
    // A wrong token is refused by closing.
    router->SendMsg(StreamMsg::FromJsonValue(-10, {{"token", "bad"}, {"roomid", "room-9"}}).get());
    ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
}

TEST_F(SockConnTest, ThePeerSetServesEachLayout) {
    skarn::test::StreamPeerSet set("tok");
    ASSERT_TRUE(set.Start());
    const auto ports = set.Ports();
    ASSERT_EQ(ports.size(), 3u);
    struct Case {
        const char* name;
        std::shared_ptr<StreamMsgTransformer> recv;
    };
    const Case cases[] = {{"push", plain},
                          {"chat", std::make_shared<IdStreamMsgTransformer>()},
                          {"stage", std::make_shared<TsStreamMsgTransformer>()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses a router of its own for each case. It is declared before the connection that points
        // to it, and that connection is closed before both leave scope.
        StreamMsgRouter r(c.recv, plain, false);
        std::string answer;
        r.RegisterMsgHandler(-10, this, [&](auto&, const StreamMsg& m) { answer = m.StringValue(); });
        auto sc = SockConn::Create("127.0.0.1", static_cast<std::uint16_t>(ports.at(c.name)), &r, &mgr);
        sc->Connect();
        // Asks the connection for its state, because this router has none of the fixture's
        // listeners and events stays empty.
        ASSERT_TRUE(PumpUntil([&] { return sc->Connected(); }));
        r.SendMsg(StreamMsg::FromJsonValue(-10, {{"token", "tok"}, {"roomid", ""}}).get());
        ASSERT_TRUE(PumpUntil([&] { return !answer.empty(); }));
        EXPECT_EQ(answer, "{}");
        sc->Close();
    }
    set.Stop();
}

TEST_F(SockConnTest, KeepAliveProbeGoesOutOnTheHostClock) {
    MakePeer();
    // Set before connecting, so the probe's timing starts with the connection.
    router->KeepLive = true;
    Connect();
    // Moves the host's clock instead of waiting in real time. Nothing may go out at 59 s, and the
    // probe is due by 60.5 s.
    host.StepFor(59.0);
    EXPECT_EQ(peer->CountReceived(-1), 0);
    host.StepFor(1.5);
    auto probe = peer->Expect(-1, 5000);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->payload, "ping");
    // The peer's answer is dropped without a warning.
    host.ClearLines();
    EXPECT_TRUE(StaysFalse([&] { return host.CountLines(eng::LogKind::Warning) > 0; }, 100));
    conn->Close();
    // Two more minutes would be enough for further probes if Close had left the timer running. The
    // count stays at the one already received.
    host.StepFor(120.0);
    EXPECT_EQ(peer->CountReceived(-1), 1);
}

// Index of the first line containing `text`, or -1.
int LineIndex(const std::vector<eng::LogLine>& lines, std::string_view text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

TEST_F(SockConnTest, CloseEndsTheThreadsWaitingOnAnIdleSocketBeforeTheDisconnectEvent) {
    MakePeer();
    Connect();
    // Idle: nothing to read or send, both threads sit in their waits.
    EXPECT_TRUE(StaysFalse([&] { return !conn->Connected(); }, 50));
    // Cleared so that the order checked below comes only from this close.
    host.ClearLines();
    const auto t0 = SteadyClock::now();
    conn->Close();
    // An idle thread has nothing that would end its wait, so a close that does not wake it would
    // hang or run into a time-out.
    EXPECT_LT(SteadyClock::now() - t0, std::chrono::seconds(1));
    const auto lines = host.Lines();
    const int recvEnd = LineIndex(lines, "sock recv thread end normally");
    const int sendEnd = LineIndex(lines, "sock send thread end normally");
    const int disconnect = LineIndex(lines, "net disconnect: ");
    // LineIndex gives -1 for a missing line, which would pass the "before disconnect" checks
    // below, so presence is checked first.
    ASSERT_GE(recvEnd, 0);
    ASSERT_GE(sendEnd, 0);
    // Close waits for both threads before it raises the event, so a disconnect listener runs with
    // no reader or writer left.
    EXPECT_LT(recvEnd, disconnect);
    EXPECT_LT(sendEnd, disconnect);
    // Woken by the close itself, not by a failing read on the shut socket.
    EXPECT_EQ(LineIndex(lines, "after close"), -1);
    EXPECT_EQ(LineIndex(lines, "recv error"), -1);
    EXPECT_TRUE(peer->WaitClientClosed(5000));
}

TEST_F(SockConnTest, CloseWhileTheHandshakeHangsEndsTheConnectThread) {
    MakePeer();
    // A listener whose accept queue is full: the next handshake gets no answer and stays in progress.
    const int lst = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // A backlog of 0 still lets Linux queue one finished connection. The filler takes that place
    // and is never accepted, so later handshakes go unanswered.
    ASSERT_EQ(::listen(lst, 0), 0);
    socklen_t len = sizeof a;
    getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    conn = SockConn::Create("127.0.0.1", ntohs(a.sin_port), router.get(), &mgr);
    conn->Connect();
    // Shows that the attempt really hangs: a refused or finished connect would have raised an
    // event by now.
    EXPECT_TRUE(StaysFalse([&] { return !events.empty(); }, 100));
    EXPECT_TRUE(conn->Connecting());
    conn->Close();
    // Well before the 10 s connect time-out.
    EXPECT_TRUE(SockConn::WaitConnectThreads(5000));
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "sock conn thread end normally"));
    // An attempt ended by Close is a normal end, not a connect failure, so no error is logged.
    EXPECT_FALSE(host.HasLine(eng::LogKind::Error, "sock conn err"));
    // Gives a late result from the ended attempt its chance to be applied; the list must still
    // hold the one disconnect.
    conn->Update();
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    ::close(filler);
    ::close(lst);
}

TEST_F(SockConnTest, ThrowingConnectAndDisconnectListenersAreContained) {
    struct Case {
        const char* name;
        bool peerCloses;
    };
    // The disconnect event is raised from Close in the first case and from the manager's update in
    // the second, so both callers have to survive the throw.
    for (const Case c : {Case{"client close", false}, Case{"peer close", true}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        MakePeer();
        Handle(5);
        router->AddConnectListener([](auto&, bool) { throw std::runtime_error("connect boom"); });
        router->AddDisconnectListener([](auto&) { throw std::runtime_error("disconnect boom"); });
        // Added after the throwing listener: its entry shows that an exception stops neither the
        // remaining listeners nor the close.
        router->AddDisconnectListener([this](auto&) { events.push_back("disconnect after"); });
        Connect();
        EXPECT_TRUE(
            host.HasLine(eng::LogKind::Exception, "stream connect listener exception: tcp://127.0.0.1:"));
        // The connection works after the connect listener threw.
        peer->Send(5, "x");
        ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
        // Emptied for the next case, whose wait for a message would otherwise be met by this one.
        received.clear();
        if (c.peerCloses) {
            peer->CloseClient();
            ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
        } else {
            conn->Close();
        }
        EXPECT_EQ(events, (std::vector<std::string>{"connect true", "disconnect", "disconnect after"}));
        EXPECT_TRUE(
            host.HasLine(eng::LogKind::Exception, "stream disconnect listener exception: tcp://127.0.0.1:"));
        EXPECT_TRUE(conn->Disconnected());
        EXPECT_TRUE(mgr.Socks().empty());
        EXPECT_TRUE(peer->WaitClientClosed(5000));
    }
}

// A router whose own error operation throws after its listeners ran.
class ThrowingErrorRouter : public StreamMsgRouter {
public:
    using StreamMsgRouter::StreamMsgRouter;
    void OnError(int code) override {
        StreamMsgRouter::OnError(code);
        throw std::runtime_error("router error boom");
    }
};

TEST_F(SockConnTest, AThrowingErrorEventStillClosesTheConnection) {
    // The exception comes from two depths: out of a listener, and out of the router's OnError
    // itself, past the handling around its listeners.
    for (const bool overridden : {false, true}) {
        SCOPED_TRACE(overridden ? "router override throws" : "listener throws");
        events.clear();
        MakePeer();
        if (overridden) {
            // The new router has none of the listeners MakePeer added, so they are added again.
            // Replacing it is possible here because MakePeer has already dropped the old
            // connection.
            router = std::make_unique<ThrowingErrorRouter>(plain, plain, false);
            router->AddConnectListener(
                [this](auto&, bool ok) { events.push_back(ok ? "connect true" : "f"); });
            router->AddDisconnectListener([this](auto&) { events.push_back("disconnect"); });
            router->AddErrorListener(
                [this](auto&, int code) { events.push_back("error " + std::to_string(code)); });
        } else {
            // Runs after the fixture's recorder, so "error -1" is in the list before the throw.
            router->AddErrorListener([](auto&, int) { throw std::runtime_error("error boom"); });
        }
        Connect();
        peer->SendRaw(Concat({LenPrefix(3), Bytes(16, 0)}));
        ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
        EXPECT_TRUE(StaysFalse([&] { return events.size() > 3; }));
        EXPECT_EQ(events, (std::vector<std::string>{"connect true", "error -1", "disconnect"}));
        EXPECT_STREQ(conn->ConnStatus(), "disconnected");
        EXPECT_TRUE(mgr.Socks().empty());
        // The log text tells where the exception was caught: a listener's around the listener
        // call, an override's around the whole error event.
        EXPECT_TRUE(host.HasLine(eng::LogKind::Exception, overridden ? "sock error event exception"
                                                                     : "stream error listener exception"));
        EXPECT_TRUE(peer->WaitClientClosed(5000));
    }
}

TEST_F(SockConnTest, FramesThatArriveWhileAHandlerRunsAreDeliveredBeforeTheFailureCloses) {
    struct Case {
        const char* name;
        std::function<void(StreamPeer&)> finish;
        std::vector<std::string> tail;
    };
    // An end of stream closes without an error, while a reset and a bad length raise one first. In
    // all three cases message B must come before whatever the failure raises.
    const Case cases[] = {
        {"end of stream", [](StreamPeer& p) { p.CloseClient(); }, {"disconnect"}},
        {"reset", [](StreamPeer& p) { p.ResetClient(); }, {"error 10054", "disconnect"}},
        {"bad length",
         [](StreamPeer& p) {
             p.SendRaw(Concat({LenPrefix(3), Bytes(8, 0)}));
         },
         {"error -1", "disconnect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        received.clear();
        MakePeer();
        // Writes messages into events as well, so their order against errors and disconnects can
        // be checked in one list.
        router->RegisterMsgHandler(5, this, [this](auto&, const StreamMsg& m) {
            received.push_back({m.Op, m.StringValue(), updates});
            events.push_back("msg " + m.StringValue());
            // Meanwhile the peer writes B and then fails the stream.
            if (m.StringValue() == "A") std::this_thread::sleep_for(std::chrono::milliseconds(400));
        });
        Connect();
        const Bytes a = peer->Frame(5, "A");
        // A goes out first and B follows 150 ms later, while the handler for A is still in its 400
        // ms sleep. B and the failure are therefore both waiting when the handler returns.
        peer->SendRaw(Concat({a, peer->Frame(5, "B")}), a.size(), 150);
        c.finish(*peer);
        ASSERT_TRUE(PumpUntil([&] { return Has("disconnect"); }));
        std::vector<std::string> want{"connect true", "msg A", "msg B"};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(events, want);
        EXPECT_TRUE(conn->Disconnected());
    }
}

// Connects through a resolver that holds its first call until the test lets it go (at most 10 s), so a main
// thread call that waited for the connect thread would only return after the resolver did.
class SlowDnsTest : public SockConnTest {
protected:
    // Shared by the test and the resolver call on the connect thread. entered tells the test that
    // the call has begun, released lets it go on, and returned tells that it is about to finish; m
    // guards them all.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        bool released = false;
        bool returned = false;
        int calls = 0;
    };

    SlowDnsTest() {
        DnsProxy::ClearCache();
        // Holds the gate by shared pointer, but reads lateAnswer through the fixture, so the
        // fixture must outlive any running call.
        DnsProxy::SetResolver([g = gate, this](const std::string&, std::string&) {
            std::unique_lock lk(g->m);
            std::vector<SockAddr> out{*SockAddr::FromIp("127.0.0.1")};
            // Only the first lookup is held. A second attempt gets its address at once and can
            // connect while the first is still stuck.
            if (++g->calls > 1) return out;
            g->entered = true;
            g->cv.notify_all();
            // The wait gives up the mutex, so the test can look at the gate and a second lookup
            // can pass.
            g->cv.wait_for(lk, std::chrono::seconds(10), [&] { return g->released; });
            g->returned = true;
            // An empty list makes the held attempt fail once it is let go, and a filled one lets
            // it go on to connect.
            return lateAnswer ? out : std::vector<SockAddr>{};
        });
    }
    ~SlowDnsTest() override {
        // Lets the held call go first, or the wait for connect threads would last until the gate's
        // own time-out. The resolver is removed only after those threads have ended, because it
        // uses this fixture.
        Release();
        mgr.Shutdown();
        EXPECT_TRUE(SockConn::WaitConnectThreads(10000));
        DnsProxy::SetResolver(nullptr);
        DnsProxy::ClearCache();
    }

    void StartSlowConnect() {
        MakePeer();
        conn = SockConn::Create("slow.test", peer->Port(), router.get(), &mgr);
        conn->Connect();
        std::unique_lock lk(gate->m);
        // Returns only once the connect thread is inside the resolver, so what a test does next
        // really falls into a running lookup.
        ASSERT_TRUE(gate->cv.wait_for(lk, std::chrono::seconds(5), [&] { return gate->entered; }));
    }
    bool ResolverReturned() {
        std::lock_guard lk(gate->m);
        return gate->returned;
    }
    void Release() {
        {
            std::lock_guard lk(gate->m);
            gate->released = true;
        }
        gate->cv.notify_all();
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Read on the connect thread without a lock, so a test sets it before StartSlowConnect.
    bool lateAnswer = true;
};

// Open eventfd descriptors of this process.
int EventFdCount() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        // An entry may be gone by the time its link is read; the error code form skips it where
        // the other would throw.
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(e.path(), ec);
        if (!ec && target.string().find("eventfd") != std::string::npos) ++n;
    }
    return n;
}

TEST_F(SlowDnsTest, DroppingAConnectionWhileItResolvesDoesNotWaitForTheResolver) {
    StartSlowConnect();
    // Taken while the attempt is running, so it includes the attempt's own wake descriptor.
    const int wakeFds = EventFdCount();
    std::weak_ptr<SockConn> weak = conn;
    conn->Close();
    conn.reset();
    // The connect thread keeps no owning reference, so dropping the last one here destroys the
    // connection while the lookup is still running.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(ResolverReturned());
    // The attempt's wake descriptor stays open while its connect thread may still wait on it.
    EXPECT_EQ(EventFdCount(), wakeFds);
    Release();
    EXPECT_TRUE(SockConn::WaitConnectThreads(5000));
    EXPECT_TRUE(ResolverReturned());
    // One fewer: the descriptor went with the thread, the last to need it.
    EXPECT_EQ(EventFdCount(), wakeFds - 1);
    // The late socket was closed by its own thread and reached nobody.
    EXPECT_TRUE(StaysFalse([&] { return events.size() > 1; }));
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
}

TEST_F(SlowDnsTest, ShutdownWhileAConnectionResolvesDoesNotWaitForTheResolver) {
    StartSlowConnect();
    // Closes the connecting socket through the manager, although the test still holds the
    // connection itself.
    mgr.Shutdown();
    EXPECT_FALSE(ResolverReturned());
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
    Release();
    EXPECT_TRUE(SockConn::WaitConnectThreads(5000));
    // Called directly, since the manager has been shut down. The resolver did return an address,
    // and that result must not bring the closed connection up.
    conn->Update();
    EXPECT_TRUE(conn->Disconnected());
    EXPECT_EQ(events, std::vector<std::string>{"disconnect"});
}

TEST_F(SlowDnsTest, ReconnectingWhileTheOldAttemptResolvesDoesNotWaitAndTheLateResultChangesNothing) {
    // Makes the old attempt fail late, so if its result were taken for the new one, "connect
    // false" or a lost connection would show.
    lateAnswer = false;
    StartSlowConnect();
    conn->Close();
    conn->Connect();
    EXPECT_FALSE(ResolverReturned());
    // Looks for the event anywhere in the list, since the "disconnect" from Close stands first.
    ASSERT_TRUE(PumpUntil([&] { return Has("connect true"); }));
    ASSERT_TRUE(peer->WaitClient(5000));
    Release();
    EXPECT_TRUE(SockConn::WaitConnectThreads(5000));
    EXPECT_TRUE(ResolverReturned());
    EXPECT_TRUE(StaysFalse([&] { return events.size() > 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"disconnect", "connect true"}));
    EXPECT_TRUE(conn->Connected());
    // Shows that the connection can still send after the old attempt has ended, not only that its
    // state looks right.
    router->SendMsg(StreamMsg(8));
    EXPECT_TRUE(peer->Expect(8, 5000));
}

// Connects through a resolver that counts its calls and returns the addresses in answers. The
// address cache is shared by the whole process, so it is emptied before and after each test.
class DnsTest : public SockConnTest {
protected:
    DnsTest() {
        DnsProxy::ClearCache();
        DnsProxy::SetResolver([this](const std::string& h, std::string&) {
            ++lookups;
            std::vector<SockAddr> out;
            for (const auto& ip : answers)
                out.push_back(*SockAddr::FromIp(ip));
            lastHost = h;
            return out;
        });
    }
    ~DnsTest() override {
        // The resolver points into this fixture.
        mgr.Shutdown();
        EXPECT_TRUE(SockConn::WaitConnectThreads(10000));
        DnsProxy::SetResolver(nullptr);
        DnsProxy::ClearCache();
    }
    // Atomic because the count goes up on a connect thread and is read by the test.
    std::atomic<int> lookups{0};
    std::vector<std::string> answers{"::1", "127.0.0.1"};
    std::string lastHost;
};

TEST_F(DnsTest, TriesIpv6FirstCachesWhatConnectedAndReusesIt) {
    MakePeer();
    Connect("game.test");
    EXPECT_EQ(lookups.load(), 1);
    auto cached = DnsProxy::Cached("game.test");
    ASSERT_TRUE(cached);
    // The resolver gave ::1 as well, but the cache keeps the address that connected, not the first
    // one listed.
    EXPECT_EQ(cached->IpText(), "127.0.0.1");
    conn->Close();

    events.clear();
    // Makes a new connection object, so the unchanged lookup count shows that the address came
    // from the shared cache.
    Connect("game.test");
    EXPECT_EQ(lookups.load(), 1);
}

TEST_F(DnsTest, IPv6IsPreferredWhateverTheResolverOrder) {
    MakePeer();
    // An IPv6-only listener on the peer's port number: a connection over IPv6 lands here.
    const int v6 = ::socket(AF_INET6, SOCK_STREAM, 0);
    const int one = 1;
    // Keeps this listener off IPv4, so it can share the port number with the peer's IPv4 socket.
    setsockopt(v6, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    SockAddr a = *SockAddr::FromIp("::1", peer->Port());
    // A machine without IPv6 loopback cannot run this check, so the test is skipped there instead
    // of failing.
    if (v6 < 0 || ::bind(v6, reinterpret_cast<sockaddr*>(&a.storage), a.len) != 0 || ::listen(v6, 4) != 0) {
        if (v6 >= 0) ::close(v6);
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    answers = {"127.0.0.1", "::1"};
    // The connection should land on the IPv6 listener, so waiting for a client at the peer would
    // fail.
    Connect("game.test", false);
    EXPECT_EQ(DnsProxy::Cached("game.test")->IpText(), "::1");
    EXPECT_EQ(peer->Accepted(), 0);
    ::close(v6);
}

TEST_F(DnsTest, ACachedAddressThatStopsAnsweringIsResolvedAgain) {
    // A listener on another loopback address that the first answer points at.
    MakePeer();
    // Planted by hand, as if an earlier connect had succeeded there. It differs from the address
    // the resolver gives.
    DnsProxy::Remember("game.test", *SockAddr::FromIp("127.0.0.7"));
    answers = {"127.0.0.1"};
    Connect("game.test");
    // The cached address is tried without a lookup; its failure leads to exactly one, and the
    // address that then connects replaces it.
    EXPECT_EQ(lookups.load(), 1);
    EXPECT_EQ(DnsProxy::Cached("game.test")->IpText(), "127.0.0.1");
}

TEST_F(DnsTest, NoAddressIsAFailedConnect) {
    MakePeer();
    answers.clear();
    conn = SockConn::Create("nowhere.test", peer->Port(), router.get(), &mgr);
    conn->Connect();
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    // Looks the same to listeners as a refused connect; only the log tells the two apart.
    EXPECT_EQ(events, std::vector<std::string>{"connect false"});
    EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "lookup dns failed:nowhere.test"));
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "sock conn no dns route found"));
    // A failed lookup leaves nothing in the cache, so a later connect would ask the resolver
    // again.
    EXPECT_FALSE(DnsProxy::Cached("nowhere.test"));
}

} // namespace
} // namespace orn
