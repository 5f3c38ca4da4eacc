/*
 * Runs real ENet clients and servers over loopback UDP, with both ends owned by one manager in one
 * thread. Nothing moves until Update is called, so the tests pump the manager until a condition
 * holds or time runs out. Most tests first call Link, which connects a client and a server and
 * gives each connection a router; messages then pass from router to connection to packet and back
 * up on the other side. The rest cover port rules, shutdown and the disabled manager.
 */
#include "framework/net/enet/EnetMgr.h"

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <thread>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "platform/engine/testing/TestHost.h"

namespace orn {
namespace {

using SteadyClock = std::chrono::steady_clock;

class EnetMgrTest : public ::testing::Test {
protected:
    EnetMgrTest() { CoroutineMgr::Init(); }
    // Connections hold plain pointers to the routers, and members are destroyed in reverse order,
    // routers before mgr. Shutting down here ends the connections while the routers still exist.
    ~EnetMgrTest() override {
        mgr.Shutdown();
        CoroutineMgr::DeInit();
    }

    // UDP over loopback needs a few real round trips; bounded.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (SteadyClock::now() > deadline) return false;
            mgr.Update();
            std::this_thread::yield();
        }
        return true;
    }

    // A server on a free port whose new connections take serverRouter; and a client on clientRouter.
    void Link() {
        mgr.Start();
        // Port 0 is logged as illegal, but a server still starts on a port picked by the system;
        // BoundPort tells which.
        server = mgr.CreateServer(0);
        ASSERT_TRUE(server);
        EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "port is illegal"));
        // Must be set before the client connects, because a peer that arrives without a listener
        // is dropped.
        server->AddNewConnListener([this](EnetConn& c) {
            serverConn = &c;
            c.SetRouter(&serverRouter);
        });
        client = mgr.CreateClient("127.0.0.1", server->BoundPort());
        ASSERT_TRUE(client);
        client->Conn()->SetRouter(&clientRouter);
        // The two ends finish the handshake at different moments, so both are awaited.
        ASSERT_TRUE(
            PumpUntil([&] { return client->Conn()->Connected() && serverConn && serverConn->Connected(); }));
    }

    eng::TestHost host;
    EnetMgr mgr{true};
    std::shared_ptr<StreamMsgTransformer> plain = std::make_shared<StreamMsgTransformer>();
    StreamMsgRouter clientRouter{plain, plain, false};
    StreamMsgRouter serverRouter{plain, plain, false};
    EnetServer* server = nullptr;
    EnetClient* client = nullptr;
    EnetConn* serverConn = nullptr;
    // Only its address matters: it is passed with every handler registration, and the value is
    // never read.
    int owner = 0;
};

// Records the raw packets a port receives, bypassing the router.
class RawServerFilter : public StreamMsgFilter {
public:
    // Sits in a router's filter list and keeps just the opcodes, in order, so tests can compare
    // incoming and outgoing traffic.
    std::string Name() const override { return "raw"; }
    void OnMsg(StreamMsgRouter&, const StreamMsg& m) override { ops.push_back(m.Op); }
    void OnSend(StreamMsgRouter&, const StreamMsg& m) override { sent.push_back(m.Op); }
    std::vector<std::int32_t> ops;
    std::vector<std::int32_t> sent;
};

