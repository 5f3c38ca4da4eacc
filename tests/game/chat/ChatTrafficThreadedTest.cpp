// The chat controller over the chat peer: sending with its time-out, acknowledgements, pushed messages, the
// log-in batch, claimed gifts, a restart under another account and the log-in race.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "tests/game/chat/ChatControllerFixture.h"

namespace skarn::test {
namespace {

class ChatTrafficTest : public ChatControllerTest {
protected:
    void SetUp() override {
        ChatControllerTest::SetUp();
        if (HasFatalFailure()) return;
        hooks.loc.texts["ID_FRIEND_SYSTEM_SEND_GIFT_SUCCESS"] = "gift to {0}";
        gm().EventMgr().RegisterHandler(ChatController::EVENT_SEND_GIFT_SUCCESS,
                                        orn::EventMgr::EventHandler(this, &ChatTrafficTest::On));
        chatModel->EventMgr().RegisterHandler(ChatController::EVENT_ACK_MESSAGE,
                                              orn::EventMgr::EventHandler(this, &ChatTrafficTest::On));
    }
    void TearDown() override {
        // Message text stays out of every log line.
        for (const auto& l : th().Lines())
            for (const char* text : kTexts)
                EXPECT_EQ(l.text.find(text), std::string::npos) << l.text;
        ChatControllerTest::TearDown();
    }
    static constexpr const char* kTexts[] = {
        "hello there",        "second try",    "sent offline", "late one",    "third words",
        "secret words",       "more words",    "locked out",   "early words", "first batch words",
        "second batch words", "after closing", "made up",     "new partner one", "new partner two",
        "batch from one",     "batch from two",  "old send",     "new send"};

    void On(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* body = g != nullptr ? std::any_cast<std::string>(&g->body) : nullptr;
        const auto* shown = c().Messages("u2");
        events.push_back(e.Name() + "=" + (body ? *body : "") + "@" +
                         std::to_string(shown ? shown->size() : 0));
    }
    int Sends() { return peers->Chat().CountReceived(ChatService::MSG_SEND_CS); }
    std::vector<std::int64_t> Acks() {
        std::vector<std::int64_t> v;
        for (const auto& a : Sent<proto::CSChatACK>(ChatService::MSG_ACK_CS))
            v.push_back(a.id());
        return v;
    }
    std::vector<std::vector<std::int64_t>> BatchAcks() {
        std::vector<std::vector<std::int64_t>> v;
        for (const auto& a : Sent<proto::CSChatNewMessagesACK>(ChatService::MSG_NEW_MSGS_ACK_CS))
            v.emplace_back(a.ids().begin(), a.ids().end());
        return v;
    }
    int Count(const std::vector<std::string>& calls, const std::string& what) {
        return static_cast<int>(std::count(calls.begin(), calls.end(), what));
    }
    // Connected, with `remote` stored, listed and selected in the recording view.
    void OpenConversation(const std::string& remote) {
        StartChat();
        StorePartner(remote, 1);
        c().SetView(&view);
        ASSERT_TRUE(Init());
        c().SelectUser(remote, false);
        Settle();
    }
    std::size_t Rows(const std::string& sql, orn::DbArgs args = {}) {
        return Query(sql, std::move(args)).Rows().size();
    }

