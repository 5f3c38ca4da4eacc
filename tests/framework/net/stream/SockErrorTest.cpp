/*
 * Checks how FromErrno turns an errno value into the fixed numeric code and name that a SockError
 * carries. A table drives the mapped values, and a few direct calls then cover the fallback. The
 * second argument matters because the meaning of EAGAIN depends on whether a send was in progress.
 */
#include "framework/net/stream/SockError.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orn {
namespace {

TEST(SockErrorTest, ErrnoMapsToSocketCodesAndNames) {
    struct Case {
        int err;
        bool sendPath;
        int code;
        const char* name;
    };
    // Different errno values may share one result: EBADF and ENOTSOCK both give 10038, and
    // ETIMEDOUT and a send-path EAGAIN both give 10060.
    const Case cases[] = {
        {EINTR, false, 10004, "Interrupted"},
        {EBADF, false, 10038, "NotSocket"},
        {ENOTSOCK, false, 10038, "NotSocket"},
        {EINVAL, false, 10022, "InvalidArgument"},
        {EMSGSIZE, false, 10040, "MessageSize"},
        {EAFNOSUPPORT, false, 10047, "AddressFamilyNotSupported"},
        {EADDRNOTAVAIL, false, 10049, "AddressNotAvailable"},
        {ENETUNREACH, false, 10051, "NetworkUnreachable"},
        {ECONNABORTED, false, 10053, "ConnectionAborted"},
        {ECONNRESET, false, 10054, "ConnectionReset"},
        {ENOTCONN, false, 10057, "NotConnected"},
        {EPIPE, false, 10058, "Shutdown"},
        {ETIMEDOUT, false, 10060, "TimedOut"},
        {EAGAIN, true, 10060, "TimedOut"},
        {ECONNREFUSED, false, 10061, "ConnectionRefused"},
        {EHOSTUNREACH, false, 10065, "HostUnreachable"},
    };
    for (const auto& c : cases) {
        const SockError e = SockError::FromErrno(c.err, c.sendPath);
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_EQ(e.name, c.name);
    }
    // Anything else is -1 with the system's text; EAGAIN off the send path is not a time-out.
    const SockError other = SockError::FromErrno(ENOMEM);
    EXPECT_EQ(other.code, -1);
    // The system's wording differs between platforms, so only its presence is checked.
    EXPECT_FALSE(other.name.empty());
    EXPECT_EQ(SockError::FromErrno(EAGAIN).code, -1);
}

} // namespace
} // namespace orn
