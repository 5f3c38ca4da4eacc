// The stage traffic counts and their report.
#include "game/battle/flow/StageMsgInspectFilter.h"

#include <gtest/gtest.h>

#include "framework/net/stream/StreamMsg.h"

namespace skarn {
namespace {

// Feeds a StageMsgInspectFilter by hand through its connect, send, receive and disconnect hooks
// and compares the whole report text. No socket is involved: the router is a null one, and Msg
// builds a message whose payload is a run of one filler byte, so the op and the length are what
// matter. The counts gather inside the filter between hooks, so the order of calls decides what
// the report holds.
orn::StreamMsg Msg(std::int32_t op, std::size_t bytes) {
    return orn::StreamMsg(op, orn::Bytes(bytes, 0x5a));
}

TEST(StageMsgInspectFilterTest, CountsAndReport) {
    orn::NullStreamMsgRouter router;
    StageMsgInspectFilter f;
    f.OnConnect(router, true);
    f.OnSend(router, Msg(11000, 10));
    f.OnSend(router, Msg(11000, 10));
    f.OnSend(router, Msg(10222, 0)); // payload-less: not counted
    f.OnSend(router, Msg(-1, 4));
    f.OnMsg(router, Msg(11133, 100));
    // Network bytes are the payload plus 66 per sent message and 70 per received one: 20 + 2 * 66
    // = 152, 4 + 66 = 70, 100 + 70 = 170. The send total is 152 + 70 = 222.
    EXPECT_EQ(f.Report(), "send msg stats: op 11000, count 2, bytes 20, network bytes 152\n"
                          "send msg stats: op -1, count 1, bytes 4, network bytes 70\n"
                          "recv msg stats: op 11133, count 1, bytes 100, network bytes 170\n"
                          "total send msg stats: bytes 24 network bytes 222\n"
                          "total recv msg stats: bytes 100 network bytes 170\n");
    // A new attempt, successful or not, starts from nothing.
    f.OnConnect(router, false);
    EXPECT_EQ(f.Report(), "total send msg stats: bytes 0 network bytes 0\n"
                          "total recv msg stats: bytes 0 network bytes 0\n");
    f.OnMsg(router, Msg(11133, 1));
    // One received message is on the books here, so the empty map below comes from the disconnect.
    f.OnDisconnect(router);
    EXPECT_TRUE(f.RecvStats().empty());
}

} // namespace
} // namespace skarn