    std::vector<std::string> events;
};

TEST_F(ChatTrafficTest, OneSendInFlightUntilItsTimeOut) {
    c().SetSending(false);
    EXPECT_EQ(CountLines("repeating set sending state"), 1);
    StartChat();
    StorePartner("u2", 1);
    ASSERT_TRUE(Init());
    c().SelectUser("u2", false);
    Settle();
    chatWorld->SetAnswer({ChatAnswer::Mode::Drop});

    const auto blocks = hooks.blocker.calls.size();
    c().SendMessage("hello there");
    EXPECT_TRUE(c().Sending());
    ASSERT_EQ(hooks.blocker.calls.size(), blocks + 1);
    EXPECT_EQ(hooks.blocker.calls.back(), "block+icon");
    c().SendMessage("second try");
    EXPECT_FALSE(c().SendGift("u3"));
    EXPECT_EQ(CountLines("last message is sending"), 2);
    ASSERT_TRUE(Pump([&] { return Sends() == 1; }));
    Settle();
    EXPECT_EQ(Sends(), 1);

    th().StepFor(2.9);
    EXPECT_TRUE(c().Sending());
    EXPECT_TRUE(hooks.toast.shown.empty());
    th().StepFor(0.2);
    EXPECT_FALSE(c().Sending());
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"<ID_CHAT_SEND_MESSAGE_TIMEOUT>"}));
    EXPECT_EQ(hooks.blocker.icons, 0);
    EXPECT_EQ(Count(hooks.blocker.calls, "block+icon"), Count(hooks.blocker.calls, "unblock+icon"));
    EXPECT_FALSE(c().SendGift(""));
    EXPECT_FALSE(c().Sending());

    // A send the logged-out connection refuses: lowered at once, no time-out follows.
    chat->Disconnect();
    ASSERT_TRUE(peers->Chat().WaitClientClosed(2000));
    EXPECT_FALSE(c().SendGift("u2"));
    EXPECT_FALSE(c().Sending());
    c().SendMessage("sent offline");
    EXPECT_FALSE(c().Sending());
    EXPECT_EQ(hooks.blocker.icons, 0);
    th().StepFor(4);
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"<ID_CHAT_SEND_MESSAGE_TIMEOUT>",
                                                           "<ID_DISCONNECTED_FROM_CHAT_SERVER>",
                                                           "<ID_DISCONNECTED_FROM_CHAT_SERVER>"}));
}

TEST_F(ChatTrafficTest, AnAcknowledgedMessageIsStoredUnderTheServersIdAndSorted) {
    StartChat();
    StorePartner("u2", 1);
    StorePartner("u3", 50);
    c().SetView(&view);
    ASSERT_TRUE(Init());
    ASSERT_EQ(Uids(), (std::vector<std::string>{"system", "u3", "u2"}));
    c().SelectUser("u2", false);
    Settle();
    c().SendMessage("hello there");
    ASSERT_TRUE(Pump([&] { return !c().Sending(); }));
    EXPECT_EQ(events, (std::vector<std::string>{"ack_message=@0"})) << "the event comes before the insert";
    const auto rows = Query("SELECT * FROM Message WHERE uid = 'u1' AND id = ?", {ChatWorld::FIRST_ID});
    ASSERT_EQ(rows.Rows().size(), 1u);
    const ChatMessage stored = ChatMessage::Parse(rows.Rows()[0]);
    EXPECT_GT(stored.id, std::int64_t{1} << 32);
    EXPECT_EQ(stored.ts, 1700000000);
    EXPECT_EQ(stored.sender, "u1");
    EXPECT_EQ(stored.channelID, "u1-u2");
    EXPECT_EQ(stored.content, "hello there");
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{ChatWorld::FIRST_ID}));
    EXPECT_EQ(view.LastUsers(), (std::vector<std::string>{"system", "u2", "u3"}));
    EXPECT_TRUE(view.scrolls.back());
    EXPECT_EQ(hooks.blocker.icons, 0);

    // A late acknowledgement after the time-out is still stored.
    chatWorld->SetAnswer({ChatAnswer::Mode::Ack, 200});
    c().SendMessage("late one");
    th().StepFor(3.1);
    EXPECT_FALSE(c().Sending());
    ASSERT_TRUE(Pump([&] { return MessageIds("u2").size() == 2; }));
    Settle();
    EXPECT_EQ(CountLines("received ack when the state is`t sending"), 1);
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND id = ?", {ChatWorld::FIRST_ID + 1}), 1u);

    // Acknowledgements that do not fit the send in flight.
    chatWorld->SetAnswer({ChatAnswer::Mode::Drop});
    c().SendMessage("third words");
    c().OnReceiveACK("u3", 77, 5, "weird", "");
    EXPECT_EQ(CountLines("ack receiver mismatch: u2 u3"), 1);
    EXPECT_EQ(CountLines("receive ack type=weird"), 1);
    EXPECT_FALSE(c().Sending());
}

