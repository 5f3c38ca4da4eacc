// The chat controller's lists, selection, pages, partners and the system conversation on the real database
// worker and the social world's profiles.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "framework/core/time/SysTimeUtil.h"
#include "tests/game/chat/ChatControllerFixture.h"

namespace skarn::test {
namespace {

// The smaller uid comes first by byte order, not alphabetically: "B" (66) sorts before "a" (97),
// so both orders give "B-a". A uid paired with itself still gives a two-part id.
TEST(ChatChannelIdTest, EitherOrderGivesOneChannel) {
    struct Case {
        const char* a;
        const char* b;
        const char* want;
    };
    for (const Case& k : std::vector<Case>{{"200", "100", "100-200"},
                                           {"100", "200", "100-200"},
                                           {"a", "B", "B-a"},
                                           {"B", "a", "B-a"},
                                           {"u1", "u1", "u1-u1"}}) {
        EXPECT_EQ(ChatController::GetChannelID(k.a, k.b), k.want) << k.a << " " << k.b;
    }
}

class ChatListsTest : public ChatControllerTest {};

// The partners' times 300, 200 and 100 give the order u3, u4, u2, while the system user stands
// first whatever its time. The latest message counts in both directions: u2's is 12, sent by u1 at
// 160, not the received 11 at 150.
TEST_F(ChatListsTest, InitUsersListsStoredPartnersNewestFirstAfterTheSystemUser) {
    StorePartner("u2", 100);
    StorePartner("u3", 300);
    StorePartner("u4", 200);
    StoreMessage(Msg(11, 150, "u2", "u1"));
    StoreMessage(Msg(12, 160, "u1", "u2"));
    StoreMessage(Msg(21, 120, "u3", "u1"));
    c().SetView(&view);
    ASSERT_TRUE(Init());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u3", "u4", "u2"}));
    const auto sys = c().FindUser("system");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->name, "<ID_CHAT_SYSTEM_NAME>");
    EXPECT_EQ(sys->pic, "system_avatar.png");
    EXPECT_EQ(sys->flag, "AA");
    EXPECT_EQ(sys->type, ChatUser::TYPE_SYS);
    ASSERT_TRUE(c().FindUser("u2")->latestMsg);
    EXPECT_EQ(c().FindUser("u2")->latestMsg->id, 12);
    EXPECT_EQ(c().FindUser("u3")->latestMsg->id, 21);
    EXPECT_FALSE(c().FindUser("u4")->latestMsg);
    for (const char* uid : {"u2", "u3", "u4"}) {
        const auto parents = gm().GetModel<NotificationModel>()->GetParentsRecursively(
            GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, std::string(uid)));
        // Exactly one parent links each partner's unread count to the chat entry, so the partner's
        // dot reaches it once.
        ASSERT_EQ(parents.size(), 1u) << uid;
        EXPECT_EQ(parents[0], GameNotificationIDs::CHAT);
    }
    EXPECT_TRUE(c().UserInited());

    // A second call answers at once, reading nothing.
    const auto taken = Db().BatchesTaken();
    bool again = false;
    // The flag is checked before any frame runs, so the callback must come from inside the call;
    // the batch count after settling shows that nothing was read later either.
    c().InitUsers([&] { again = true; });
    EXPECT_TRUE(again);
    Settle();
    EXPECT_EQ(Db().BatchesTaken(), taken);
}

// Without partners there is no latest message to look up, yet the callback must still come, or a
// caller would wait forever. The list then holds just the system user.
TEST_F(ChatListsTest, AnEmptyStoreCallsBackInsideTheLatestMessageStep) {
    ASSERT_TRUE(Init());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system"}));
}

// A failed read must not count as initialised. The callback comes with the untouched, empty cache,
// without even the system user, and since UserInited() stays false the next InitUsers reads again
// and fills the list.
TEST_F(ChatListsTest, AFailingReadCallsBackWithTheCacheAndReadsAgainNextTime) {
    Exec("DROP TABLE User");
    ASSERT_TRUE(Init());
    EXPECT_TRUE(Uids().empty());
    EXPECT_FALSE(c().UserInited());
    EXPECT_GE(CountLines("no such table: User"), 1);
    // The key of owner and partner matters for later inserts: one row for each pair.
    Exec("CREATE TABLE User(uid TEXT, remoteUid TEXT, name TEXT, pic TEXT, picFrame TEXT, flag TEXT, ts "
         "INTEGER, "
         "PRIMARY KEY(uid, remoteUid))");
    StorePartner("u2", 5);
    ASSERT_TRUE(Init());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u2"}));
    EXPECT_TRUE(c().UserInited());
}

