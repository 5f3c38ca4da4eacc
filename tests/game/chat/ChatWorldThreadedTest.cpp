// The chat connection logged in to the test server's chat world: answers to sends, pushes while logged in and
// the outbox that goes out again at each log-in until it is acknowledged.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/chat/ChatService.h"
#include "game/chat/IChatInbound.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/game/services/PushTestSupport.h"
#include "server/chat/ChatWorld.h"
#include "server/stream/StreamPeer.h"
#include "server/stream/StreamPeerSet.h"

namespace skarn {
namespace {

// Runs a ChatService against a scripted chat world on a local port and checks what comes back
// through the chat's inbound interface. Inbound installs itself as the receiver when built and
// clears that slot when destroyed, and it stores what its callbacks get for the tests to read.
// SetUp starts the peers first, because the world and the service need the chat peer and its port.
// A test then calls LogIn, sends or pushes, and pumps frames until a stored count changes. The
// vectors acks and ackLines grow together, so one index means one answer in both.
struct Inbound : IChatInbound {
    std::vector<proto::SCChatToUser> messages;
    std::vector<std::int64_t> acks;
    std::vector<std::string> ackLines;
    std::vector<proto::SCChatNewMessages> batches;
    Inbound() { InstallChatInbound(this); }
    ~Inbound() override { InstallChatInbound(nullptr); }
    void OnReceiveMessage(const proto::SCChatToUser& msg) override { messages.push_back(msg); }
    void OnReceiveACK(const std::string& receiverUid, std::int64_t id, std::int64_t ts,
                      const std::string& type, const std::string& content) override {
        acks.push_back(id);
        ackLines.push_back(receiverUid + "|" + std::to_string(ts) + "|" + type + "|" + content);
    }
    void ReceiveNewMessages(const proto::SCChatNewMessages& msgs) override { batches.push_back(msgs); }
};

// Members are destroyed in reverse order: the service first, then the world, then the peers the
// world was built on. The receiver is therefore still installed while the service goes away.
class ChatWorldThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peers.Start());
        // The clock stands still at 1700000000, so the tests can compare whole ack lines, time
        // included.
        world =
            std::make_unique<test::ChatWorld>(peers.Chat(), "u1", [] { return std::int64_t{1700000000}; });
        chat = std::make_unique<ChatService>("127.0.0.1:" + std::to_string(peers.Chat().Port()), "tok");
    }
    void LogIn() {
        chat->Connect();
        // Waits for both ends, since a push made before the world counts the user as logged in
        // would not test live delivery.
        ASSERT_TRUE(w.PumpUntil([&] { return chat->Ready() && world->LoggedIn(); }));
    }

    test::PushWorld w;
    orn::test::HookDoubles hooks;
    Inbound in;
    test::StreamPeerSet peers{"tok"};
    std::unique_ptr<test::ChatWorld> world;
    std::unique_ptr<ChatService> chat;
};