// An acknowledgement is a send's answer: with nothing in flight (and no timed-out send to that receiver) it
// is dropped, never stored as a message the player did not send.
TEST_F(ChatTrafficTest, AnAcknowledgementWithoutItsSendIsDropped) {
    ASSERT_NO_FATAL_FAILURE(OpenConversation("u2"));
    auto stored = [&] { return Rows("SELECT * FROM Message WHERE uid = 'u1' AND sender = 'u1'"); };
    struct Case {
        const char* name;
        const char* receiver;
        const char* type;
    };
    const Case strays[] = {{"no receiver", "", "pm"},
                           {"the selected partner", "u2", "pm"},
                           {"another player", "u3", "pm"},
                           {"a gift", "u2", "gift"}};
    std::int64_t id = 900;
    for (const Case& k : strays) {
        SCOPED_TRACE(k.name);
        const int warned = CountLines("ack without a send in flight dropped");
        c().OnReceiveACK(k.receiver, ++id, 1700000000, k.type, "made up");
        Settle();
        EXPECT_EQ(CountLines("ack without a send in flight dropped"), warned + 1);
        EXPECT_EQ(stored(), 0u);
        EXPECT_TRUE(MessageIds("u2").empty());
        EXPECT_FALSE(c().Sending());
    }
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE channelID = '-u1'"), 0u);
    EXPECT_TRUE(events.empty());

    // After a send to u2 timed out, only u2's answer is taken, and once.
    chatWorld->SetAnswer({ChatAnswer::Mode::Drop});
    c().SendMessage("made up");
    th().StepFor(3.1);
    ASSERT_FALSE(c().Sending());
    c().OnReceiveACK("u3", ++id, 1700000000, "pm", "made up");
    c().OnReceiveACK("u2", ++id, 1700000000, "pm", "made up");
    c().OnReceiveACK("u2", ++id, 1700000000, "pm", "made up");
    ASSERT_TRUE(Pump([&] { return stored() == 1; }));
    Settle();
    EXPECT_EQ(stored(), 1u);
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{id - 1}));

    // A send timed out, then another player signs in: the late answer is not the new player's message.
    c().SendMessage("made up");
    th().StepFor(3.1);
    ASSERT_FALSE(c().Sending());
    user->Uid = "u3";
    const int warned = CountLines("ack without a send in flight dropped");
    c().OnReceiveACK("u2", ++id, 1700000000, "pm", "made up");
    Settle();
    EXPECT_EQ(CountLines("ack without a send in flight dropped"), warned + 1);
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u3'"), 0u);
    EXPECT_EQ(c().Messages("u2"), nullptr);
    EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
}

// A send that timed out is stored when its answer comes, but that store's answer belongs to it: a newer send
// in flight meanwhile goes on until its own acknowledgement.
TEST_F(ChatTrafficTest, AnOldSendsStoreAnswerLeavesTheNewSendInFlight) {
    ASSERT_NO_FATAL_FAILURE(OpenConversation("u2"));
    heldDb().held = true;
    c().SendMessage("old send");
    ASSERT_TRUE(Pump([&] { return events.size() == 1; })) << "acknowledged, its store held";
    th().StepFor(3.1);
    ASSERT_FALSE(c().Sending());
    chatWorld->SetAnswer({ChatAnswer::Mode::Drop});
    c().SendMessage("new send");
    ASSERT_TRUE(c().Sending());
    heldDb().held = false;
    Settle();
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{ChatWorld::FIRST_ID}));
    EXPECT_TRUE(c().Sending()) << "the old store's answer ended the new send";
    c().OnReceiveACK("u2", 5001, 1700000001, "pm", "new send");
    Settle();
    EXPECT_FALSE(c().Sending());
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{ChatWorld::FIRST_ID, 5001}));
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND sender = 'u1'"), 2u);
    EXPECT_EQ(Count(hooks.blocker.calls, "block+icon"), Count(hooks.blocker.calls, "unblock+icon"));
}