// Selecting the same partner again avoids a reload, and with sorting on refreshes just the user
// list. The system conversation is the exception: selecting it again always hands over both lists.
TEST_F(ChatListsTest, SelectionCases) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string uid;
        bool sort;
        std::string wantSelected;
        int wantUserCalls;    // SetUsers calls caused by the selection
        int wantMessageCalls; // SetMessages calls
    };
    // Makes the first selection and settles it, so the view calls it causes arrive before the
    // counters are cleared and are not charged to the selection under test.
    auto select = [this](const char* uid) {
        return [this, uid] {
            c().SelectUser(uid, false);
            Settle();
        };
    };
    const std::vector<Case> cases = {
        {"empty uid takes the first user", [] {}, "", false, "system", 1, 1},
        {"same player, sort off: nothing", select("u2"), "u2", false, "u2", 0, 0},
        {"same player, sort on: list only", select("u2"), "u2", true, "u2", 1, 0},
        {"system again reloads", select("system"), "system", false, "system", 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from a fresh controller and a single stored partner, because the
        // selection and the loaded users would otherwise leak into the next case. The reset also
        // means that the view has to be set again.
        ChatController::ResetForTest();
        Exec("DELETE FROM User");
        StorePartner("u2", 10);
        c().SetView(&view);
        ASSERT_TRUE(Init());
        k.arrange();
        view.userCalls.clear();
        view.messageCalls.clear();
        c().SelectUser(k.uid, k.sort);
        Settle();
        EXPECT_EQ(c().GetSelectedUid(), k.wantSelected);
        EXPECT_EQ(static_cast<int>(view.userCalls.size()), k.wantUserCalls);
        EXPECT_EQ(static_cast<int>(view.messageCalls.size()), k.wantMessageCalls);
    }

    // With no users nothing is selected.
    ChatController::ResetForTest();
    // The controller was reset and InitUsers has not run, so there is no first user to fall back
    // on.
    c().SelectUser("", true);
    Settle();
    EXPECT_EQ(c().GetSelectedUid(), "");
}

// The unread count is cleared when a page arrives, and only if its partner is still the selected
// one. Both selections happen before a frame runs, so u2's page arrives when u3 is already
// selected: its message is kept, but its count stays 4. u3 has no messages, and its count still
// goes to 0.
TEST_F(ChatListsTest, UnreadIsResetOnlyAfterTheLoadAndOnlyForTheStillSelected) {
    StorePartner("u2", 10);
    StorePartner("u3", 20);
    StoreMessage(Msg(1, 5, "u2", "u1"));
    ASSERT_TRUE(Init());
    const std::string id2 = GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, std::string("u2"));
    const std::string id3 = GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, std::string("u3"));
    counts->SetNotificationCount(id2, 4);
    counts->SetNotificationCount(id3, 2);
    c().SelectUser("u2", false);
    EXPECT_EQ(Unread("u2"), 4) << "not before the messages loaded";
    c().SelectUser("u3", false); // before u2's page answers
    Settle();
    EXPECT_EQ(Unread("u2"), 4);
    EXPECT_EQ(Unread("u3"), 0);
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{1}));
}

// Nine messages in pages of four: 6 to 9 first, then 2 to 5, then 1 alone, then an empty page. The
// short page does not yet report the end; the empty one does. Odd ids are received and even ids
// sent, so paging covers both directions of the channel.
TEST_F(ChatListsTest, PagesGoBackwardsFromTheFirstShownMessage) {
    view.capacity = 2; // pages of 4
    StorePartner("u2", 10);
    for (int i = 1; i <= 9; ++i)
        StoreMessage(Msg(i, 100 + i, i % 2 ? "u2" : "u1", i % 2 ? "u1" : "u2"));
    c().SetView(&view);
    ASSERT_TRUE(Init());
    c().SelectUser("u2", false);
    Settle();
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{6, 7, 8, 9}));

    // A copy, because the list's front changes when the older page is put before it.
    const ChatMessage first = *c().Messages("u2")->front();
    c().LoadNextList(&first);
    EXPECT_TRUE(c().LoadingNext());
    // Read after the first request but before a frame hands it to the worker, so that request
    // accounts for the one extra batch expected below.
    const auto taken = Db().BatchesTaken();
    c().LoadNextList(&first); // refused while loading
    Settle();
    EXPECT_FALSE(c().LoadingNext());
    EXPECT_EQ(MessageIds("u2"), (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Db().BatchesTaken(), taken + 1);
    // Older messages are added at the front and must not replace the latest message, which the
    // user list sorts by.
    EXPECT_EQ(c().FindUser("u2")->latestMsg->id, 9);

    const ChatMessage second = *c().Messages("u2")->front();
    c().LoadNextList(&second);
    Settle();
    EXPECT_EQ(MessageIds("u2").front(), 1);

    // An empty page leaves the list and still refreshes the frame.
    view.messageCalls.clear();
    const ChatMessage oldest = *c().Messages("u2")->front();
    EXPECT_EQ(view.noOlder, 0);
    c().LoadNextList(&oldest);
    Settle();
    // The view is refreshed once although the list did not change, so it can end its loading
    // state.
    EXPECT_EQ(view.messageCalls.size(), 1u);
    EXPECT_EQ(MessageIds("u2").size(), 9u);
    EXPECT_EQ(view.noOlder, 1);
}