TEST_F(ChatWorldThreadedTest, SendsAreAnsweredAsScripted) {
    LogIn();
    ASSERT_TRUE(chat->SendToUser("u2", "pm", "hi"));
    w.Update();
    ASSERT_TRUE(peers.Chat().Expect(ChatService::MSG_SEND_CS, 2000));
    ASSERT_TRUE(w.PumpUntil([&] { return in.acks.size() == 1; }));
    EXPECT_EQ(in.acks[0], test::ChatWorld::FIRST_ID);
    EXPECT_EQ(in.ackLines[0], "u2|1700000000|pm|hi");

    world->SetAnswer({test::ChatAnswer::Mode::Drop});
    ASSERT_TRUE(chat->SendToUser("u2", "gift", ""));
    w.Update();
    ASSERT_TRUE(
        peers.Chat().Expect(ChatService::MSG_SEND_CS, 2000)); // answered (or not) before the next script
    world->SetAnswer({test::ChatAnswer::Mode::Ack, 150});
    ASSERT_TRUE(chat->SendToUser("u3", "pm", "later"));
    ASSERT_TRUE(w.PumpUntil([&] { return in.acks.size() == 2; }));
    // The ids run on per send: "hi" took FIRST_ID, the unanswered gift FIRST_ID + 1, and this one
    // FIRST_ID + 2.
    EXPECT_EQ(in.acks[1], test::ChatWorld::FIRST_ID + 2) << "the dropped one took an id";
    EXPECT_EQ(in.ackLines[1], "u3|1700000000|pm|later");

    // Under another opcode the answer is read as that message: as -103 an empty batch, as -101 a body that
    // does not decode (its fields' wire types differ), dropped with the connection kept.
    world->SetAnswer({test::ChatAnswer::Mode::OtherOp, 0, -103});
    ASSERT_TRUE(chat->SendToUser("u2", "pm", "x"));
    ASSERT_TRUE(w.PumpUntil([&] { return in.batches.size() == 1; }));
    EXPECT_EQ(in.batches[0].msgs_size(), 0);
    world->SetAnswer({test::ChatAnswer::Mode::OtherOp, 0, -101});
    ASSERT_TRUE(chat->SendToUser("u2", "pm", "x"));
    // A dropped body calls no inbound method, so the log line is what the test can wait for.
    ASSERT_TRUE(w.PumpUntil([&] { return w.CountLines("decode chat message failed: -101") == 1; }));
    EXPECT_TRUE(in.messages.empty());
    EXPECT_EQ(in.acks.size(), 2u);
    EXPECT_TRUE(chat->Ready());
    // The five are "hi", the gift, "later" and the two "x" sends; an answer that is missing or
    // unreadable causes no resend.
    EXPECT_EQ(peers.Chat().CountReceived(ChatService::MSG_SEND_CS), 5);
}

TEST_F(ChatWorldThreadedTest, PushesAndTheOutboxUntilAcknowledged) {
    world->SetFrameId("abc");
    LogIn();
    // The receiver comes first and the sender second; the returned id is what the client sees and
    // must acknowledge.
    const auto first = world->Push("u1", "u2", "pm", "one");
    ASSERT_TRUE(w.PumpUntil([&] { return in.messages.size() == 1; }));
    EXPECT_EQ(in.messages[0].id(), first);
    EXPECT_EQ(in.messages[0].senderuid(), "u2");
    EXPECT_TRUE(in.batches.empty()) << "an empty outbox sends no batch";

    // Away: a second message waits; the unacknowledged first goes out again with it.
    chat->Disconnect();
    // The server side must have seen the close before the next push, or that push could still go
    // out over the old connection.
    ASSERT_TRUE(peers.Chat().WaitClientClosed(2000));
    const auto second = world->Push("u1", "u3", "gift", "");
    world->Push("u9", "u2", "pm", "not for u1");
    // Receiving the first message did not remove it, and the message for u9 is kept in an outbox
    // of its own.
    EXPECT_EQ(world->Outbox("u1"), (std::vector<std::int64_t>{first, second}));
    LogIn();
    ASSERT_TRUE(w.PumpUntil([&] { return in.batches.size() == 1; }));
    ASSERT_EQ(in.batches[0].msgs_size(), 2);
    EXPECT_EQ(in.batches[0].msgs(0).id(), first);
    EXPECT_EQ(in.batches[0].msgs(1).id(), second);
    // What is sent again arrives as one batch, so the count of single messages stays at 1.
    EXPECT_EQ(in.messages.size(), 1u);

    // Covers both ways to acknowledge, a list of ids and a single id; each has to clear its own
    // entry.
    ASSERT_TRUE(chat->SendNewMessagesACK({first}));
    ASSERT_TRUE(chat->SendACK(second));
    ASSERT_TRUE(w.PumpUntil([&] { return world->Outbox("u1").empty(); }));
    EXPECT_EQ(world->Outbox("u9").size(), 1u);

    chat->Disconnect();
    ASSERT_TRUE(peers.Chat().WaitClientClosed(2000));
    LogIn();
    // The predicate never holds, so this pumps for the whole 200 and gives an unwanted batch time
    // to arrive.
    w.PumpUntil([] { return false; }, 200);
    EXPECT_EQ(in.batches.size(), 1u) << "nothing left to send again";
    EXPECT_EQ(world->LogIns(), 3);
}

} // namespace
} // namespace skarn