// The screen closed while the send was on its way: its acknowledgement still ends it, without the
// time-out's toast.
TEST_F(ChatTrafficTest, AnAcknowledgementAfterTheScreenClosedEndsTheSend) {
    ASSERT_NO_FATAL_FAILURE(OpenConversation("u2"));
    c().SendMessage("after closing");
    ASSERT_TRUE(c().Sending());
    c().UnSelectUser();
    c().SetView(nullptr);
    ASSERT_TRUE(Pump([&] { return Rows("SELECT * FROM Message WHERE uid = 'u1' AND sender = 'u1'") == 1; }));
    Settle();
    EXPECT_FALSE(c().Sending());
    th().StepFor(4);
    EXPECT_TRUE(hooks.toast.shown.empty());
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{ChatWorld::FIRST_ID}));
    EXPECT_EQ(Count(hooks.blocker.calls, "block+icon"), Count(hooks.blocker.calls, "unblock+icon"));
}

TEST_F(ChatTrafficTest, AGiftAcknowledgementTellsTheRowsAndToastsTheName) {
    StartChat();
    ASSERT_TRUE(c().SendGift("u2"));
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_FALSE(c().Sending());
    EXPECT_EQ(events, (std::vector<std::string>{"SEND_GIFT_SECCESS=u2@0"}));
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"gift to Second"}));
    EXPECT_EQ(Count(hooks.blocker.calls, "block") + Count(hooks.blocker.calls, "block+icon"), 1)
        << "the profile request does not block";

    social->FailPath("/user/profile", 777);
    ASSERT_TRUE(c().SendGift("u2"));
    ASSERT_TRUE(Pump([&] { return CountLines("Error get userprofile. 777") == 1; }));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
}

TEST_F(ChatTrafficTest, PushedMessagesAreAcknowledgedOnlyOnceWritten) {
    StartChat();
    c().SetView(&view);
    ASSERT_TRUE(Init());
    const std::int64_t first = chatWorld->Push("u1", "u2", "pm", "secret words");
    ASSERT_TRUE(Pump([&] { return MessageIds("u2").size() == 1; }));
    ASSERT_TRUE(Pump([&] { return Acks().size() == 1; }));
    EXPECT_EQ(Acks(), (std::vector<std::int64_t>{first}));
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND id = ?", {first}), 1u);
    EXPECT_EQ(Rows("SELECT * FROM User WHERE uid = 'u1' AND remoteUid = 'u2'"), 1u);
    EXPECT_EQ(Unread("u2"), 1);
    EXPECT_EQ(view.LastUsers(), (std::vector<std::string>{"system", "u2"}));

    // From the selected partner: shown, not counted.
    c().SelectUser("u2", false);
    Settle();
    EXPECT_EQ(Unread("u2"), 0);
    const std::int64_t second = chatWorld->Push("u1", "u2", "pm", "more words");
    ASSERT_TRUE(Pump([&] { return MessageIds("u2").size() == 2; }));
    EXPECT_EQ(Unread("u2"), 0);
    EXPECT_EQ(view.messageCalls.back().back()->id, second);

    // Delivered again: acknowledged, not shown twice.
    proto::SCChatToUser again;
    again.set_id(second);
    again.set_senderuid("u2");
    again.set_type("pm");
    again.set_content("more words");
    c().OnReceiveMessage(again);
    ASSERT_TRUE(Pump([&] { return Acks().size() == 3; }));
    Settle();
    EXPECT_EQ(MessageIds("u2").size(), 2u);

    // A write that fails: no acknowledgement, nothing shown or counted; the next log-in batch brings it.
    std::int64_t third = 0;
    {
        DbWriteLock lock(dbPath);
        ASSERT_TRUE(lock.Locked());
        third = chatWorld->Push("u1", "u3", "pm", "locked out");
        ASSERT_TRUE(
            Pump([&] { return CountLines("store chat message failed: " + std::to_string(third)) == 1; }));
        Settle();
    }
    EXPECT_EQ(Acks().size(), 3u);
    EXPECT_EQ(c().Messages("u3"), nullptr);
    EXPECT_EQ(Unread("u3"), 0);
    EXPECT_EQ(chatWorld->Outbox("u1"), (std::vector<std::int64_t>{third}));

    chat->Disconnect();
    ASSERT_TRUE(peers->Chat().WaitClientClosed(2000));
    chat->Connect();
    ASSERT_TRUE(Pump([&] { return BatchAcks().size() == 1; }));
    EXPECT_EQ(BatchAcks()[0], (std::vector<std::int64_t>{third}));
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND id = ?", {third}), 1u);
    ASSERT_TRUE(Pump([&] { return chatWorld->Outbox("u1").empty(); }));
    EXPECT_EQ(Unread("u3"), 1);
}

