/*
 * Runs ENet clients and servers from a polled update and turns their events into connection
 * callbacks. EnetMgr owns the ports by key and updates them; each port drains its host's events
 * and routes them to an EnetConn, which copies incoming packets out and sends outgoing ones.
 * Callbacks may close or destroy the very objects that called them, so closed connections wait in
 * a retired list and destroyed ports in a graveyard until it is their turn to be freed. Start has
 * to initialise ENet before clients or servers are created.
 */
#include "framework/net/enet/EnetMgr.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"

namespace orn {

namespace {

std::atomic<int> gInitCount{0};

constexpr int CHANNELS = 2;

// The buffer holds the longest IPv4 text, 15 characters, plus its terminator. It starts zeroed, so
// a failed call gives an empty string.
std::string IpText(const ENetAddress& a) {
    char buf[16] = {};
    enet_address_get_host_ip(&a, buf, sizeof buf);
    return std::string(buf, strnlen(buf, sizeof buf));
}

// Keeps an exception from a handler out of the event loop, so the events after it are still
// handled. The text is used for the log.
template <typename F> void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        Logger::LogException(ex, what);
    } catch (...) {
        Logger::LogError(what);
    }
}

} // namespace

// ---- EnetConn

EnetConn::EnetConn(EnetPort* o, ENetPeer* p) : peer(p), owner(o) {
    Protocol = "udp";
    if (peer) {
        // The address is copied because lookups and logs need it even when the peer pointer is no
        // longer usable.
        addressHost = peer->address.host;
        addressPort = peer->address.port;
        RemoteHost = IpText(peer->address);
        RemotePort = addressPort;
    }
}

EnetConn::~EnetConn() = default;

void EnetConn::Close() {
    if (!conned) return;
    // Lowered first, so a nested Close during the teardown returns at the check above.
    conned = false;
    StreamConn::Close();
    // This form resets the peer at once and produces no local disconnect event, so no OnDisconnect
    // follows from it through Update.
    if (peer) enet_peer_disconnect_now(peer, 0);
    peer = nullptr;
    owner = nullptr;
    addressHost = 0;
    addressPort = 0;
}

void EnetConn::Send(Bytes bytes) {
    if (!conned) {
        Logger::LogWarning("try to send msg in non-connect sock");
        return;
    }
    if (bytes.empty() || !peer) return;
    // ENet copies the bytes into the packet, so the buffer may go once this returns.
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // A successful send hands the packet to ENet. On failure it still belongs to the caller and
    // has to be destroyed here.
    if (packet && enet_peer_send(peer, 0, packet) < 0) enet_packet_destroy(packet);
}

// Takes ownership of the packet. The bytes are copied and the packet destroyed before OnMsg, so a
// handler that throws or closes the host cannot leak it.
void EnetConn::Receive(ENetPacket* packet) {
    if (!packet) return;
    Bytes bytes(packet->data, packet->data + packet->dataLength);
    enet_packet_destroy(packet);
    OnMsg(bytes);
}

// ---- EnetPort

EnetPort::~EnetPort() {
    if (host) enet_host_destroy(host);
}

// A connection may be closed from one of its own callbacks. Parking it here keeps the object alive
// until that call has unwound.
void EnetPort::Retire(std::unique_ptr<EnetConn> conn) {
    if (conn) retired.push_back(std::move(conn));
}

void EnetPort::Close() {
    if (host) enet_host_destroy(host);
    host = nullptr;
}

void EnetPort::OnConnect(const EnetEvent&) {
    Logger::LogMsg("connect successful:");
}
void EnetPort::OnDisconnect(const EnetEvent&) {
    Logger::LogMsg("disconnect found");
}
// Whoever handles a receive event owns its packet, so an override must destroy it or pass it on,
// as this default does.
void EnetPort::OnRecv(const EnetEvent& e) {
    Logger::LogMsg("recv msg");
    if (e.packet) enet_packet_destroy(e.packet);
}
void EnetPort::OnError(int code) {
    Logger::LogError("error found: {0}", code);
}

void EnetPort::Update() {
    // Connections retired in an earlier pass are freed here, before this pass calls a handler.
    retired.clear();
    ENetEvent ev;
    // The host is tested again on each round because a handler may close the port, which sets it
    // to null.
    while (host) {
        // A timeout of 0 makes this a poll. A positive result is one event, 0 means none are left
        // and a negative value is an error.
        const int rc = enet_host_service(host, &ev, 0);
        if (rc == 0) break;
        if (rc < 0) {
            Logger::LogError("enet service error: {0}", rc);
            Guarded("enet error handler exception", [&] { OnError(rc); });
            // Leaving after an error keeps a failing host from spinning in this loop.
            break;
        }
        const EnetEvent e{static_cast<int>(ev.type), ev.peer, ev.channelID, ev.data, ev.packet};
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            Guarded("enet connect handler exception", [&] { OnConnect(e); });
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            Guarded("enet disconnect handler exception", [&] { OnDisconnect(e); });
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            Guarded("enet recv handler exception", [&] { OnRecv(e); });
            break;
        default:
            break;
        }
    }
}

