// The chat connection against the test server's chat peer: its texts, the id layout of what it receives, the
// retry rule, forced disconnects and Forbid.
#include "game/chat/ChatService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "game/services/PushService.h"
#include "tests/game/services/PushTestSupport.h"
#include "tests/server/stream/StreamPeer.h"
#include "tests/server/stream/StreamPeerSet.h"

namespace skarn {
namespace {

using test::PushWorld;

struct ChatEvent {
    bool loggedIn;
    int status;
    bool forced;
};

// A port nothing listens on: bound, never listened, then closed.
std::uint16_t ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class ChatServiceThreadedTest : public ::testing::Test {
protected:
    ChatService& Make(std::uint16_t port, const std::string& token = "chat-tok") {
        chat = std::make_unique<ChatService>("127.0.0.1:" + std::to_string(port), token);
        chat->AddLoggedInListener([this](ChatService& s) {
            events.push_back({true, s.StatusCode(), s.ForceDisconnect()});
        });
        chat->AddLoggedOutListener([this](ChatService& s) {
            events.push_back({false, s.StatusCode(), s.ForceDisconnect()});
        });
        return *chat;
    }
    int Count(bool in) const {
        int n = 0;
        for (const auto& e : events)
            n += e.loggedIn == in ? 1 : 0;
        return n;
    }

    PushWorld w; // the application with a socket manager, on a test host
    test::StreamPeerSet peers{"chat-tok"};
    std::unique_ptr<ChatService> chat;
    std::vector<ChatEvent> events;
};

TEST_F(ChatServiceThreadedTest, RefusedEverywhereMakesFourAttemptsWithChatTextsThenOneLogOut) {
    ChatService& s = Make(ClosedPort());
    s.OnStart();
    ASSERT_TRUE(w.PumpUntil([&] { return !events.empty(); }));
    int at = 0;
    for (const char* line : {"retry reconnect to chat server:0", "retry reconnect to chat server:1",
                             "retry reconnect to chat server:2", "retry reconnect to chat server failed",
                             "logout chat server"}) {
        at = w.IndexOf(line, at);
        EXPECT_GE(at, 0) << line;
    }
    EXPECT_EQ(w.CountLines("retry reconnect to chat server:"), 3);
    EXPECT_EQ(w.CountLines("push server"), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].loggedIn);
    EXPECT_FALSE(events[0].forced);
    EXPECT_EQ(s.StatusCode(), ChatService::ST_LOGGED_OUT);
    EXPECT_TRUE(s.LoggedOut());
}

TEST_F(ChatServiceThreadedTest, LogsInOnTheIdLayoutAnswerAndADropLogsInAgain) {
    ASSERT_TRUE(peers.Start());
    test::StreamPeer& peer = peers.Chat();
    ChatService& s = Make(peer.Port());
    s.OnStart();
    EXPECT_TRUE(s.LoggingIn());
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    EXPECT_EQ(w.CountLines("connected to chat server"), 1);
    EXPECT_EQ(w.CountLines("login chat server success"), 1);
    // The peer answered -10 in the id layout (an empty id, "00 00", before the value): read past.
    // The client sends plain frames: the log-in body holds the token, read by the peer.
    auto login = peer.Expect(-10, 1000);
    ASSERT_TRUE(login);
    EXPECT_NE(login->payload.find("chat-tok"), std::string::npos);
    EXPECT_EQ(w.CountLines("chat-tok"), 0) << "the token is never logged";

    peer.CloseClient();
    ASSERT_TRUE(w.PumpUntil([&] { return Count(true) == 2; }));
    EXPECT_EQ(w.CountLines("disconnect from chat server"), 1);
    EXPECT_EQ(w.CountLines("retry reconnect to chat server:0"), 1);
    EXPECT_EQ(Count(false), 0);
    EXPECT_EQ(s.Reconnected(), 0);
}

TEST_F(ChatServiceThreadedTest, ForcedDisconnectAndForbid) {
    ASSERT_TRUE(peers.Start());
    ChatService& s = Make(peers.Chat().Port());
    s.OnStart();
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    s.Disconnect();
    ASSERT_EQ(Count(false), 1);
    EXPECT_TRUE(events.back().forced);
    EXPECT_TRUE(s.ForceDisconnect());
    EXPECT_EQ(w.CountLines("retry reconnect"), 0);

    // Forbid is final: a later connect reaches no peer and raises nothing.
    const int accepted = peers.Chat().Accepted();
    s.Forbid();
    s.Connect();
    s.OnStart();
    w.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(peers.Chat().Accepted(), accepted);
    EXPECT_EQ(s.StatusCode(), ChatService::ST_LOGGED_OUT);
    EXPECT_EQ(events.size(), 2u);
}

// Push and chat alike: whatever the order of connect requests (a resume, an armed reconnect, a second call),
// one connection logs in, and a replaced attempt raises nothing.
TEST(StreamServicesThreadedCases, ASecondConnectKeepsOneLiveConnection) {
    enum class When { LoggedIn, Connecting };
    for (bool isChat : {false, true}) {
        for (When when : {When::LoggedIn, When::Connecting}) {
            SCOPED_TRACE(std::string(isChat ? "chat" : "push") + (when == When::LoggedIn ? " logged in" : " connecting"));
            PushWorld w;
            test::StreamPeerSet peers{"tok"};
            ASSERT_TRUE(peers.Start());
            test::StreamPeer& peer = isChat ? peers.Chat() : peers.Push();
            const std::string url = "127.0.0.1:" + std::to_string(peer.Port());
            int in = 0;
            int out = 0;
            std::unique_ptr<ChatService> chat;
            std::unique_ptr<PushService> push;
            IConnectionService* s = nullptr;
            if (isChat) {
                chat = std::make_unique<ChatService>(url, "tok");
                chat->AddLoggedInListener([&in](ChatService&) { ++in; });
                chat->AddLoggedOutListener([&out](ChatService&) { ++out; });
                s = chat.get();
            } else {
                push = std::make_unique<PushService>(url, "tok");
                push->AddLoggedInListener([&in](PushService&) { ++in; });
                push->AddLoggedOutListener([&out](PushService&) { ++out; });
                s = push.get();
            }
            s->Connect();
            if (when == When::LoggedIn) ASSERT_TRUE(w.PumpUntil([&] { return s->StatusCode() == 1; }));
            s->Connect();
            ASSERT_TRUE(w.PumpUntil([&] { return s->StatusCode() == 1; }));
            w.PumpUntil([] { return false; }, 300);
            // The peer keeps one client and closes the older one at each accept. The replaced attempt may
            // reach it after the live one (then that one is closed and retried once), never more.
            const int settledIn = in;
            const int accepted = peer.Accepted();
            if (when == When::LoggedIn) {
                EXPECT_EQ(in, 1);
                EXPECT_EQ(accepted, 1) << "a second connection while logged in";
            } else {
                EXPECT_LE(in, 2);
                EXPECT_LE(accepted, 3);
            }
            w.PumpUntil([] { return false; }, 300);
            EXPECT_EQ(in, settledIn) << "no connection storm";
            EXPECT_EQ(peer.Accepted(), accepted);
            EXPECT_EQ(out, 0);
            EXPECT_EQ(s->StatusCode(), 1);

            // A drop of the live one: one retry logs in again, and nothing more comes.
            peer.CloseClient();
            ASSERT_TRUE(w.PumpUntil([&] { return in == settledIn + 1; }));
            w.PumpUntil([] { return false; }, 300);
            EXPECT_EQ(in, settledIn + 1);
            EXPECT_EQ(out, 0);
            EXPECT_EQ(peer.Accepted(), accepted + 1);
            EXPECT_TRUE(peer.ClientOpen());
        }
    }
}

} // namespace
} // namespace skarn