// The profile answer is the server's word: one naming another player still lets the waiting messages go on,
// and the next message from the sender is not left waiting on it.
TEST_F(ChatTrafficTest, AProfileAnswerNamingAnotherPlayerLetsTheMessagesGoOn) {
    proto::GetusersProfileRes other;
    *other.add_profiles() = Profile("u7", "Seventh", "", "", "");
    server->Route("POST", UserProfileController::PROFILES_PATH, Reply::Code(0, other.SerializeAsString()));
    for (std::int64_t id : {61, 62}) {
        proto::SCChatToUser w;
        w.set_id(id);
        w.set_senderuid("u6");
        w.set_type("pm");
        c().OnReceiveMessage(w);
        ASSERT_TRUE(Pump([&] { return MessageIds("u6").size() == static_cast<std::size_t>(id - 60); }))
            << "message " << id;
    }
    EXPECT_EQ(Unread("u6"), 2);
}

TEST_F(ChatTrafficTest, TheLogInBatchIsStoredCountedAndAcknowledgedOnce) {
    peers = std::make_unique<StreamPeerSet>("tok");
    ASSERT_TRUE(peers->Start());
    chatWorld = std::make_unique<ChatWorld>(peers->Chat(), "u1", [] { return std::int64_t{1700000000}; });
    const std::int64_t a = chatWorld->Push("u1", "u2", "pm", "first batch words");
    const std::int64_t b = chatWorld->Push("u1", "u3", "pm", "second batch words");
    const std::int64_t d = chatWorld->Push("u1", "u2", "gift", "");
    ConnectChat();
    ASSERT_TRUE(Pump([&] { return BatchAcks().size() == 1; }));
    EXPECT_EQ(BatchAcks()[0], (std::vector<std::int64_t>{a, b, d}));
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1'"), 3u);
    EXPECT_EQ(Unread("u2"), 2);
    EXPECT_EQ(Unread("u3"), 1);
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{a, d}));
    // The partner rows come in a later worker turn, then their names from the profiles.
    ASSERT_TRUE(Pump([&] {
        const auto t = Query("SELECT * FROM User WHERE uid = 'u1' AND remoteUid = 'u3'");
        return !t.Rows().empty() && ChatUser::Parse(t.Rows()[0]).name == "Third";
    }));
    EXPECT_EQ(Rows("SELECT * FROM User WHERE uid = 'u1'"), 2u);
    EXPECT_TRUE(c().Users().empty()) << "the batch adds nobody to the list";

    // An empty batch sends nothing; one whose writes fail is not acknowledged.
    c().ReceiveNewMessages(proto::SCChatNewMessages());
    proto::SCChatNewMessages failing;
    auto* m = failing.add_msgs();
    m->set_id(99);
    m->set_senderuid("u2");
    {
        DbWriteLock lock(dbPath);
        ASSERT_TRUE(lock.Locked());
        c().ReceiveNewMessages(failing);
        ASSERT_TRUE(Pump([&] { return CountLines("store chat message failed: 99") == 1; }));
        Settle();
    }
    Settle();
    EXPECT_EQ(BatchAcks().size(), 1u);
    EXPECT_EQ(Unread("u2"), 2);
}

TEST_F(ChatTrafficTest, AFailingPartnerRowKeepsTheBatchsMessages) {
    Exec("DROP TABLE User");
    peers = std::make_unique<StreamPeerSet>("tok");
    ASSERT_TRUE(peers->Start());
    chatWorld = std::make_unique<ChatWorld>(peers->Chat(), "u1", [] { return std::int64_t{1700000000}; });
    const std::int64_t a = chatWorld->Push("u1", "u2", "pm", "first batch words");
    ConnectChat();
    ASSERT_TRUE(Pump([&] { return BatchAcks().size() == 1; }));
    EXPECT_EQ(BatchAcks()[0], (std::vector<std::int64_t>{a}));
    ASSERT_TRUE(Pump([&] { return CountLines("no such table: User") >= 1; }));
    Settle();
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND id = ?", {a}), 1u);
    EXPECT_EQ(Unread("u2"), 1);
}