// ---- EnetClient

EnetClient::~EnetClient() {
    // Detached first, so nothing done while the connection is destroyed reaches the router.
    if (conn) conn->SetRouter(nullptr);
}

// True means the attempt has started, not that the link is up; the outcome arrives later as an
// event in Update. The old connection is closed before the arguments are checked, so even a
// refused call drops it. Port 1024 is refused, 1025 accepted.
bool EnetClient::Connect(const std::string& hostText, std::uint16_t port) {
    Close();
    if (port < 1025 || hostText.empty()) {
        Logger::LogWarning("illegal parameter:{0}:{1}", hostText, static_cast<int>(port));
        return false;
    }
    ENetAddress local{ENET_HOST_ANY, 0};
    // One peer is enough for a client. The local port 0 lets the system pick one, and the two zero
    // bandwidths mean no limit.
    host = enet_host_create(&local, 1, CHANNELS, 0, 0);
    if (!host) {
        Logger::LogError("create host failed in client ");
        return false;
    }
    ENetAddress remote{};
    const int rc = enet_address_set_host(&remote, hostText.c_str());
    if (rc < 0) {
        Logger::LogError("can not find the host:{0}", rc);
        // There is no connection object yet, so closing the host undoes everything done so far.
        EnetPort::Close();
        return false;
    }
    remote.port = port;
    ENetPeer* peer = enet_host_connect(host, &remote, CHANNELS, 0);
    if (!peer) {
        Logger::LogError("connect to host failed:");
        EnetPort::Close();
        return false;
    }
    conn = std::make_unique<EnetConn>(this, peer);
    IP = hostText;
    Port = port;
    return true;
}

void EnetClient::Close() {
    if (conn) {
        // Must come before the host is destroyed, because the peer it disconnects lives in the
        // host's memory.
        conn->Close();
        Retire(std::move(conn));
    }
    EnetPort::Close();
    Logger::LogMsg("close enet client");
}

void EnetClient::OnConnect(const EnetEvent&) {
    if (!conn) return;
    conn->SetConnected(true);
    conn->OnConnect(true);
}

void EnetClient::OnDisconnect(const EnetEvent&) {
    // A failed attempt also arrives as a disconnect event. The flag is still false then, so
    // OnDisconnect is raised just for a link that had been up.
    if (!conn || !conn->Connected()) return;
    conn->SetConnected(false);
    conn->OnDisconnect();
}

void EnetClient::OnRecv(const EnetEvent& e) {
    if (conn)
        conn->Receive(e.packet);
    else if (e.packet)
        enet_packet_destroy(e.packet);
}

void EnetClient::OnError(int code) {
    if (conn) conn->OnError(code);
}

// ---- EnetServer

EnetServer::~EnetServer() {
    for (auto& c : conns)
        c->SetRouter(nullptr);
}

bool EnetServer::Listen(std::uint16_t port) {
    Close();
    if (port <= 1024) Logger::LogError("port is illegal");
    ENetAddress addr{ENET_HOST_ANY, port};
    host = enet_host_create(&addr, MAX_PEERS, CHANNELS, 0, 0);
    if (!host) {
        Logger::LogError("create host failed in server");
        return false;
    }
    Port = port;
    Ready = true;
    return true;
}

// Read from the host because Port keeps the requested number, which is 0 when the system chose the
// port.
std::uint16_t EnetServer::BoundPort() const {
    return host ? host->address.port : 0;
}

void EnetServer::Close() {
    if (!Ready) return;
    // Lowered before the connections close, so a handler that calls Close again returns at once.
    Ready = false;
    newConnListeners.clear();
    // Moved out first: a disconnect handler may look the list up.
    auto closing = std::move(conns);
    conns.clear();
    for (auto& c : closing) {
        c->Close();
        Retire(std::move(c));
    }
    EnetPort::Close();
    Logger::LogMsg("close enet server");
}

void EnetServer::Broadcast(std::span<const std::uint8_t> bytes, bool reliable) {
    if (bytes.empty() || !host) return;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet takes over the packet here and frees it itself, even if no peer is there to receive it.
    if (packet) enet_host_broadcast(host, 0, packet);
}

