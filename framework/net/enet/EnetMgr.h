#pragma once
// The reliable-UDP transport: ENet clients (one outgoing connection each) and servers, serviced once per
// frame with a zero time-out. One packet carries one serialized message (no length prefix).
// - Main thread only; every event, router call and handler runs inside Update.
// - Disabled (the built-in setting): the library is never initialised and every operation gives none.
// - Clients and servers created during Update are serviced from the next frame; destroyed ones are closed at
//   once and freed at the end of Update, so a handler may destroy its own client or server.
// - A second client for the same host and port, or a second server on the same port, is refused.
// - The manager owns its clients and servers; returned pointers stay valid until destroyed or shut down.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/net/stream/StreamConn.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace orn {

class EnetPort;

// The fields of the library's event record.
struct EnetEvent {
    int type = 0; // 1 connect, 2 disconnect, 3 receive
    ENetPeer* peer = nullptr;
    std::uint8_t channelID = 0;
    std::uint32_t data = 0;
    ENetPacket* packet = nullptr;
};

class EnetConn : public StreamConn {
public:
    EnetConn(EnetPort* owner, ENetPeer* peer);
    ~EnetConn() override;

    bool Connected() const override { return conned; }
    // Only when connected: the disconnect event, then the peer is dropped at once.
    void Close() override;
    void Send(Bytes bytes) override;

    // Copies the packet, frees it, and hands the bytes to the router.
    void Receive(ENetPacket* packet);
    void SetConnected(bool c) { conned = c; }

    EnetPort* Owner() const { return owner; }
    std::uint32_t AddressHost() const { return addressHost; }
    std::uint16_t AddressPort() const { return addressPort; }
    ENetPeer* Peer() const { return peer; }

private:
    ENetPeer* peer;
    EnetPort* owner;
    std::uint32_t addressHost = 0;
    std::uint16_t addressPort = 0;
    bool conned = false;
};

class EnetPort {
public:
    virtual ~EnetPort();
    EnetPort(const EnetPort&) = delete;
    EnetPort& operator=(const EnetPort&) = delete;

    virtual void Close();
    virtual void OnConnect(const EnetEvent& e);
    virtual void OnDisconnect(const EnetEvent& e);
    virtual void OnRecv(const EnetEvent& e);
    virtual void OnError(int code);

    // Handles every pending event of this frame.
    void Update();
    ENetHost* Host() const { return host; }

protected:
    EnetPort() = default;
    // Closed connections are freed later, never under their own call.
    void Retire(std::unique_ptr<EnetConn> conn);

    ENetHost* host = nullptr;

private:
    std::vector<std::unique_ptr<EnetConn>> retired;
};

class EnetClient : public EnetPort {
public:
    EnetClient() = default;
    ~EnetClient() override;

    // Whether the attempt started; the connect event comes in a later Update.
    bool Connect(const std::string& hostText, std::uint16_t port);
    void Close() override;
    void OnConnect(const EnetEvent& e) override;
    void OnDisconnect(const EnetEvent& e) override;
    void OnRecv(const EnetEvent& e) override;
    void OnError(int code) override;

    EnetConn* Conn() const { return conn.get(); }
    std::string IP;
    std::uint16_t Port = 0;

private:
    std::unique_ptr<EnetConn> conn;
};

class EnetServer : public EnetPort {
public:
    using NewConnHandler = std::function<void(EnetConn&)>;
    static constexpr int MAX_PEERS = 16;

    EnetServer() = default;
    ~EnetServer() override;

    bool Listen(std::uint16_t port);
    void Close() override;
    void Broadcast(std::span<const std::uint8_t> bytes, bool reliable);
    EnetConn* GetConn(const std::string& hostText, std::uint16_t port) const;
    std::vector<EnetConn*> Conns() const;

    std::uint64_t AddNewConnListener(NewConnHandler h);
    void RemoveNewConnListener(std::uint64_t id);

    void OnConnect(const EnetEvent& e) override;
    void OnDisconnect(const EnetEvent& e) override;
    void OnRecv(const EnetEvent& e) override;
    void OnError(int code) override;

    bool Ready = false;
    std::uint16_t Port = 0;
    // The port the host is bound to (the chosen one when listening on port 0).
    std::uint16_t BoundPort() const;

private:
    EnetConn* FindByPeerAddress(ENetPeer* peer) const;
    void LogUnknownPeer(ENetPeer* peer) const;

    std::vector<std::unique_ptr<EnetConn>> conns;
    std::vector<std::pair<std::uint64_t, NewConnHandler>> newConnListeners;
    std::uint64_t nextListenerId = 1;
};

class EnetMgr : public IManagerSlot {
public:
    explicit EnetMgr(bool enable);
    ~EnetMgr() override;

    void Start() override;
    void Update() override;
    void Shutdown() override;

    EnetClient* CreateClient(const std::string& hostText, std::uint16_t port);
    void DestroyClient(EnetClient* client);
    EnetClient* GetClient(const std::string& hostText, std::uint16_t port) const;
    EnetServer* CreateServer(std::uint16_t port);
    void DestroyServer(EnetServer* server);
    EnetServer* GetServer(std::uint16_t port) const;
    std::vector<EnetClient*> Clients() const;
    std::vector<EnetServer*> Servers() const;

    bool Enable;
    // How often this process called enet_initialize (a test reads it).
    static int LibraryInitCount();

private:
    static std::string Key(const std::string& hostText, std::uint16_t port);
    void Release();

    OrderedMap<std::string, std::unique_ptr<EnetClient>> clients;
    OrderedMap<std::uint16_t, std::unique_ptr<EnetServer>> servers;
    std::vector<std::unique_ptr<EnetPort>> graveyard;
    bool initialised = false;
    bool servicing = false;
};

} // namespace orn