TEST_F(ChatTrafficTest, AClaimedGiftShowsClaimedWhateverTheStoredFlag) {
    ChatMessage gift = Msg(5, 10, "u2", "u1", "");
    gift.type = ChatMessage::MSG_GIFT;
    StorePartner("u2", 1);
    StoreMessage(gift);
    c().SetView(&view);
    ASSERT_TRUE(Init());
    c().SelectUser("u2", false);
    Settle();
    view.messageCalls.clear();
    c().SetGiftMessageClaimed("u2", 5, false);
    Settle();
    const auto claimed = Query("SELECT claimed FROM Message WHERE id = 5");
    ASSERT_EQ(claimed.Rows().size(), 1u);
    ASSERT_NE(claimed.Rows()[0].GetText("claimed"), nullptr);
    EXPECT_EQ(*claimed.Rows()[0].GetText("claimed"), "False");
    EXPECT_TRUE(c().Messages("u2")->back()->claimed);
    EXPECT_EQ(view.messageCalls.size(), 1u);
    c().SetGiftMessageClaimed("u9", 5, true);
    Settle();
    EXPECT_EQ(CountLines("no messages of user: u9"), 1);
}

TEST_F(ChatTrafficTest, ARestartUnderAnotherAccountStartsClean) {
    StorePartner("u2", 1);
    StoreMessage(Msg(1, 10, "u2", "u1"));
    auto first = std::make_unique<RecordingChatView>();
    c().SetView(first.get());
    ASSERT_TRUE(Init());
    c().SelectUser("u2", false);
    Settle();
    // In flight when the run ends: a send with its time-out, a profile request held by the server.
    c().SetSending(true);
    social->HoldPath("/user/profiles");
    c().SelectUser("u5", false);
    first.reset();

    StopApp(); // the held request fails with the old run, which still shows it
    hooks.toast.shown.clear();
    server->ReleaseStalled();
    StartApp();
    InstallRouter();
    user->Uid = "u3";
    StorePartner("u4", 7);
    ASSERT_TRUE(Init());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u4"}));
    EXPECT_EQ(c().GetSelectedUid(), "");
    EXPECT_FALSE(c().Sending());
    EXPECT_EQ(c().View(), nullptr);
    th().StepFor(4);
    Settle();
    EXPECT_TRUE(hooks.toast.shown.empty()) << "the old time-out never fires";
    EXPECT_EQ(c().FindUser("u5"), nullptr);
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1'"), 1u);
    EXPECT_EQ(Rows("SELECT * FROM User WHERE uid = 'u1'"), 1u);
    EXPECT_EQ(Count(hooks.blocker.calls, "unblock+icon"), 0) << "the old blocker is left alone";
}

// A log-in batch still being written when the account changes: its end never comes for the new account,
// whose first listing must not wait for it.
TEST_F(ChatTrafficTest, AnAccountSwitchDuringTheLogInBatchListsAtOnce) {
    StorePartner("u2", 1);
    proto::SCChatNewMessages batch;
    auto* m = batch.add_msgs();
    m->set_id(41);
    m->set_senderuid("u2");
    m->set_type("pm");
    c().ReceiveNewMessages(batch);
    user->Uid = "u3";
    StorePartner("u4", 7);
    ASSERT_TRUE(Init());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u4"}));
    Settle();
    EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND id = 41"), 1u) << "written for its own owner";
    EXPECT_TRUE(c().Messages("u2") == nullptr);
}

TEST_F(ChatTrafficTest, ABatchBeforeTheProfileControllerIsNamedByTheFirstListing) {
    gm().RemoveController<UserProfileController>();
    peers = std::make_unique<StreamPeerSet>("tok");
    ASSERT_TRUE(peers->Start());
    chatWorld = std::make_unique<ChatWorld>(peers->Chat(), "u1", [] { return std::int64_t{1700000000}; });
    const std::int64_t a = chatWorld->Push("u1", "u2", "pm", "early words");
    ConnectChat();
    ASSERT_TRUE(Pump([&] { return BatchAcks().size() == 1; }));
    EXPECT_EQ(BatchAcks()[0], (std::vector<std::int64_t>{a}));
    ASSERT_TRUE(Pump([&] { return CountLines("no profile controller") == 1; }));
    EXPECT_TRUE(c().RefreshPending());

    gm().AddController(std::make_unique<UserProfileController>());
    ASSERT_TRUE(Init());
    EXPECT_FALSE(c().RefreshPending());
    ASSERT_EQ(Uids(), (std::vector<std::string>{"system", "u2"}));
    EXPECT_EQ(c().FindUser("u2")->name, "Second");
    ASSERT_TRUE(c().FindUser("u2")->latestMsg);
    EXPECT_EQ(c().FindUser("u2")->latestMsg->id, a);
}

