/*
 * Keeps one UDP socket on loopback for discovery requests and answers through short-lived sockets
 * of their own. Requests() drains what is waiting and notes the sender's port, which the test can
 * read with LastClientPort() and pass to ReplyFrom().
 */
#include "server/stream/DiscoveryResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace skarn::test {

namespace {

bool Loopback(const std::string& address, int port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &out.sin_addr) != 1) return false;
    return (ntohl(out.sin_addr.s_addr) >> 24) == 127;
}

} // namespace

DiscoveryResponder::DiscoveryResponder() {
    sockaddr_in addr{};
    Loopback("127.0.0.1", 0, addr);
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // A failure here or in bind leaves fd_ at -1, which Ok() reports.
    if (fd < 0) return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return;
    }
    // The bind asked for port 0, so the port the kernel chose has to be read back.
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    fd_ = fd;
    port_ = ntohs(addr.sin_port);
}

DiscoveryResponder::~DiscoveryResponder() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> DiscoveryResponder::Requests() {
    char buf[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof(from);
        ssize_t n = ::recvfrom(fd_, buf, sizeof(buf), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        // With MSG_DONTWAIT an empty queue is an error, which ends the loop. An empty datagram
        // gives 0 and is kept as an empty request.
        if (n < 0) break;
        requests_.emplace_back(buf, static_cast<std::size_t>(n));
        clientPort_ = ntohs(from.sin_port);
    }
    return requests_;
}

bool DiscoveryResponder::ReplyFrom(const std::string& fromAddress, const std::string& text, int clientPort) {
    sockaddr_in from{};
    sockaddr_in to{};
    if (!Loopback(fromAddress, 0, from) || !Loopback("127.0.0.1", clientPort, to)) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Binding to `fromAddress` makes the client see that address as the sender; port 0 lets the
    // kernel choose the source port.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0 &&
              ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
                  static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

} // namespace skarn::test
