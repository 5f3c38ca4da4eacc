// The push connection's log-in body, endpoint rule and event containment, without sockets.
#include "game/services/PushService.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/net/stream/StreamFrame.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/services/PushMsgIDDef.h"
#include "tests/game/services/PushTestSupport.h"

namespace skarn {
namespace {

using test::PushWorld;

TEST(PushServiceTest, LogInFrameIsTheTokenAsCompactJson) {
    struct Case {
        std::string token;
        std::string body;
    };
    // The bodies are raw strings, so a backslash in them is a real character: the single newline
    // ending the last token must come out as the two characters \n, and a quote or backslash gains
    // a backslash in front.
    const Case cases[] = {
        {"abc", R"({"token":"abc"})"},
        {"", R"({"token":""})"},
        {"a\"b", R"({"token":"a\"b"})"},
        {"a\\b\n", R"({"token":"a\\b\n"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PushService::PushLogin{c.token}.Json(), c.body) << c.token;
    }
    // Twelve characters: two braces, seven for the quoted key, the colon, and two quotes with
    // nothing between them.
    EXPECT_EQ(PushService::PushLogin{""}.Json().size(), 12u);

    const std::string body = PushService::PushLogin{"abc"}.Json();
    orn::StreamMsg msg(PushService::MSG_PUSH_LOGIN_CS, orn::Bytes(body.begin(), body.end()));
    orn::Bytes frame;
    orn::wire::AppendFrame(frame, msg.Serialize());
    // The first four bytes are a big-endian length that counts itself: 0x17 is 23, made of 4 for
    // the length, 4 for the message id and 15 for the body. FF FF FF F6 is -10 in two's
    // complement, and the body starts at 7B.
    const orn::Bytes golden = {0x00, 0x00, 0x00, 0x17, 0xFF, 0xFF, 0xFF, 0xF6, 0x7B, 0x22, 0x74, 0x6F,
                               0x6B, 0x65, 0x6E, 0x22, 0x3A, 0x22, 0x61, 0x62, 0x63, 0x22, 0x7D};
    EXPECT_EQ(frame, golden);
}

TEST(PushServiceTest, ConstantsAndIdentity) {
    PushService s("127.0.0.1:1", "t");
    EXPECT_EQ(s.ID(), "PushService");
    EXPECT_EQ(s.StatusCode(), PushService::ST_LOGGED_OUT);
    EXPECT_FALSE(s.Ready());
    EXPECT_EQ(PushService::ST_LOGGED_IN, 1);
    EXPECT_EQ(PushService::ST_LOGGING_IN, 2);
    EXPECT_EQ(PushService::RECONNECT_NUM, 3);
    EXPECT_EQ(PushService::MSG_PUSH_LOGIN_SC, -10);
    EXPECT_EQ(PushMsgIDDef::MSG_ID_HELLO_CS, 1);
    EXPECT_EQ(PushMsgIDDef::MSG_ID_HELLO_SC, 1);
    // The answer's handler is in place straight after construction, before any Connect.
    EXPECT_TRUE(s.Router().HasHandler(-10));
    EXPECT_TRUE(s.Router().KeepLive);
}

TEST(PushServiceTest, EndpointSplitsIntoHostAndPortOnly) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
    };
    // A port must be plain digits from 1 to 65535 with exactly one colon before it. A sign is
    // refused even where the number would fit, and so is 0000080, although it reads as 80.
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"push.example:1", true, "push.example", 1},
        {"h:65535", true, "h", 65535},
        {"127.0.0.1", false, "", 0},
        {"h:x", false, "", 0},
        {"h:70000", false, "", 0},
        {"h:1:2", false, "", 0},
        {"", false, "", 0},
        {"h:", false, "", 0},
        {":80", false, "", 0},
        {"h:0", false, "", 0},
        {"h:-1", false, "", 0},
        {"h:+80", false, "", 0},
        {"h:0000080", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto ep = StreamLogin::SplitEndpoint(c.url);
        // Stops the test on a disagreement, because the lines below dereference the result.
        ASSERT_EQ(ep.has_value(), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(ep->first, c.host);
        EXPECT_EQ(ep->second, c.port);
    }
}