// Pages are keyed by (ts, id): messages sharing the boundary's second are all reached, each once.
TEST_F(ChatListsTest, EveryMessageOfTheBoundarysSecondIsPagedOnce) {
    struct Row {
        std::int64_t id, ts;
    };
    struct Case {
        const char* partner;
        int capacity;
        std::vector<Row> rows;
        std::vector<std::int64_t> firstPage;
        std::vector<std::vector<std::int64_t>> afterEachPage; // the last page brings nothing
    };
    const Case cases[] = {
        // A partner's 8 messages, six in one second, pages of 4.
        {"u3",
         2,
         {{1, 101}, {2, 101}, {3, 101}, {4, 101}, {5, 101}, {6, 101}, {7, 102}, {8, 102}},
         {5, 6, 7, 8},
         {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}}},
        // Ids that do not follow the time, pages of 2 (ids are unique per owner).
        {"u4",
         1,
         {{110, 500}, {105, 500}, {103, 500}, {102, 400}, {120, 300}},
         {105, 110},
         {{102, 103, 105, 110}, {120, 102, 103, 105, 110}, {120, 102, 103, 105, 110}}},
    };
    // Both partners are stored before InitUsers, since a later call would not read the table
    // again.
    for (const Case& k : cases) {
        StorePartner(k.partner, 10);
        for (const Row& r : k.rows)
            StoreMessage(Msg(r.id, r.ts, k.partner, "u1"));
    }
    c().SetView(&view);
    ASSERT_TRUE(Init());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.partner);
        view.capacity = k.capacity;
        // Counted afresh for each partner, so the value becomes 1 only with that partner's last,
        // empty page.
        view.noOlder = 0;
        c().SelectUser(k.partner, false);
        Settle();
        EXPECT_EQ(MessageIds(k.partner), k.firstPage);
        for (std::size_t i = 0; i < k.afterEachPage.size(); ++i) {
            const ChatMessage first = *c().Messages(k.partner)->front();
            c().LoadNextList(&first);
            Settle();
            EXPECT_EQ(MessageIds(k.partner), k.afterEachPage[i]) << "page " << i;
            // The page that fills the list leaves the counter at 0; just the following one, which
            // adds nothing, raises it to 1.
            EXPECT_EQ(view.noOlder, i + 1 == k.afterEachPage.size() ? 1 : 0) << "page " << i;
        }
    }
}

// Messages without a server id share the id 0: twins in one second are told apart by their rows, so a page
// boundary between them skips neither.
TEST_F(ChatListsTest, MessagesWithoutAnIdInOneSecondArePagedOnce) {
    StorePartner("u4", 10);
    for (const char* text : {"d", "a", "b", "c"})
        StoreMessage(Msg(0, std::string(text) == "d" ? 100 : 101, "u4", "u1", text));
    // Compares by content, since the ids are all 0 and could not show a missing or repeated
    // message.
    auto texts = [&] {
        std::vector<std::string> v;
        if (const auto* list = c().Messages("u4"))
            for (const auto& m : *list)
                v.push_back(m->content);
        return v;
    };
    view.capacity = 1;
    c().SetView(&view);
    ASSERT_TRUE(Init());
    c().SelectUser("u4", false);
    Settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"b", "c"}));
    // The same list is expected twice: the first load completes it, and the second finds nothing
    // older and reports the end.
    for (const auto& want : {std::vector<std::string>{"d", "a", "b", "c"}, std::vector<std::string>{"d", "a", "b", "c"}}) {
        const ChatMessage first = *c().Messages("u4")->front();
        c().LoadNextList(&first);
        Settle();
        EXPECT_EQ(texts(), want);
    }
    EXPECT_EQ(view.noOlder, 1);
}

