/*
 * Turns an errno value into a code and a name by a linear search of a constant table, with the
 * system's own error text as the fallback.
 */
#include "framework/net/stream/SockError.h"

#include <cerrno>
#include <cstring>

namespace orn {

namespace {

struct Entry {
    int err;
    int code;
    const char* name;
};

// The mapping is not reversible: EBADF and ENOTSOCK both give 10038.
constexpr Entry kTable[] = {
    {EINTR, 10004, "Interrupted"},
    {EBADF, 10038, "NotSocket"},
    {ENOTSOCK, 10038, "NotSocket"},
    {EINVAL, 10022, "InvalidArgument"},
    {EMSGSIZE, 10040, "MessageSize"},
    {EAFNOSUPPORT, 10047, "AddressFamilyNotSupported"},
    {EADDRNOTAVAIL, 10049, "AddressNotAvailable"},
    {ENETUNREACH, 10051, "NetworkUnreachable"},
    {ECONNABORTED, 10053, "ConnectionAborted"},
    {ECONNRESET, 10054, "ConnectionReset"},
    {ENOTCONN, 10057, "NotConnected"},
    {EPIPE, 10058, "Shutdown"},
    {ETIMEDOUT, 10060, "TimedOut"},
    {ECONNREFUSED, 10061, "ConnectionRefused"},
    {EHOSTUNREACH, 10065, "HostUnreachable"},
};

} // namespace

SockError SockError::FromErrno(int err, bool sendPath) {
    // Tested before the table, which has no EAGAIN row; without this a send time-out would come
    // out as OTHER.
    if (sendPath && (err == EAGAIN || err == EWOULDBLOCK)) return {10060, "TimedOut"};
    for (const auto& e : kTable)
        if (e.err == err) return {e.code, e.name};
    char buf[128];
    // The GNU form returns the text, which may not be buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    return {OTHER, text ? text : "unknown"};
}

} // namespace orn
