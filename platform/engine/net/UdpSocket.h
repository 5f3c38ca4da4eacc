#pragma once
// An IPv4 UDP socket: bind, broadcast flag, send to an address, waiting bytes and a non-blocking receive.
// - One owner, main thread; every call reports failure instead of throwing. Binding never reuses a busy port.
// - RecvFrom never blocks: with nothing waiting it gives nothing. A datagram longer than `maxBytes` is cut
//   and flagged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct UdpDatagram {
    std::string data;
    std::string address; // sender, dotted IPv4
    int port = 0;
    bool truncated = false;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Opens and binds to `address` ("0.0.0.0" for any) and `port` (0: any free one); false with `error` set
    // when the port is busy or the address is not IPv4.
    bool Bind(const std::string& address, int port, std::string* error = nullptr);
    bool SetBroadcast(bool on);
    bool SendTo(std::string_view data, const std::string& address, int port, std::string* error = nullptr);
    // Bytes waiting in the next datagram (0 when none or closed).
    std::size_t Available() const;
    std::optional<UdpDatagram> RecvFrom(std::size_t maxBytes);
    int LocalPort() const;
    bool IsOpen() const { return fd_ >= 0; }
    // False with `error` when the system refused; the socket is forgotten either way.
    bool Close(std::string* error = nullptr);

private:
    int fd_ = -1;
};

} // namespace eng
