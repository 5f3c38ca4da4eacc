// The log-in machine configured for another connection kind: its own texts and the id layout on receipt.
#include "game/services/StreamLogin.h"

#include <gtest/gtest.h>

#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "tests/game/services/PushTestSupport.h"
#include "server/stream/StreamPeer.h"

namespace skarn {
namespace {

TEST(StreamLoginThreadedTest, IdLayoutAndOwnTexts) {
    test::PushWorld w;
    test::StreamPeerConfig cfg;
    cfg.layout = test::StreamLayout::Id;
    cfg.id = "srv-id";
    cfg.token = "chat-tok";
    test::StreamPeer peer(cfg);
    ASSERT_TRUE(peer.Start());

    StreamLoginConfig c;
    c.texts = {"connected to chat server",
               "login chat server success",
               "disconnect from chat server",
               "chat service socket error: ",
               "retry reconnect to chat server:",
               "retry reconnect to chat server failed",
               "logout chat server",
               "invalid chat server address:"};
    c.recvTransformer = std::make_shared<orn::IdStreamMsgTransformer>();
    StreamLogin login(c, "127.0.0.1:" + std::to_string(peer.Port()), "chat-tok");
    int in = 0;
    login.AddLoggedInListener([&in] { ++in; });
    std::vector<std::string> got;
    login.Router().RegisterMsgHandler(-101, &got, [&got](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
        got.push_back(m.StringValue());
    });
    login.Connect();
    ASSERT_TRUE(w.PumpUntil([&] { return login.Ready(); }));
    EXPECT_EQ(in, 1);
    EXPECT_EQ(w.CountLines("connected to chat server"), 1);
    EXPECT_EQ(w.CountLines("login chat server success"), 1);
    EXPECT_EQ(w.CountLines("push server"), 0);

    // The id in front of the value is read past, never handed on.
    peer.Send(-101, "hello");
    ASSERT_TRUE(w.PumpUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], "hello");

    peer.CloseClient();
    ASSERT_TRUE(w.PumpUntil([&] { return in == 2; }));
    EXPECT_EQ(w.CountLines("retry reconnect to chat server:0"), 1);
    // The client sends plain frames: the peer read both log-ins.
    EXPECT_EQ(peer.CountReceived(-10), 2);
}

} // namespace
} // namespace skarn