// A message already listed that an older page holds again (it arrived while shown, with an older key) is
// not listed twice, and a page of nothing but such messages ends paging.
TEST_F(ChatListsTest, AnOlderPageAddsOnlyWhatIsNotListed) {
    view.capacity = 1; // pages of 2
    StorePartner("u3", 10);
    StoreMessage(Msg(8, 800, "u3", "u1"));
    StoreMessage(Msg(9, 900, "u3", "u1"));
    c().SetView(&view);
    ASSERT_TRUE(Init());
    c().SelectUser("u3", false);
    Settle();
    ASSERT_EQ(MessageIds("u3"), (std::vector<std::int64_t>{8, 9}));
    StoreMessage(Msg(4, 400, "u3", "u1"));
    // Stored and added separately: the row makes the older page find it, and AddMessage puts it
    // into the list that is shown.
    ASSERT_TRUE(c().AddMessage("u3", Msg(4, 400, "u3", "u1")));
    StoreMessage(Msg(3, 300, "u3", "u1"));
    ChatMessage first = *c().Messages("u3")->front();
    c().LoadNextList(&first);
    Settle();
    EXPECT_EQ(MessageIds("u3"), (std::vector<std::int64_t>{3, 8, 9, 4}));
    EXPECT_EQ(view.noOlder, 0);
    // A page of listed messages only brings nothing.
    ChatMessage above;
    above.id = 5;
    above.ts = 500;
    c().LoadNextList(&above);
    Settle();
    EXPECT_EQ(MessageIds("u3"), (std::vector<std::int64_t>{3, 8, 9, 4}));
    EXPECT_EQ(view.noOlder, 1);
}

// The pictures are filled in when the list is handed to the view: a received message takes its
// partner's, an own message takes the player's portrait. The later steps check the sort order and
// what happens without a view.
TEST_F(ChatListsTest, DisplayPicturesAndOrder) {
    StorePartner("u2", 10);
    StorePartner("u3", 10);
    StoreMessage(Msg(1, 50, "u2", "u1"));
    StoreMessage(Msg(2, 60, "u1", "u2"));
    c().SetView(&view);
    ASSERT_TRUE(Init());
    // Profiles are not fetched for stored partners: give u2 its pictures as a refresh would have.
    c().FindUser("u2")->pic = "p2.png";
    c().FindUser("u2")->picFrame = "f2";
    c().SelectUser("u2", true);
    Settle();
    ASSERT_FALSE(view.messageCalls.empty());
    const auto& shown = view.messageCalls.back();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->pic, "p2.png");
    EXPECT_EQ(shown[0]->picFrame, "f2");
    EXPECT_EQ(shown[1]->pic, "me.png");
    EXPECT_EQ(shown[1]->picFrame, "") << "no tier";
    // u2's latest message (60) beats u3's own ts (10); equal weights keep their order.
    EXPECT_EQ(view.LastUsers(), (std::vector<std::string>{"system", "u2", "u3"}));
    // Now u3's time equals the 60 of u2's latest message. The sort must be stable, so u2 stays
    // ahead; at 61 below, u3 overtakes it.
    c().FindUser("u3")->ts = 60;
    c().sortUsers();
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u2", "u3"}));
    c().FindUser("u3")->ts = 61;
    c().sortUsers();
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u3", "u2"}));

    // Without a view nothing is handed over, sorted or not.
    c().SetView(nullptr);
    view.userCalls.clear();
    c().FindUser("u2")->ts = 99;
    // Without a view the call returns before sorting as well, so the order is still the one left
    // by the last sortUsers.
    c().UpdateUI(true);
    EXPECT_TRUE(view.userCalls.empty());
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u3", "u2"}));

    // A destroyed view is never reached.
    {
        // The view is destroyed while it is still set. The controller's reference must be gone by
        // then, so the update below finds no view instead of a dead one.
        RecordingChatView gone;
        c().SetView(&gone);
    }
    c().UpdateUI(true);
    EXPECT_EQ(c().View(), nullptr);
}

