/*
 * Wraps one IPv4 datagram socket behind calls that return failure instead of throwing. Bind
 * creates the descriptor and the other operations need it, returning an empty or false result
 * while the socket is closed. Addresses pass through one strict parser, and the descriptor is
 * non-blocking, so neither sending nor receiving waits.
 */
#include "platform/engine/net/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace eng {

namespace {

bool MakeAddr(const std::string& address, int port, sockaddr_in& out) {
    // Checked before the 16-bit cast, which would otherwise turn 65536 into port 0.
    if (port < 0 || port > 65535) return false;
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    // inet_pton accepts only dotted numeric text, so host names fail here and no lookup takes
    // place.
    return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

void SetError(std::string* error, const std::string& what) {
    if (error != nullptr) *error = what;
}

} // namespace

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Bind(const std::string& address, int port, std::string* error) {
    // An earlier socket is dropped first, so it is gone even when the new bind fails.
    Close();
    sockaddr_in addr{};
    if (!MakeAddr(address, port, addr)) {
        SetError(error, "not an IPv4 address and port: " + address);
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // errno is read before close, which could overwrite it.
        SetError(error, std::strerror(errno));
        ::close(fd);
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // Stored only after binding succeeds, so an open object always has a bound descriptor.
    fd_ = fd;
    return true;
}

// The flag belongs to the current descriptor, so it must be set again after another Bind.
bool UdpSocket::SetBroadcast(bool on) {
    if (fd_ < 0) return false;
    int v = on ? 1 : 0;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) == 0;
}

bool UdpSocket::SendTo(std::string_view data, const std::string& address, int port, std::string* error) {
    if (fd_ < 0) {
        SetError(error, "socket closed");
        return false;
    }
    sockaddr_in addr{};
    if (!MakeAddr(address, port, addr)) {
        SetError(error, "not an IPv4 address and port: " + address);
        return false;
    }
    // With a full send buffer this fails at once instead of waiting, and the caller has to retry.
    ssize_t n = ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    if (n < 0 || static_cast<std::size_t>(n) != data.size()) {
        SetError(error, n < 0 ? std::strerror(errno) : "short send");
        return false;
    }
    return true;
}

std::size_t UdpSocket::Available() const {
    if (fd_ < 0) return 0;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
    if (n > 0) return static_cast<std::size_t>(n);
    // An empty datagram is still one: peek to tell it from nothing.
    char c;
    ssize_t p = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    // An empty datagram reports 1, so a non-zero result tells the caller to receive even though
    // the data will be empty.
    return p >= 0 ? 1 : 0;
}

std::optional<UdpDatagram> UdpSocket::RecvFrom(std::size_t maxBytes) {
    if (fd_ < 0) return std::nullopt;
    // The spare byte reveals truncation: with maxBytes 4, a 6-byte datagram reads 5, is flagged
    // and keeps 4, while exactly 4 bytes pass unflagged. The remainder is discarded by the system.
    std::vector<char> buf(maxBytes + 1);
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    ssize_t n =
        ::recvfrom(fd_, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    // Nothing waiting and a receive error look the same to the caller; zero bytes is a valid empty
    // datagram.
    if (n < 0) return std::nullopt;
    UdpDatagram d;
    std::size_t got = static_cast<std::size_t>(n);
    d.truncated = got > maxBytes;
    d.data.assign(buf.data(), d.truncated ? maxBytes : got);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
    d.address = text;
    d.port = ntohs(from.sin_port);
    return d;
}

// Asks the system, so after binding to port 0 it returns the port actually assigned.
int UdpSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

bool UdpSocket::Close(std::string* error) {
    if (fd_ < 0) return true;
    int fd = fd_;
    // Cleared before closing, so a failed close is never repeated on a number the system may have
    // reused.
    fd_ = -1;
    if (::close(fd) != 0) {
        SetError(error, std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace eng
