#pragma once
// LAN discovery of development servers: broadcasts "discovery:<game>" over UDP and keeps the first reply of
// every sender address as a ServerInfo, in arrival order. Runs only in the "development" environment.
// - Main thread only; the socket is polled by two timers on the main loop (send every 1000 ms after a first
//   one at 300 ms, receive one datagram every 300 ms) and never read without waiting data.
// - Replies are outside input: datagrams are capped at 1 KiB, ports must be decimal 1-65535, and the host is
//   always the sender's address. A malformed reply is logged and dropped; one without a name is dropped.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/config/ServerInfo.h"

namespace eng {
class UdpSocket;
}

namespace skarn {

class DiscoveryService : public orn::Service {
public:
    static constexpr std::size_t MAX_DATAGRAM = 1024;
    static constexpr int MAX_PORT_OFFSET = 16;
    static constexpr int FIRST_SEND_MS = 300;
    static constexpr int SEND_INTERVAL_MS = 1000;
    static constexpr int RECEIVE_INTERVAL_MS = 300;

    DiscoveryService(int port, int startPort, std::string game);
    ~DiscoveryService() override;
    std::string ID() const override { return "DiscoveryService"; }
    void OnStart() override;
    void OnDestroy() override;

    // Null when none; the record is valid until the next server is found.
    const ServerInfo* GetServerByIP(const std::string& ip) const;
    const ServerInfo* GetServerByApiUrl(const std::string& apiUrl) const;
    const orn::OrderedMap<std::string, ServerInfo>& ServerMap() const { return serverMap_; }

    // A reply from `sender` as a record; nothing with `error` empty when it has no name, nothing with `error`
    // set when it is malformed.
    static std::optional<ServerInfo> ParseReply(const std::string& text, const std::string& sender,
                                                std::string& error);

    int Port;
    std::string Game;
    // Where requests go and where the socket binds; tests keep both on loopback.
    std::string TargetAddress = "255.255.255.255";
    std::string BindAddress = "0.0.0.0";

    bool IsOpen() const;
    int BoundPort() const;
    bool HasTimers() const { return sender_.IsRunning() || receiver_.IsRunning(); }

private:
    void Send();
    void Receive();
    void Stop();

    int startPort_;
    std::unique_ptr<eng::UdpSocket> client_;
    orn::CoroutineMgr::TimeoutHandle sender_;
    orn::CoroutineMgr::TimeoutHandle receiver_;
    orn::OrderedMap<std::string, ServerInfo> serverMap_;
};

} // namespace skarn