// The view may call back into the controller while it is receiving the user list. After SetUsers
// the controller has to look again at its view and its selection before it hands over messages;
// values taken before the call would reach a view that let go or show a conversation that is no
// longer selected.
TEST_F(ChatListsTest, AViewThatLetsGoOrUnselectsWhileHandedTheList) {
    StorePartner("u2", 10);
    c().SetView(&view);
    ASSERT_TRUE(Init());
    c().SelectUser("u2", false);
    Settle();
    struct Case {
        const char* name;
        std::function<void()> inside;
    };
    const std::vector<Case> cases = {
        {"lets go", [&] { c().SetView(nullptr); }},
        {"unselects", [&] { c().UnSelectUser(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Set and selected again for each case, since the case before may have dropped the view or
        // the selection.
        c().SetView(&view);
        c().SelectUser("u2", false);
        Settle();
        view.messageCalls.clear();
        view.onSetUsers = k.inside;
        c().UpdateUI(true);
        // Removed before the next round, or its first selection would trigger this case's action
        // too early.
        view.onSetUsers = nullptr;
        EXPECT_TRUE(view.messageCalls.empty());
    }
}

// Covers looking up a partner in the cache alone and in the store as well. The callback runs only
// when a user is found; a missing uid or profile leaves just a log line. The later blocks check
// what happens when the cache or the table changes while a profile is on its way.
TEST_F(ChatListsTest, PartnerLookups) {
    ASSERT_TRUE(Init());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string uid;
        bool db;
        bool wantAnswer;
        const char* wantLog;
    };
    // The order matters, because the cases share one controller and one server. The failure 1234
    // set for the first failed fetch stays on for the second, and the unknown player's case lifts
    // it with 0, so that its request succeeds but finds no profile.
    const std::vector<Case> cases = {
        {"empty uid", [] {}, "", false, false, "uid is null"},
        {"empty uid, store", [] {}, "", true, false, "uid is null"},
        {"fetched", [] {}, "u2", false, true, nullptr},
        {"fetched and stored", [] {}, "u3", true, true, nullptr},
        {"failed fetch", [&] { social->FailPath("/user/profiles", 1234); }, "u5", false, false,
         "Error get userprofiles. 1234"},
        {"failed fetch, store", [] {}, "u5", true, false, "Error get userprofiles. 1234"},
        {"unknown player", [&] { social->FailPath("/user/profiles", 0); }, "nobody", true, false,
         "Error GetUserProfiles"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.arrange();
        // Compared relative to the count before, because two cases expect the same line and
        // earlier ones have already logged it.
        const int before = k.wantLog ? CountLines(k.wantLog) : 0;
        const std::size_t toasts = hooks.toast.shown.size();
        bool answered = false;
        ChatController::UserPtr got;
        auto next = [&](const ChatController::UserPtr& u) {
            answered = true;
            got = u;
        };
        if (k.db)
            c().EnsureUserInDB(k.uid, next);
        else
            c().EnsureUserInCache(k.uid, next);
        // A case without an answer ends its wait at the log line. The settling afterwards gives a
        // callback that should not come the chance to show up.
        Pump([&] { return answered || (k.wantLog && CountLines(k.wantLog) > before); });
        Settle();
        EXPECT_EQ(answered, k.wantAnswer);
        if (k.wantLog) EXPECT_EQ(CountLines(k.wantLog), before + 1);
        // A failed request goes through the shared error handling, which tells the player.
        EXPECT_EQ(hooks.toast.shown.size() > toasts, std::string(k.name).starts_with("failed"));
        if (!k.wantAnswer) continue;
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(got->isNew);
        // A new partner gets a current Unix time and not 0, so it does not sink to the bottom of
        // the list.
        EXPECT_GT(got->ts, 1600000000);
        EXPECT_EQ(got->uid, "u1");
        EXPECT_EQ(c().FindUser(k.uid), got);
    }
    EXPECT_EQ(Query("SELECT * FROM User WHERE remoteUid = 'u3'").Rows().size(), 1u);
    EXPECT_EQ(Query("SELECT * FROM User WHERE remoteUid = 'u2'").Rows().size(), 0u) << "the cache only";

    // A cached user answers at once.
    bool cached = false;
    // The result is checked without running a frame, so the cached user must be handed over inside
    // the call.
    c().EnsureUserInCache("u2", [&](const ChatController::UserPtr& u) { cached = u != nullptr; });
    EXPECT_TRUE(cached);

    // A uid cached while its profile was on the way drops the answer.
    auto other = std::make_shared<ChatUser>();
    other->remoteUid = "u9";
    social->AddPlayer(Profile("u9", "Ninth", "", "", ""));
    bool dropped = false;
    c().EnsureUserInCache("u9", [&](const ChatController::UserPtr&) { dropped = true; });
    // The request for u9 is under way when another user object is cached under that uid. The
    // cached one wins: the fetched profile is thrown away and the callback is not run.
    c().UpdateUserCache(other);
    // The dropped answer gives no callback to wait for, so the end of the request's screen block
    // shows that it has arrived.
    ASSERT_TRUE(Pump([&] { return hooks.blocker.blocks == 0; }))
        << "the request's block ends with its answer";
    Settle();
    EXPECT_FALSE(dropped);
    EXPECT_EQ(c().FindUser("u9"), other);

    // A store's fetch that finds the uid cached by a look-up answered first stores and hands on that user.
    social->AddPlayer(Profile("u8", "Eighth", "", "", ""));
    // With the answers held, both calls miss the cache and send a request of their own: index 0
    // belongs to the cache look-up, index 1 to the store. Without the hold, the first might be
    // answered before the second was asked.
    heldProfiles->hold = true;
    ChatController::UserPtr looked;
    ChatController::UserPtr kept;
    bool keptAnswered = false;
    c().EnsureUserInCache("u8", [&](const ChatController::UserPtr& u) { looked = u; });
    c().EnsureUserInDB("u8", [&](const ChatController::UserPtr& u) {
        keptAnswered = true;
        kept = u;
    });
    ASSERT_TRUE(Pump([&] { return heldProfiles->Waiting(0) && heldProfiles->Waiting(1); }));
    // The answer is delivered inside Release, which is why `looked` can be checked without a frame
    // in between.
    heldProfiles->Release(0);
    ASSERT_NE(looked, nullptr);
    heldProfiles->Release(1);
    heldProfiles->hold = false;
    ASSERT_TRUE(Pump([&] { return keptAnswered; }));
    Settle();
    // The same object, not an equal one: two objects for one partner would let the cache and the
    // callers drift apart.
    EXPECT_EQ(kept, looked);
    EXPECT_EQ(c().FindUser("u8"), looked);
    EXPECT_EQ(Query("SELECT * FROM User WHERE remoteUid = 'u8'").Rows().size(), 1u);

    // A stored new user keeps its existing row.
    StorePartner("u7", 5, "Old");
    social->AddPlayer(Profile("u7", "New", "", "", ""));
    bool stored = false;
    c().EnsureUserInDB("u7", [&](const ChatController::UserPtr& u) { stored = u != nullptr; });
    ASSERT_TRUE(Pump([&] { return stored; }));
    Settle();
    // The insert must not replace a row that is already there: the profile says "New", but the
    // stored name "Old" and the time 5 remain.
    const auto rows = Query("SELECT * FROM User WHERE remoteUid = 'u7'");
    ASSERT_EQ(rows.Rows().size(), 1u);
    EXPECT_EQ(ChatUser::Parse(rows.Rows()[0]).name, "Old");
    EXPECT_EQ(ChatUser::Parse(rows.Rows()[0]).ts, 5);
}

// The profile fields of stored partners are rewritten, while ts stays as it was, so a refresh does
// not reorder the list.
TEST_F(ChatListsTest, RefreshUserInfoRewritesStoredPartners) {
    StorePartner("u2", 1);
    StorePartner("u3", 2);
    c().RefreshUserInfo();
    ASSERT_TRUE(Pump([&] {
        // The query runs frames itself, so repeated calls move the refresh forward until u3's new
        // name is in the table.
        const auto t = Query("SELECT * FROM User WHERE remoteUid = 'u3'");
        return !t.Rows().empty() && ChatUser::Parse(t.Rows()[0]).name == "Third";
    }));
    const ChatUser u2 = ChatUser::Parse(Query("SELECT * FROM User WHERE remoteUid = 'u2'").Rows()[0]);
    EXPECT_EQ(u2.name, "Second");
    EXPECT_EQ(u2.pic, "p2.png");
    EXPECT_EQ(u2.picFrame, "f2");
    EXPECT_EQ(u2.flag, "DE");
    EXPECT_EQ(u2.ts, 1);

    // Leaves one stored partner whose uid has no profile on the server, so the refresh gets no
    // user back and logs that once.
    Exec("UPDATE User SET remoteUid = 'ghost' WHERE remoteUid = 'u2'");
    Exec("DELETE FROM User WHERE remoteUid = 'u3'");
    c().RefreshUserInfo();
    ASSERT_TRUE(Pump([&] { return CountLines("no user") == 1; }));
}

// The tables hold rows of several accounts, so a delete has to match the owner as well as the
// channel or partner. The rows of u9 share the channel id and the partner with those of u1 and
// must survive.
TEST_F(ChatListsTest, DeleteSelectedUserRemovesOnlyThisOwnersRows) {
    StorePartner("u2", 1);
    StoreMessage(Msg(1, 10, "u2", "u1"));
    ASSERT_TRUE(Init());
    // Another account's copy of the same channel on this device.
    Exec("INSERT INTO Message(id, uid, channelID, sender, receiver, type, content, ts, claimed) "
         "VALUES(1, 'u9', 'u1-u2', 'u2', 'u1', 'pm', '', 10, 'False')");
    Exec("INSERT INTO User(uid, remoteUid, name, pic, picFrame, flag, ts) VALUES('u9', 'u2', '', '', '', '', "
         "1)");

    // A uid outside the list can be selected, and deleting it then has nothing to do: the callback
    // comes at once, without an error.
    c().SelectUser("nobody", false);
    bool unlisted = false;
    c().DeleteSelectedUser([&](const orn::SqliteException* e) { unlisted = e == nullptr; });
    EXPECT_TRUE(unlisted);

    c().SelectUser("u2", false);
    Settle();
    int calls = 0;
    c().DeleteSelectedUser([&](const orn::SqliteException* e) {
        EXPECT_EQ(e, nullptr);
        ++calls;
    });
    Settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c().FindUser("u2"), nullptr);
    EXPECT_EQ(c().Messages("u2"), nullptr);
    // The selected uid remains after its user and messages are gone, so code that reads it must
    // expect FindUser to return null.
    EXPECT_EQ(c().GetSelectedUid(), "u2");
    EXPECT_EQ(Query("SELECT * FROM Message WHERE uid = 'u1'").Rows().size(), 0u);
    EXPECT_EQ(Query("SELECT * FROM User WHERE uid = 'u1'").Rows().size(), 0u);
    EXPECT_EQ(Query("SELECT * FROM Message WHERE uid = 'u9'").Rows().size(), 1u);
    EXPECT_EQ(Query("SELECT * FROM User WHERE uid = 'u9'").Rows().size(), 1u);
}

class ChatSystemTest : public ChatControllerTest {
protected:
    // Carries exactly one attachment, which is what gives the resulting message its single
    // redeemer.
    static proto::SysMail Mail(const std::string& id, std::int64_t ts, bool claimed = false) {
        proto::SysMail m;
        m.set_setid(id);
        m.set_title("title " + id);
        m.set_ts(ts);
        m.set_claimed(claimed);
        m.add_attachment()->set_id("resource_gold");
        return m;
    }
    std::vector<std::string> Types() {
        std::vector<std::string> v;
        if (const auto* list = c().Messages("system"))
            for (const auto& m : *list)
                v.push_back(m->type);
        return v;
    }
};

// The system conversation shows either a welcome text or the player's mails. The first two calls
// show what an FAQ pick needs: a configuration, and a system user, which exists only after
// InitUsers. Each missing piece is logged and adds no message.
TEST_F(ChatSystemTest, WelcomeOrMails) {
    StorePartner("u2", 1);
    c().InsertFaqMessage("", "");
    EXPECT_EQ(CountLines("no faq config"), 1);
    faq->Conf = FaqFixture();
    c().InsertFaqMessage("", "");
    EXPECT_EQ(CountLines("no system user"), 1);
    ASSERT_TRUE(Init());
    ASSERT_EQ(Types(), (std::vector<std::string>{"pm"}));
    const ChatMessage& welcome = *c().Messages("system")->front();
    EXPECT_EQ(welcome.content, "<ID_CHAT_FAQ_USER_MESSAGE>");
    EXPECT_EQ(welcome.sender, "system");
    EXPECT_EQ(welcome.receiver, "u1");
    EXPECT_EQ(welcome.channelID, "system-u1");
    // The time is taken from the clock when the message is made, so two seconds of difference are
    // allowed.
    EXPECT_NEAR(static_cast<double>(welcome.ts), static_cast<double>(orn::SysTimeUtil::GetCurrentTimestamp()),
                2);

    // The times 30, 10 and 20 are deliberately out of order: the messages keep the order of the
    // mails, and the latest message is the last in the list, "c", not the newest, "a".
    mails->SetSysMails(SysMailModel::MailList{Mail("a", 30), Mail("b", 10), Mail("c", 20, true)});
    c().UpdateSystemUser();
    EXPECT_EQ(Types(), (std::vector<std::string>{"sysmail", "sysmail", "sysmail"}));
    const auto& list = *c().Messages("system");
    EXPECT_EQ(list[0]->tmpID, "a");
    EXPECT_EQ(list[2]->tmpID, "c");
    EXPECT_TRUE(list[2]->claimed);
    EXPECT_EQ(list[1]->ts, 10);
    EXPECT_EQ(list[0]->content, "title a");
    ASSERT_TRUE(list[0]->redeemers);
    EXPECT_EQ(list[0]->redeemers->size(), 1u);
    // The message carries the whole mail, so code that opens it can get back to the original by
    // its type.
    EXPECT_EQ(std::any_cast<proto::SysMail>(list[0]->refer).setid(), "a");
    EXPECT_EQ(c().FindUser("system")->latestMsg->tmpID, "c");
    EXPECT_EQ(Uids(), (std::vector<std::string>{"system", "u2"}))
        << "one system entry, first, after a rebuild";

    // FAQ picks with mails present go after them; re-selecting drops them.
    c().InsertFaqMessage("Account", "");
    EXPECT_EQ(Types().back(), "faq_group");
    // With mails present, selecting the system user rebuilds the list from them, which is what
    // removes the FAQ pick.
    c().SelectUser("system", false);
    Settle();
    EXPECT_EQ(Types(), (std::vector<std::string>{"sysmail", "sysmail", "sysmail"}));
}

// Each pick appends one message whose type depends on which names are given: none lists all
// groups, a group alone shows that group, and a group with a question shows the answer. A name
// that is not found still adds a message, but with an empty refer. "Q2" is such a case, because
// the search stops at the first group called "Account".
TEST_F(ChatSystemTest, FaqPicks) {
    proto::Faq conf;
    auto* g1 = conf.add_groups();
    g1->set_name("Account");
    g1->add_qas()->set_question("Q1");
    g1->mutable_qas(0)->set_answer("A1");
    auto* g2 = conf.add_groups();
    g2->set_name("Account"); // a second group of the same name is never searched
    g2->add_qas()->set_question("Q2");
    auto* g3 = conf.add_groups();
    g3->set_name("Battle");
    faq->Conf = conf;
    ASSERT_TRUE(Init());
    struct Case {
        const char* group;
        const char* question;
        const char* wantType;
        std::function<void(const std::any&)> check;
    };
    const std::vector<Case> cases = {
        {"", "", "faq_groups",
         [](const std::any& r) { EXPECT_EQ(std::any_cast<std::vector<proto::FaqGroup>>(r).size(), 3u); }},
        {"Battle", "", "faq_group",
         [](const std::any& r) { EXPECT_EQ(std::any_cast<proto::FaqGroup>(r).name(), "Battle"); }},
        {"Account", "Q1", "faq_qa",
         [](const std::any& r) { EXPECT_EQ(std::any_cast<proto::FaqQa>(r).answer(), "A1"); }},
        {"Account", "Q2", "faq_qa", [](const std::any& r) { EXPECT_FALSE(r.has_value()); }},
        {"Nope", "", "faq_group", [](const std::any& r) { EXPECT_FALSE(r.has_value()); }},
        {"Battle", "", "faq_group", [](const std::any& r) { EXPECT_TRUE(r.has_value()); }},
    };
    // Starts from what InitUsers put into the conversation, so the checks below count just the
    // picks.
    std::size_t n = c().Messages("system")->size();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.group) + "/" + k.question);
        c().InsertFaqMessage(k.group, k.question);
        // Fetched again in each round rather than kept, so the check does not depend on the list
        // staying the same object after an insert.
        const auto& list = *c().Messages("system");
        ASSERT_EQ(list.size(), ++n) << "each pick adds one";
        EXPECT_EQ(list.back()->type, k.wantType);
        EXPECT_EQ(list.back()->channelID, "system-u1");
        EXPECT_EQ(c().FindUser("system")->latestMsg->type, k.wantType);
        k.check(list.back()->refer);
    }
    // Without mails, selecting keeps the picks.
    c().SelectUser("system", false);
    Settle();
    // Unlike with mails, nothing is rebuilt here, so the player does not lose the answers by
    // selecting the conversation again.
    EXPECT_EQ(c().Messages("system")->size(), n);
}

} // namespace
} // namespace skarn::test