EnetConn* EnetServer::GetConn(const std::string& hostText, std::uint16_t port) const {
    for (const auto& c : conns)
        if (c->RemoteHost == hostText && c->RemotePort == port) return c.get();
    return nullptr;
}

// Gives a separate list of non-owning pointers, so a caller can loop over it while handlers change
// conns.
std::vector<EnetConn*> EnetServer::Conns() const {
    std::vector<EnetConn*> out;
    for (const auto& c : conns)
        out.push_back(c.get());
    return out;
}

std::uint64_t EnetServer::AddNewConnListener(NewConnHandler h) {
    newConnListeners.emplace_back(nextListenerId, std::move(h));
    // Returns the id just stored and then advances, so removed ids are not handed out again.
    return nextListenerId++;
}

void EnetServer::RemoveNewConnListener(std::uint64_t id) {
    std::erase_if(newConnListeners, [id](const auto& l) { return l.first == id; });
}

EnetConn* EnetServer::FindByPeerAddress(ENetPeer* peer) const {
    if (!peer) return nullptr;
    // Compares the address copied at creation, so the connection's own peer pointer is not
    // touched.
    for (const auto& c : conns)
        if (c->AddressHost() == peer->address.host && c->AddressPort() == peer->address.port) return c.get();
    return nullptr;
}

void EnetServer::LogUnknownPeer(ENetPeer* peer) const {
    // ENet keeps the host in network byte order, so the logged number is not a readable address.
    const unsigned long long h = peer ? peer->address.host : 0;
    const int p = peer ? peer->address.port : 0;
    Logger::LogError("unknown peer: {0}:{1}", h, p);
}

void EnetServer::OnConnect(const EnetEvent& e) {
    if (newConnListeners.empty()) {
        Logger::LogMsg("lose a conn because no listener");
        return;
    }
    conns.push_back(std::make_unique<EnetConn>(this, e.peer));
    EnetConn* conn = conns.back().get();
    // A copy, so a listener may add or remove listeners, or close the server, during the loop. A
    // closed connection sits in the retired list, so the reference given to the remaining
    // listeners stays valid.
    const auto listeners = newConnListeners;
    for (const auto& l : listeners)
        l.second(*conn);
    // A listener may have closed the server meanwhile.
    if (FindByPeerAddress(e.peer) != conn) return;
    // Comes after the listeners, so a router they attach is in place when the connect notice is
    // raised.
    conn->SetConnected(true);
    conn->OnConnect(true);
}

void EnetServer::OnDisconnect(const EnetEvent& e) {
    EnetConn* conn = FindByPeerAddress(e.peer);
    if (!conn) {
        LogUnknownPeer(e.peer);
        return;
    }
    const bool wasConnected = conn->Connected();
    // Lowered before the callback, so the handler already sees the link as down.
    conn->SetConnected(false);
    if (wasConnected) conn->OnDisconnect();
    // Searched after the callback, which may have closed the server and emptied the list. In that
    // case the connection is already retired and nothing is left to do.
    auto it = std::find_if(conns.begin(), conns.end(), [conn](const auto& c) { return c.get() == conn; });
    if (it != conns.end()) {
        std::unique_ptr<EnetConn> owned = std::move(*it);
        conns.erase(it);
        owned->Close();
        Retire(std::move(owned));
    }
}

void EnetServer::OnRecv(const EnetEvent& e) {
    EnetConn* conn = FindByPeerAddress(e.peer);
    if (!conn) {
        LogUnknownPeer(e.peer);
        if (e.packet) enet_packet_destroy(e.packet);
        return;
    }
    conn->Receive(e.packet);
}

void EnetServer::OnError(int code) {
    // Works on a snapshot, because an error handler may close the server. The connections stay
    // allocated in the retired list meanwhile.
    for (EnetConn* c : Conns())
        c->OnError(code);
    Close();
}

// ---- EnetMgr

EnetMgr::EnetMgr(bool enable) : Enable(enable) {}

EnetMgr::~EnetMgr() {
    if (initialised) Shutdown();
}

// Counts the enabled Start calls, failed ones included; Shutdown does not lower it.
int EnetMgr::LibraryInitCount() {
    return gInitCount.load();
}

// The key is the host as typed: "a" and 7000 give "a:7000". Two spellings of one machine therefore
// count as two clients.
std::string EnetMgr::Key(const std::string& hostText, std::uint16_t port) {
    return hostText + ":" + ToText(static_cast<int>(port));
}

void EnetMgr::Start() {
    if (!Enable) return;
    ++gInitCount;
    const int rc = enet_initialize();
    if (rc < 0) {
        Logger::LogError("enet init failed: {0}", rc);
        return;
    }
    initialised = true;
}