TEST_F(EnetMgrTest, MessagesTravelAsOnePacketInThePlainLayoutAndRouteLikeTcp) {
    std::vector<std::string> got;
    auto filter = std::make_shared<RawServerFilter>();
    serverRouter.AddFilter(filter);
    serverRouter.RegisterMsgHandler(1001, &owner,
                                    [&](auto&, const StreamMsg& m) { got.push_back(m.StringValue()); });
    Link();
    EXPECT_EQ(serverConn->Protocol, "udp");
    EXPECT_EQ(serverConn->RemoteHost, "127.0.0.1");
    EXPECT_EQ(server->GetConn("127.0.0.1", serverConn->RemotePort), serverConn);

    clientRouter.SendMsg(StreamMsg(1001, Bytes{'a', 'b'}));
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"ab"});

    // A probe is answered through the same path; neither it nor the answer reaches a filter's OnMsg.
    auto clientFilter = std::make_shared<RawServerFilter>();
    clientRouter.AddFilter(clientFilter);
    clientRouter.Ping();
    // The client sends probe -1 and the server router answers with -2 by itself.
    ASSERT_TRUE(PumpUntil([&] { return filter->sent == std::vector<std::int32_t>{-2}; }));
    // The answer has only been sent so far. These extra rounds let it arrive, so that the empty
    // client ops below mean something.
    for (int i = 0; i < 20; ++i)
        mgr.Update();
    EXPECT_EQ(clientFilter->sent, std::vector<std::int32_t>{-1});
    EXPECT_EQ(filter->ops, std::vector<std::int32_t>{1001});
    EXPECT_TRUE(clientFilter->ops.empty());
}

TEST_F(EnetMgrTest, PacketBytesAreExactlyTheSerializedMessage) {
    Link();
    clientRouter.SendMsg(TsStreamMsg(7, 1.5f, Bytes{9}));
    // Peek at the packet on the server host before the router reads it.
    ENetEvent ev{};
    bool seen = false;
    const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
    while (!seen && SteadyClock::now() < deadline) {
        // Only the client is updated. A full manager update would let the server take the packet
        // first.
        client->Update();
        if (enet_host_service(server->Host(), &ev, 0) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
            seen = true;
            const Bytes bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength);
            // Four bytes of opcode 7, then 1.5f as 3F C0 00 00, both with the high byte first,
            // then the payload byte 9. No length field is added, since a UDP packet keeps its own
            // bounds.
            EXPECT_EQ(bytes, (Bytes{0, 0, 0, 7, 0x3F, 0xC0, 0, 0, 9}));
            // A received packet belongs to the caller, who has to free it.
            enet_packet_destroy(ev.packet);
        }
    }
    EXPECT_TRUE(seen);
}

TEST_F(EnetMgrTest, BroadcastReachesEveryPeerAndAServerCloseDisconnectsThem) {
    std::vector<std::string> got;
    int clientDisconnects = 0;
    clientRouter.RegisterMsgHandler(3, &owner,
                                    [&](auto&, const StreamMsg& m) { got.push_back(m.StringValue()); });
    clientRouter.AddDisconnectListener([&](auto&) { ++clientDisconnects; });
    Link();
    const Bytes msg = StreamMsg(3, Bytes{'h', 'i'}).Serialize();
    server->Broadcast(msg, true);
    // An empty message follows the real one; got must still hold just "hi".
    server->Broadcast({}, true);
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::string>{"hi"});

    int serverDisconnects = 0;
    serverRouter.AddDisconnectListener([&](auto&) { ++serverDisconnects; });
    // Read before the destroy call, because the server object cannot be used after it.
    const std::uint16_t port = server->BoundPort();
    mgr.DestroyServer(server);
    server = nullptr;
    // The server side hears of the close during DestroyServer, without an update. The client
    // learns it over the network and therefore has to be pumped for.
    EXPECT_EQ(serverDisconnects, 1);
    EXPECT_TRUE(host.HasLine(eng::LogKind::Info, "close enet server"));
    EXPECT_EQ(mgr.GetServer(port), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return clientDisconnects == 1; }));
    EXPECT_FALSE(client->Conn()->Connected());
}

TEST_F(EnetMgrTest, DisabledManagerNeverTouchesTheLibrary) {
    // The count is shared by all managers and earlier tests may have raised it, so only the
    // difference matters.
    const int before = EnetMgr::LibraryInitCount();
    EnetMgr off(false);
    off.Start();
    EXPECT_EQ(off.CreateClient("127.0.0.1", 4000), nullptr);
    EXPECT_EQ(off.CreateServer(4000), nullptr);
    off.Update();
    off.Shutdown();
    EXPECT_EQ(EnetMgr::LibraryInitCount(), before);
}