// Every order in which a scenario's answers can come, each played to its end once. A move is 'd' (the database
// answers all it has finished; what the answers queue goes to the worker), a digit (the held answer of that
// profile request, counted from 1) or 'm' (the scenario's next delivery reaches the controller).
class ChatAnswerOrderTest : public ChatTrafficTest {
protected:
    using Delivery = std::function<void()>;

    // Runs every order: `start` makes a run's deliveries (each run with partners of its own), `check` judges
    // the run's end, once everything was let through.
    void Explore(const std::function<std::vector<Delivery>(int run)>& start,
                 const std::function<void(int run)>& check) {
        std::vector<std::string> todo{""};
        int run = 0;
        while (!todo.empty()) {
            const std::string prefix = todo.back();
            todo.pop_back();
            ASSERT_LT(++run, 2000) << "orders without end";
            deliveries_ = start(run);
            next_ = 0;
            heldProfiles->Reset();
            heldProfiles->hold = true;
            heldDb().held = true;
            delivered_ = Db().BatchesTaken();
            std::string order;
            for (std::string moves = Moves(); !moves.empty(); moves = Moves()) {
                char move = moves[0];
                if (order.size() < prefix.size()) {
                    move = prefix[order.size()];
                    ASSERT_NE(moves.find(move), std::string::npos) << "order " << prefix << " not replayed";
                } else {
                    for (std::size_t i = 1; i < moves.size(); ++i)
                        todo.push_back(order + moves[i]);
                }
                Play(move);
                order += move;
                if (HasFatalFailure()) return;
            }
            heldDb().held = false;
            heldProfiles->hold = false;
            Settle();
            SCOPED_TRACE("order " + order);
            check(run);
            orders.push_back(order);
        }
    }