// An address that cannot be split is a failed attempt: the retry rule runs to its log-out, synchronously.
TEST(PushServiceTest, BadAddressesRetryThenLogOut) {
    for (const char* url : {"127.0.0.1", "h:x", "h:70000", "h:1:2", ""}) {
        PushWorld w;
        PushService& s = w.Make(url);
        EXPECT_NO_THROW(s.Connect());
        // Four lines are the first attempt plus three retries. Nothing pumps the socket manager
        // here, so the whole chain has to finish inside Connect.
        EXPECT_EQ(w.CountLines("invalid push server address:"), 4) << url;
        EXPECT_GE(w.IndexOf("retry reconnect to push server:2"),
                  w.IndexOf("retry reconnect to push server:0"));
        EXPECT_EQ(w.CountLines("retry reconnect to push server:"), 3) << url;
        EXPECT_EQ(w.CountLines("retry reconnect to push server failed"), 1);
        EXPECT_EQ(w.CountLines("logout push server"), 1);
        ASSERT_EQ(w.events.size(), 1u) << url;
        EXPECT_FALSE(w.events[0].loggedIn);
        EXPECT_FALSE(w.events[0].forced);
        EXPECT_EQ(w.events[0].status, 0);
        EXPECT_EQ(s.StatusCode(), 0);
        // The retry counter is back at zero after the log-out, so the failed run leaves nothing
        // behind for a later Connect.
        EXPECT_EQ(s.Reconnected(), 0);
    }
}

TEST(PushServiceTest, StatusSetterRaisesTheMatchingEvent) {
    PushWorld w;
    PushService& s = w.Make("h:1");
    // Logging in is an intermediate state and raises nothing; only 1 and 0 have an event.
    s.SetStatusCode(2);
    EXPECT_TRUE(w.events.empty());
    s.SetStatusCode(1);
    s.SetStatusCode(0);
    ASSERT_EQ(w.events.size(), 2u);
    EXPECT_TRUE(w.events[0].loggedIn);
    // The listener reads the status from the service itself, so the new value must be stored
    // before the event is raised.
    EXPECT_EQ(w.events[0].status, 1);
    EXPECT_FALSE(w.events[1].loggedIn);
}

// A throwing subscriber is logged and the next still runs; one that destroys the service ends the raise.
TEST(PushServiceTest, SubscribersAreContained) {
    PushWorld w;
    PushService& s = w.Make("bad");
    int after = 0;
    s.AddLoggedOutListener([](PushService&) { throw std::runtime_error("boom"); });
    // Destroys the service while its own Connect is still on the stack. From here on s dangles,
    // which is why the checks below read only w and the local counter.
    s.AddLoggedOutListener([&w](PushService&) { w.push.reset(); });
    s.AddLoggedOutListener([&after](PushService&) { ++after; });
    s.Connect();
    EXPECT_EQ(w.push, nullptr);
    EXPECT_EQ(w.Count(false), 1); // the fixture's own subscriber ran first
    EXPECT_EQ(after, 0);
    EXPECT_EQ(w.CountLines("stream login listener exception"), 1);
}

// Unsubscribing from inside a raise: the removed subscriber is not called any more.
TEST(PushServiceTest, SubscriberMayUnsubscribeAnother) {
    PushWorld w;
    PushService& s = w.Make("bad");
    int second = 0;
    PushService::ListenerId secondId = 0;
    // Captures secondId by reference, since the id is not known until the next subscriber is
    // added; by the time of the raise it is set.
    s.AddLoggedOutListener([&](PushService& p) { p.RemoveListener(secondId); });
    secondId = s.AddLoggedOutListener([&second](PushService&) { ++second; });
    s.Connect();
    EXPECT_EQ(second, 0);
    // The second raise removes an id that is already gone, which must do no harm; the fixture's
    // own subscriber still counts both log-outs.
    s.Connect();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(w.Count(false), 2);
}

TEST(PushServiceTest, ForbidIsFinal) {
    PushWorld w;
    PushService& s = w.Make("bad");
    s.Forbid();
    s.Connect();
    s.OnStart();
    EXPECT_EQ(s.StatusCode(), 0);
    EXPECT_TRUE(w.events.empty());
    // The address is a bad one, so a single attempt would have logged it: zero lines show that
    // neither Connect nor OnStart got as far as splitting it.
    EXPECT_EQ(w.CountLines("invalid push server address:"), 0);
    EXPECT_TRUE(s.ForceDisconnect());
}

} // namespace
} // namespace skarn
