// The chat connection against the test server's chat peer: its texts, the id layout of what it receives, the
// retry rule, forced disconnects, Forbid, the connect guard, the three sends and the three inbound messages.
#include "game/chat/ChatService.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/text/Localization.h"
#include "game/chat/IChatInbound.h"
#include "game/services/PushService.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/game/services/PushTestSupport.h"
#include "server/stream/StreamPeer.h"
#include "server/stream/StreamPeerSet.h"

namespace skarn {
namespace {

using test::PushWorld;

// Runs a ChatService over loopback and checks it from three sides: the events its listeners raise,
// the log lines on the test host and the frames the peer received. One fixture builds the service
// and records events; a second, derived from it, adds a peer set with a chosen token and captures
// toasts. The usual order is to start the peers, build the service on their port, call OnStart and
// pump until Ready, since log-in results arrive while PumpUntil runs. The last test puts chat and
// push through the same steps by way of IConnectionService.
struct ChatEvent {
    bool loggedIn;
    int status;
    bool forced;
};

// A port nothing listens on: bound, never listened, then closed.
std::uint16_t ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port stays 0 and bind lets the system choose a free port, which getsockname
    // then reads back in network byte order.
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
    // Builds the service without connecting it. The listeners are attached here, before a test can
    // call OnStart, so the first event is not missed. A second call would destroy the earlier
    // service and leave its reference dangling.
    ChatService& Make(std::uint16_t port, const std::string& token = "chat-tok") {
        chat = std::make_unique<ChatService>("127.0.0.1:" + std::to_string(port), token);
        chat->AddLoggedInListener([this](ChatService& s) {
            // Status and force flag are copied at the moment of the callback, so later state
            // changes do not alter a recorded event.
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
    // Declared after w and peers, so it is destroyed before them and the service does not outlive
    // the application it runs in.
    std::unique_ptr<ChatService> chat;
    std::vector<ChatEvent> events;
};

TEST_F(ChatServiceThreadedTest, RefusedEverywhereMakesFourAttemptsWithChatTextsThenOneLogOut) {
    ChatService& s = Make(ClosedPort());
    s.OnStart();
    // With no listener on the port a log-in cannot happen, so the first event to appear is the
    // final log-out.
    ASSERT_TRUE(w.PumpUntil([&] { return !events.empty(); }));
    int at = 0;
    for (const char* line : {"retry reconnect to chat server:0", "retry reconnect to chat server:1",
                             "retry reconnect to chat server:2", "retry reconnect to chat server failed",
                             "logout chat server"}) {
        // Each search starts at the previous hit, so the lines must appear in this order, not
        // merely be present.
        at = w.IndexOf(line, at);
        EXPECT_GE(at, 0) << line;
    }
    // The colon leaves out the "failed" line, so this counts the numbered retries: the first
    // attempt plus three makes four.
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
    // OnStart returns with the log-in still under way; Ready comes only after pumping.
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

    // The drop comes from the peer's side, so the service must reconnect without a call from the
    // test.
    peer.CloseClient();
    ASSERT_TRUE(w.PumpUntil([&] { return Count(true) == 2; }));
    EXPECT_EQ(w.CountLines("disconnect from chat server"), 1);
    EXPECT_EQ(w.CountLines("retry reconnect to chat server:0"), 1);
    // A drop that a retry repairs raises no log-out. Listeners see two log-ins in a row.
    EXPECT_EQ(Count(false), 0);
    // Back at 0 after the successful log-in, so the retry used for this drop does not count
    // against the next one.
    EXPECT_EQ(s.Reconnected(), 0);
}

TEST_F(ChatServiceThreadedTest, ForcedDisconnectAndForbid) {
    ASSERT_TRUE(peers.Start());
    ChatService& s = Make(peers.Chat().Port());
    s.OnStart();
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    s.Disconnect();
    // Read without pumping: Disconnect raises the log-out before it returns.
    ASSERT_EQ(Count(false), 1);
    EXPECT_TRUE(events.back().forced);
    EXPECT_TRUE(s.ForceDisconnect());
    EXPECT_EQ(w.CountLines("retry reconnect"), 0);

    // Forbid is final: a later connect reaches no peer and raises nothing.
    const int accepted = peers.Chat().Accepted();
    s.Forbid();
    s.Connect();
    s.OnStart();
    // The condition is never true, so this pumps for the whole interval and gives an unwanted
    // connection time to show.
    w.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(peers.Chat().Accepted(), accepted);
    EXPECT_EQ(s.StatusCode(), ChatService::ST_LOGGED_OUT);
    // The two events are the first log-in and the forced log-out; the calls after Forbid added
    // none.
    EXPECT_EQ(events.size(), 2u);
}

// Writes down what the connection hands over.
struct RecordingInbound : IChatInbound {
    std::vector<proto::SCChatToUser> messages;
    std::vector<std::string> acks;
    std::vector<proto::SCChatNewMessages> batches;
    // Installs itself for the whole process and uninstalls on destruction, so the service is not
    // left with a pointer to a dead object. Only one can be in use at a time, and it must exist
    // before the peer sends.
    RecordingInbound() { InstallChatInbound(this); }
    ~RecordingInbound() override { InstallChatInbound(nullptr); }
    void OnReceiveMessage(const proto::SCChatToUser& msg) override { messages.push_back(msg); }
    void OnReceiveACK(const std::string& receiverUid, std::int64_t id, std::int64_t ts,
                      const std::string& type, const std::string& content) override {
        // Joined into one string so that a test compares a whole acknowledgement at once, order of
        // arguments included.
        acks.push_back(receiverUid + "|" + std::to_string(id) + "|" + std::to_string(ts) + "|" + type + "|" +
                       content);
    }
    void ReceiveNewMessages(const proto::SCChatNewMessages& msgs) override { batches.push_back(msgs); }
    // Lets a test wait for messages of different kinds with a single condition.
    std::size_t Total() const { return messages.size() + acks.size() + batches.size(); }
};

// 2^40 + 1 does not fit in 32 bits; cut down to them it would read as 1, so any narrowing on the
// way shows.
constexpr std::int64_t kBigId = (std::int64_t{1} << 40) + 1;

class ChatTrafficThreadedTest : public ChatServiceThreadedTest {
protected:
    // Start must have succeeded first, because peer() dereferences peerSet. Returns once both
    // sides agree: the service is Ready and the peer has seen the log-in frame. The token must be
    // the one given to Start.
    ChatService& LoggedIn(const std::string& token = "chat-tok") {
        ChatService& s = Make(peer().Port(), token);
        s.OnStart();
        EXPECT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
        EXPECT_TRUE(peer().Expect(-10, 1000));
        return s;
    }
    test::StreamPeer& peer() { return peerSet->Chat(); }
    bool Start(const std::string& token = "chat-tok") {
        peerSet = std::make_unique<test::StreamPeerSet>(token);
        return peerSet->Start();
    }
    // The newline after each line keeps a search from matching across two neighbouring lines.
    std::string Joined() const {
        std::string all;
        for (const auto& l : w.host.Lines())
            all += l.text + "\n";
        return all;
    }

    orn::test::HookDoubles hooks;
    std::unique_ptr<test::StreamPeerSet> peerSet;
};

TEST_F(ChatTrafficThreadedTest, SendsReachThePeerInOrderWithTheirFields) {
    ASSERT_TRUE(Start());
    ChatService& s = LoggedIn();
    // The text is 7 UTF-16 units, five letters and two for the emoji, but 10 bytes in UTF-8. The
    // log line checked below must show 7.
    EXPECT_TRUE(s.SendToUser("u2", "pm", "héllo😀"));
    EXPECT_TRUE(s.SendACK(kBigId));
    EXPECT_TRUE(s.SendNewMessagesACK({1, 2, 3}));
    // Nothing below updates the application again, so this one update has to be enough for all
    // three frames to go out.
    w.Update();

    auto toUser = peer().Expect(ChatService::MSG_SEND_CS, 2000);
    ASSERT_TRUE(toUser);
    proto::CSChatToUser cs;
    ASSERT_TRUE(cs.ParseFromString(toUser->payload));
    EXPECT_EQ(cs.receiveruid(), "u2");
    EXPECT_EQ(cs.type(), "pm");
    EXPECT_EQ(cs.content(), "héllo😀");
    EXPECT_FALSE(cs.has_tmpid()) << "no field 2 on the wire";

    auto ack = peer().Expect(ChatService::MSG_ACK_CS, 2000);
    ASSERT_TRUE(ack);
    proto::CSChatACK a;
    ASSERT_TRUE(a.ParseFromString(ack->payload));
    EXPECT_EQ(a.id(), kBigId);

    auto batch = peer().Expect(ChatService::MSG_NEW_MSGS_ACK_CS, 2000);
    ASSERT_TRUE(batch);
    proto::CSChatNewMessagesACK b;
    ASSERT_TRUE(b.ParseFromString(batch->payload));
    EXPECT_EQ(std::vector<std::int64_t>(b.ids().begin(), b.ids().end()),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(peer().CountReceived(ChatService::MSG_NEW_MSGS_ACK_CS), 1) << "one frame for the batch";

    // Ids and lengths (UTF-16 units), never the text.
    EXPECT_EQ(w.CountLines("send to user:u2,7,-101"), 1);
    EXPECT_EQ(w.CountLines("send ack: " + std::to_string(kBigId)), 1);
    EXPECT_EQ(w.CountLines("send new messages ack: 3"), 1);
    EXPECT_EQ(w.CountLines("héllo"), 0);
}

TEST_F(ChatTrafficThreadedTest, SendsAreRefusedUnlessLoggedIn) {
    ASSERT_TRUE(Start());
    ChatService& s = Make(peer().Port());
    // Looked up by its key, so the test does not depend on the wording.
    const std::string toast = orn::Localization::GetLocString("ID_DISCONNECTED_FROM_CHAT_SERVER");
    // The order matters: the first pass runs before any connect, and the second calls OnStart to
    // move on to logging in. Nothing inside the loop pumps, so the log-in does not complete during
    // the checks.
    for (int status : {ChatService::ST_LOGGED_OUT, ChatService::ST_LOGGING_IN}) {
        SCOPED_TRACE(status);
        if (status == ChatService::ST_LOGGING_IN) s.OnStart();
        ASSERT_EQ(s.StatusCode(), status);
        const auto before = hooks.toast.shown.size();
        EXPECT_FALSE(s.SendToUser("u2", "pm", "x"));
        EXPECT_EQ(hooks.toast.shown.size(), before + 1);
        EXPECT_FALSE(s.SendACK(1));
        EXPECT_FALSE(s.SendNewMessagesACK({1}));
        // Each refused send shows its own toast: one after SendToUser, three after the two
        // acknowledgements.
        ASSERT_EQ(hooks.toast.shown.size(), before + 3);
        EXPECT_EQ(hooks.toast.shown.back(), toast);
    }
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    // Extra time after the log-in: a refused send must be dropped, not held back and delivered
    // once the connection is ready.
    w.PumpUntil([] { return false; }, 100);
    for (std::int32_t op : {-101, -102, -103})
        EXPECT_EQ(peer().CountReceived(op), 0) << op;
    EXPECT_EQ(w.CountLines("send to user:"), 0);
}

TEST_F(ChatTrafficThreadedTest, InboundGetsEachMessageWhole) {
    ASSERT_TRUE(Start());
    RecordingInbound in;
    ChatService& s = LoggedIn();
    proto::SCChatToUser m;
    m.set_senderuid("u2");
    m.set_id(kBigId);
    m.set_type("gift");
    m.set_content("Ω-secret-42");
    // Like the id and expiredat, too large for 32 bits.
    m.set_ts((std::int64_t{1} << 33) + 5);
    auto* r = m.add_attachment();
    r->set_id("resource_gold");
    r->set_quantity(9);
    m.set_expiredat((std::int64_t{1} << 34) + 1);
    m.set_claimed(true);
    // The one Send here with a third argument; the body must still arrive unchanged.
    peer().Send(ChatService::MSG_SEND_SC, m.SerializeAsString(), "abc");

    proto::SCChatACK ack;
    // The inbound call has no parameter for tmpid, so this value must not appear in the recorded
    // acknowledgement.
    ack.set_tmpid("ignored");
    ack.set_id(77);
    ack.set_ts(88);
    ack.set_receiveruid("u3");
    ack.set_type("pm");
    ack.set_content("Ω-secret-42");
    peer().Send(ChatService::MSG_ACK_SC, ack.SerializeAsString());

    proto::SCChatNewMessages batch;
    *batch.add_msgs() = m;
    // An entry with just an id beside a full one: fields left unset must stay unset in the batch
    // handed over.
    batch.add_msgs()->set_id(5);
    peer().Send(ChatService::MSG_NEW_MSGS_SC, batch.SerializeAsString());
    ASSERT_TRUE(w.PumpUntil([&] { return in.Total() == 3; }));

    ASSERT_EQ(in.messages.size(), 1u);
    // Comparing the serialized bytes covers every field at once, the attachment included.
    EXPECT_EQ(in.messages[0].SerializeAsString(), m.SerializeAsString()) << "all eight fields";
    EXPECT_EQ(in.acks, (std::vector<std::string>{"u3|77|88|pm|Ω-secret-42"}));
    ASSERT_EQ(in.batches.size(), 1u);
    EXPECT_EQ(in.batches[0].SerializeAsString(), batch.SerializeAsString());
    // The line holds opcode, id, sender, ts and the content's length, here 11: one unit for Ω and
    // ten for the rest.
    EXPECT_EQ(w.CountLines("receive message:-101," + std::to_string(kBigId) + ",u2," +
                           std::to_string((std::int64_t{1} << 33) + 5) + ",11"),
              1);
    EXPECT_EQ(w.CountLines("receive ack:-102,77"), 1);

    // A body that does not decode: logged with its opcode and length, nothing handed over, the connection
    // kept.
    peer().Send(ChatService::MSG_SEND_SC, std::string("\xff\xff\xff", 3));
    peer().Send(ChatService::MSG_ACK_SC, m.SerializeAsString()); // decodes: a resync marker
    // Frames on one connection arrive in order, so once this second acknowledgement is recorded
    // the undecodable frame before it has been dealt with, and the checks below need no further
    // wait.
    ASSERT_TRUE(w.PumpUntil([&] { return in.acks.size() == 2; }));
    EXPECT_EQ(w.CountLines("decode chat message failed: -101,3"), 1);
    EXPECT_EQ(in.messages.size(), 1u);
    EXPECT_TRUE(s.Ready());
    EXPECT_TRUE(peer().ClientOpen());
}

TEST_F(ChatTrafficThreadedTest, WithoutAnInboundNothingIsAcknowledged) {
    ASSERT_TRUE(Start());
    // The precondition of this test: the inbound is process-wide, so one left by an earlier test
    // would take the message.
    ASSERT_EQ(InstalledChatInbound(), nullptr);
    LoggedIn();
    proto::SCChatToUser m;
    m.set_id(3);
    peer().Send(ChatService::MSG_SEND_SC, m.SerializeAsString());
    ASSERT_TRUE(w.PumpUntil([&] { return w.CountLines("chat inbound not installed: -101") == 1; }));
    // The log line alone does not show that no reply follows, so a late acknowledgement gets time
    // to reach the peer.
    w.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(peer().CountReceived(ChatService::MSG_ACK_CS), 0);
}

TEST_F(ChatTrafficThreadedTest, LogsHoldNeitherTextNorToken) {
    // The quote makes the raw token differ from its JSON form, which has a backslash before the
    // quote. Neither contains the other, so each is searched for separately below.
    const std::string token = "tok\"x";
    ASSERT_TRUE(Start(token));
    RecordingInbound in;
    ChatService& s = LoggedIn(token);
    // One message out and one in, so the log lines of both directions are in the text that is
    // searched.
    ASSERT_TRUE(s.SendToUser("u2", "pm", "Ω-secret-42"));
    proto::SCChatToUser m;
    m.set_id(1);
    m.set_content("Ω-secret-42");
    peer().Send(ChatService::MSG_SEND_SC, m.SerializeAsString());
    ASSERT_TRUE(w.PumpUntil([&] { return in.messages.size() == 1; }));
    const std::string all = Joined();
    EXPECT_EQ(all.find("secret"), std::string::npos);
    EXPECT_EQ(all.find(token), std::string::npos);
    EXPECT_EQ(all.find("tok\\\"x"), std::string::npos) << "nor its JSON form";
}

TEST_F(ChatTrafficThreadedTest, ConnectIsHonouredOnlyWhileLoggedOut) {
    ASSERT_TRUE(Start());
    ChatService& s = Make(peer().Port());
    s.OnStart();
    s.Connect(); // logging in
    // Status 2 is logging in; status 1, below, is logged in.
    EXPECT_EQ(w.CountLines("chat connect ignored, status: 2"), 1);
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    s.Connect();
    s.OnStart();
    // Connect and OnStart pass the same guard, so the two calls leave two lines.
    EXPECT_EQ(w.CountLines("chat connect ignored, status: 1"), 2);
    w.PumpUntil([] { return false; }, 200);
    EXPECT_EQ(peer().Accepted(), 1);

    s.Disconnect();
    EXPECT_EQ(s.StatusCode(), ChatService::ST_LOGGED_OUT);
    // Unlike Forbid, a forced disconnect is not final: the next Connect opens a second connection
    // and logs in again.
    s.Connect();
    ASSERT_TRUE(w.PumpUntil([&] { return s.Ready(); }));
    EXPECT_EQ(peer().Accepted(), 2);
    EXPECT_EQ(Count(true), 2);
}

// Push and chat alike: whatever the order of connect requests (a resume, an armed reconnect, a second call),
// one connection logs in, and a replaced attempt raises nothing.
TEST(StreamServicesThreadedCases, ASecondConnectKeepsOneLiveConnection) {
    enum class When { LoggedIn, Connecting };
    for (bool isChat : {false, true}) {
        for (When when : {When::LoggedIn, When::Connecting}) {
            // Names the combination in a failure, since four of them share these assertions. Each
            // has its own application and peers, so nothing carries over.
            SCOPED_TRACE(std::string(isChat ? "chat" : "push") +
                         (when == When::LoggedIn ? " logged in" : " connecting"));
            PushWorld w;
            test::StreamPeerSet peers{"tok"};
            ASSERT_TRUE(peers.Start());
            test::StreamPeer& peer = isChat ? peers.Chat() : peers.Push();
            const std::string url = "127.0.0.1:" + std::to_string(peer.Port());
            // Declared before the services, whose listeners hold references to both counters, so
            // the counters outlive them.
            int in = 0;
            int out = 0;
            std::unique_ptr<ChatService> chat;
            std::unique_ptr<PushService> push;
            // Does not own the service; chat or push above does. Listeners are added on the
            // concrete type because their callbacks take that type.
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
            // The two cases differ only here: one waits for the log-in before the second Connect,
            // the other calls it at once, with the first attempt still under way.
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
                // The upper bounds follow from that: two attempts and one retry make at most three
                // accepts, and the retry can add one log-in to the first.
                EXPECT_LE(in, 2);
                EXPECT_LE(accepted, 3);
            }
            w.PumpUntil([] { return false; }, 300);
            // Compared with the settled count, not a fixed number, because the connecting case may
            // settle at one log-in or two.
            EXPECT_EQ(in, settledIn) << "no connection storm";
            EXPECT_EQ(peer.Accepted(), accepted);
            // The replaced attempt must not show up as a log-out.
            EXPECT_EQ(out, 0);
            EXPECT_EQ(s->StatusCode(), 1);

            // A drop of the live one: one retry logs in again, and nothing more comes.
            peer.CloseClient();
            ASSERT_TRUE(w.PumpUntil([&] { return in == settledIn + 1; }));
            w.PumpUntil([] { return false; }, 300);
            EXPECT_EQ(in, settledIn + 1);
            EXPECT_EQ(out, 0);
            // One drop costs exactly one new connection, matching the single extra log-in.
            EXPECT_EQ(peer.Accepted(), accepted + 1);
            EXPECT_TRUE(peer.ClientOpen());
        }
    }
}

} // namespace
} // namespace skarn