void EnetMgr::Update() {
    if (!Enable) return;
    // While this is set, destroyed ports go to the graveyard but are not freed. If the first
    // client's handler destroys the second, the snapshot pointer stays valid and the second is
    // skipped because its host is null.
    servicing = true;
    // Snapshots: handlers may create or destroy clients and servers.
    const auto cs = Clients();
    for (EnetClient* c : cs)
        if (c->Host()) c->Update();
    const auto ss = Servers();
    for (EnetServer* s : ss)
        if (s->Host()) s->Update();
    servicing = false;
    Release();
}

void EnetMgr::Release() {
    graveyard.clear();
}

void EnetMgr::Shutdown() {
    if (!Enable) return;
    for (EnetClient* c : Clients())
        c->Close();
    for (auto& [k, c] : clients)
        graveyard.push_back(std::move(c));
    clients.clear();
    for (EnetServer* s : Servers())
        s->Close();
    for (auto& [k, s] : servers)
        graveyard.push_back(std::move(s));
    servers.clear();
    // Inside a handler the port's own code is still on the call stack, so freeing is left to the
    // end of Update.
    if (!servicing) Release();
    // Comes after the ports have closed their hosts, which still need the library.
    if (initialised) enet_deinitialize();
    initialised = false;
}

EnetClient* EnetMgr::CreateClient(const std::string& hostText, std::uint16_t port) {
    if (!Enable) return nullptr;
    const std::string key = Key(hostText, port);
    if (clients.contains(key)) {
        Logger::LogError("duplicate enet client: {0}", key);
        return nullptr;
    }
    auto client = std::make_unique<EnetClient>();
    // On failure the local owner frees the client and the map is untouched, so the same key can be
    // tried again.
    if (!client->Connect(hostText, port)) return nullptr;
    EnetClient* raw = client.get();
    clients.try_emplace(key, std::move(client));
    return raw;
}

void EnetMgr::DestroyClient(EnetClient* client) {
    if (!Enable || !client) return;
    // The client is used before the map is searched, so the pointer must still be live. Closing
    // first also means its host is gone before it enters the graveyard.
    client->Close();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->second.get() == client) {
            graveyard.push_back(std::move(it->second));
            clients.erase(it);
            break;
        }
    }
    if (!servicing) Release();
}

EnetClient* EnetMgr::GetClient(const std::string& hostText, std::uint16_t port) const {
    const auto* c = clients.try_get(Key(hostText, port));
    return c ? c->get() : nullptr;
}

EnetServer* EnetMgr::CreateServer(std::uint16_t port) {
    if (!Enable) return nullptr;
    // Port 0 picks a free port each time, so it never clashes.
    if (port != 0 && servers.contains(port)) {
        Logger::LogError("duplicate enet server: {0}", static_cast<int>(port));
        return nullptr;
    }
    auto server = std::make_unique<EnetServer>();
    if (!server->Listen(port)) return nullptr;
    EnetServer* raw = server.get();
    // For port 0 the key is the port the system chose, so GetServer finds the server by its real
    // number.
    const std::uint16_t key = port != 0 ? port : server->BoundPort();
    // Needed for the port 0 case: a server that closed itself after an error stays in the map, and
    // the system may hand out its old port again.
    if (servers.contains(key)) {
        Logger::LogError("duplicate enet server: {0}", static_cast<int>(key));
        server->Close();
        return nullptr;
    }
    servers.try_emplace(key, std::move(server));
    return raw;
}

void EnetMgr::DestroyServer(EnetServer* server) {
    if (!Enable || !server) return;
    server->Close();
    for (auto it = servers.begin(); it != servers.end(); ++it) {
        if (it->second.get() == server) {
            graveyard.push_back(std::move(it->second));
            servers.erase(it);
            break;
        }
    }
    if (!servicing) Release();
}

// Expects the key in the map, so a server created with port 0 is found by its BoundPort, not by 0.
EnetServer* EnetMgr::GetServer(std::uint16_t port) const {
    const auto* s = servers.try_get(port);
    return s ? s->get() : nullptr;
}

// The pointers do not own the clients and hold until those are destroyed and released. Update and
// Shutdown loop over this copy because handlers may change the map.
std::vector<EnetClient*> EnetMgr::Clients() const {
    std::vector<EnetClient*> out;
    for (const auto& [k, c] : clients)
        out.push_back(c.get());
    return out;
}

std::vector<EnetServer*> EnetMgr::Servers() const {
    std::vector<EnetServer*> out;
    for (const auto& [k, s] : servers)
        out.push_back(s.get());
    return out;
}

} // namespace orn
