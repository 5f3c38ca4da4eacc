#pragma once
// Socket failures in the connection's own numbering: errno values mapped to the Windows Sockets codes (and
// the names "sock conn err:" prints); anything unmapped is -1.
#include <string>

namespace orn {

struct SockError {
    static constexpr int OTHER = -1;
    // Never produced here; a connection that meets it closes without an error event.
    static constexpr int SILENT_CLOSE = -127;
    static constexpr int Interrupted = 10004;
    static constexpr int NotSocket = 10038;
    static constexpr int NotConnected = 10057;

    int code = OTHER;
    // Symbolic name of the code, or the errno text for an unmapped errno.
    std::string name;

    // EAGAIN counts as a time-out only on the send path (the socket's send time-out).
    static SockError FromErrno(int err, bool sendPath = false);
};

} // namespace orn