TEST_F(EnetMgrTest, ClientPortRules) {
    mgr.Start();
    // 1024 is still refused and 1025 below is accepted, which fixes the lower limit for client
    // ports.
    EXPECT_EQ(mgr.CreateClient("10.1.2.3", 1024), nullptr);
    EXPECT_TRUE(host.HasLine(eng::LogKind::Warning, "illegal parameter:10.1.2.3:1024"));
    EXPECT_EQ(mgr.CreateClient("", 2000), nullptr);
    EXPECT_TRUE(mgr.Clients().empty());
    EnetClient* ok = mgr.CreateClient("127.0.0.1", 1025);
    ASSERT_TRUE(ok);
    EXPECT_EQ(mgr.GetClient("127.0.0.1", 1025), ok);
    // The client is stored and returned before any handshake; nothing has to listen on that port.
    EXPECT_FALSE(ok->Conn()->Connected());
    // The same key again is refused and the stored one stays.
    EXPECT_EQ(mgr.CreateClient("127.0.0.1", 1025), nullptr);
    EXPECT_EQ(mgr.GetClient("127.0.0.1", 1025), ok);
    EXPECT_EQ(mgr.Clients().size(), 1u);
}

TEST_F(EnetMgrTest, ServerPortRules) {
    mgr.Start();
    EnetServer* s = mgr.CreateServer(0);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Ready);
    EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "port is illegal"));
    EXPECT_NE(s->BoundPort(), 0);
    // The server is stored under the port it really got, not under the requested 0.
    EXPECT_EQ(mgr.GetServer(s->BoundPort()), s);
    // A second server on a taken port is refused.
    EXPECT_EQ(mgr.CreateServer(s->BoundPort()), nullptr);
    EXPECT_EQ(mgr.Servers().size(), 1u);
}

TEST_F(EnetMgrTest, NewPeerWithoutListenerIsIgnored) {
    mgr.Start();
    server = mgr.CreateServer(0);
    ASSERT_TRUE(server);
    client = mgr.CreateClient("127.0.0.1", server->BoundPort());
    ASSERT_TRUE(client);
    ASSERT_TRUE(
        PumpUntil([&] { return host.HasLine(eng::LogKind::Info, "lose a conn because no listener"); }));
    EXPECT_TRUE(server->Conns().empty());
}

TEST_F(EnetMgrTest, ClosingTwiceRaisesOneDisconnect) {
    int disconnects = 0;
    clientRouter.AddDisconnectListener([&](auto&) { ++disconnects; });
    Link();
    client->Conn()->Close();
    client->Conn()->Close();
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(client->Conn()->Connected());
    // Sending on a closed connection only logs a warning; no second disconnect is raised.
    client->Conn()->Send(Bytes{1});
    EXPECT_TRUE(host.HasLine(eng::LogKind::Warning, "try to send msg in non-connect sock"));
}

TEST_F(EnetMgrTest, DestroyingTheClientFromItsOwnHandlerIsSafe) {
    serverRouter.RegisterMsgHandler(5, &owner, [](StreamMsgRouter& r, auto&) { r.SendMsg(StreamMsg(6)); });
    Link();
    bool destroyed = false;
    clientRouter.RegisterMsgHandler(6, &owner, [&](auto&, auto&) {
        // Runs while this client's own message is being delivered, so the manager must cope with
        // losing the client in the middle of its update. It owns the object, so client must not be
        // used after this.
        mgr.DestroyClient(client);
        destroyed = true;
    });
    clientRouter.SendMsg(StreamMsg(5));
    ASSERT_TRUE(PumpUntil([&] { return destroyed; }));
    EXPECT_TRUE(mgr.Clients().empty());
    // One more round shows that the update loop carries on without the removed client.
    mgr.Update();
    // The server sees the peer go.
    ASSERT_TRUE(PumpUntil([&] { return server->Conns().empty(); }, 10000));
}

} // namespace
} // namespace orn