    proto::SCChatToUser Wire(std::int64_t id, std::int64_t ts, const std::string& from, const std::string& text) {
        proto::SCChatToUser w;
        w.set_id(id);
        w.set_ts(ts);
        w.set_senderuid(from);
        w.set_type("pm");
        w.set_content(text);
        return w;
    }
    std::string NewPartner(const std::string& uid) {
        social->AddPlayer(Profile(uid, "name of " + uid, uid + ".png", "", "SE"));
        return uid;
    }
    std::int32_t ChatBadge() { return counts->GetNotificationCount(GameNotificationIDs::CHAT); }
    int Requests() { return static_cast<int>(heldProfiles->exchanges.size()); }
    // The partner's one row, named from its profile, and its one entry in the cache.
    void ExpectPartnerOnce(const std::string& uid) {
        const auto rows = Query("SELECT * FROM User WHERE uid = 'u1' AND remoteUid = ?", {uid});
        ASSERT_EQ(rows.Rows().size(), 1u) << uid;
        EXPECT_EQ(ChatUser::Parse(rows.Rows()[0]).name, "name of " + uid);
    }
    std::vector<std::int64_t> SortedIds(const std::string& remote) {
        auto ids = MessageIds(remote);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::vector<std::string> orders;

private:
    std::string Moves() {
        std::string m;
        if (Db().BatchesTaken() > delivered_) m += 'd';
        for (std::size_t i = 0; i < heldProfiles->exchanges.size() && i < 9; ++i)
            if (heldProfiles->Waiting(i)) m += static_cast<char>('1' + i);
        if (next_ < deliveries_.size()) m += 'm';
        return m;
    }
    void Play(char move) {
        if (move == 'd') {
            delivered_ = Db().BatchesTaken();
            heldDb().held = false;
            orn::App::Instance()->Update();
            heldDb().held = true;
        } else if (move == 'm') {
            deliveries_[next_++]();
        } else {
            heldProfiles->Release(static_cast<std::size_t>(move - '1'));
        }
        // Settled: the worker has run what it was handed, every profile request has its answer held.
        Db().WaitForWorker();
        ASSERT_TRUE(Pump([&] { return heldProfiles->AllAnswered(); }));
    }

    std::vector<Delivery> deliveries_;
    std::size_t next_ = 0;
    std::uint64_t delivered_ = 0;
};

// Two first messages from a partner never seen, in one read or in two: each is shown and counted once, the
// partner fetched and stored once, whatever comes first.
TEST_F(ChatAnswerOrderTest, TwoFirstMessagesOfANewPartnerInEveryOrder) {
    for (const bool oneRead : {true, false}) {
        SCOPED_TRACE(oneRead ? "one read" : "two reads");
        orders.clear();
        std::string partner;
        std::int32_t badge = 0;
        std::int64_t a = 0;
        Explore(
            [&](int run) {
                partner = NewPartner((oneRead ? "n" : "t") + std::to_string(run));
                badge = ChatBadge();
                a = (oneRead ? 10000 : 20000) + 10 * run;
                const auto one = Wire(a, 1700000000, partner, "new partner one");
                const auto two = Wire(a + 1, 1700000001, partner, "new partner two");
                if (oneRead)
                    return std::vector<Delivery>{[=, this] {
                        c().OnReceiveMessage(one);
                        c().OnReceiveMessage(two);
                    }};
                return std::vector<Delivery>{[=, this] { c().OnReceiveMessage(one); },
                                             [=, this] { c().OnReceiveMessage(two); }};
            },
            [&](int) {
                EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND sender = ?", {partner}), 2u);
                EXPECT_EQ(SortedIds(partner), (std::vector<std::int64_t>{a, a + 1}));
                EXPECT_GE(Requests(), 1);
                EXPECT_LE(Requests(), 2);
                ExpectPartnerOnce(partner);
                EXPECT_NE(c().FindUser(partner), nullptr);
                EXPECT_EQ(std::count_if(c().Users().begin(), c().Users().end(),
                                        [&](const auto& u) { return u->remoteUid == partner; }),
                          1);
                EXPECT_EQ(Unread(partner), 2);
                EXPECT_EQ(ChatBadge() - badge, 2);
            });
        // In one read both wait on one request, so one order is all there is; two reads have more.
        EXPECT_GE(orders.size(), oneRead ? 1u : 2u);
    }
    EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
}

// The log-in batch brings two new partners; a push from one of them comes while the batch is being stored.
TEST_F(ChatAnswerOrderTest, APushDuringALogInBatchOfNewPartnersInEveryOrder) {
    std::string one;
    std::string two;
    std::int32_t badge = 0;
    std::int64_t a = 0;
    Explore(
        [&](int run) {
            one = NewPartner("b" + std::to_string(run));
            two = NewPartner("c" + std::to_string(run));
            badge = ChatBadge();
            a = 30000 + 10 * run;
            proto::SCChatNewMessages batch;
            *batch.add_msgs() = Wire(a, 1700000000, one, "batch from one");
            *batch.add_msgs() = Wire(a + 1, 1700000001, two, "batch from two");
            const auto push = Wire(a + 2, 1700000002, one, "new partner two");
            return std::vector<Delivery>{[=, this] { c().ReceiveNewMessages(batch); },
                                         [=, this] { c().OnReceiveMessage(push); }};
        },
        [&](int) {
            EXPECT_EQ(Rows("SELECT * FROM Message WHERE uid = 'u1' AND id >= ? AND id <= ?", {a, a + 2}), 3u);
            EXPECT_EQ(SortedIds(one), (std::vector<std::int64_t>{a, a + 2}));
            EXPECT_EQ(SortedIds(two), (std::vector<std::int64_t>{a + 1}));
            ExpectPartnerOnce(one);
            ExpectPartnerOnce(two);
            EXPECT_EQ(Unread(one), 2);
            EXPECT_EQ(Unread(two), 1);
            EXPECT_EQ(ChatBadge() - badge, 3);
        });
    EXPECT_GE(orders.size(), 2u);
    EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
}

} // namespace
} // namespace skarn::test
