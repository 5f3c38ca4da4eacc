#pragma once
// The LAN discovery peer on loopback: a UDP socket on 127.0.0.1 (ephemeral port) that collects discovery
// requests, and sends scripted replies from any 127.x.y.z address to the client's port.
// - No thread: the test polls Requests() and calls ReplyFrom() itself. Nothing leaves the loopback
//   interface: replies go to 127.0.0.1 only, from sockets bound on 127/8.
#include <string>
#include <vector>

namespace skarn::test {

class DiscoveryResponder {
public:
    DiscoveryResponder();
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Port() const { return port_; }
    // Every request received so far (waiting ones are read now), with the client port of the latest.
    std::vector<std::string> Requests();
    int LastClientPort() const { return clientPort_; }
    // Sends `text` from `fromAddress` (127.x.y.z) to 127.0.0.1:`clientPort`; false when it could not.
    bool ReplyFrom(const std::string& fromAddress, const std::string& text, int clientPort);

private:
    int fd_ = -1;
    int port_ = 0;
    int clientPort_ = 0;
    std::vector<std::string> requests_;
};

} // namespace skarn::test
