// The chat store on the real database worker, over a fixture database built from the committed schema.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/serial/EncodingUtil.h"
#include "framework/res/db/DB.h"
#include "framework/res/db/DBAppFactory.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatRecords.h"
#include "game/data/ChatIds.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/testing/TestHost.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/support/resdb/FixtureDb.h"

namespace skarn {
namespace {

constexpr std::int64_t kBig = (std::int64_t{1} << 40) + 7;

class ChatStoreThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        const std::string src = orn_test::BuildFixtureDb(th.root() + "/pkg", err);
        ASSERT_FALSE(src.empty()) << err;
        orn::App::AppConfig conf;
        conf.DBPath = eng::Paths::persistentDataPath() + "/db/orn.db";
        conf.SrcDBPath = src;
        conf.Factory = std::make_shared<orn::DBAppFactory>();
        orn::App::Start(conf);
        user = orn::App::GameMgr().AddModel(std::make_unique<UserModel>());
        SignIn("u1");
    }
    void TearDown() override { orn::App::Destroy(); }

    void SignIn(const std::string& uid) { user->Uid = uid; }
    orn::DB& Db() { return orn::App::DB(); }
    void Frame() {
        orn::App::Instance()->Update();
        Db().WaitForWorker();
        orn::App::Instance()->Update();
    }
    orn::DataTable Query(const std::string& sql, orn::DbArgs args = {}) {
        orn::DataTable out;
        bool done = false;
        Db().Read2(
            sql,
            [&](const orn::SqliteException* e, const orn::DataTable& t) {
                EXPECT_EQ(e, nullptr) << (e ? e->what() : "");
                out = t;
                done = true;
            },
            std::move(args));
        Frame();
        EXPECT_TRUE(done);
        return out;
    }
    std::vector<ChatMessage> Rows(const orn::DataTable& t) {
        std::vector<ChatMessage> v;
        for (const auto& r : t.Rows())
            v.push_back(ChatMessage::Parse(r));
        return v;
    }
    // Inserts and waits for the answer; true when it reported success.
    bool Insert(const ChatMessage& m) {
        bool ok = false;
        ChatMessage::Insert(m, [&](const orn::SqliteException* e, bool r) { ok = e == nullptr && r; });
        Frame();
        return ok;
    }
    static ChatMessage Msg(std::int64_t id, std::int64_t ts, const std::string& sender = "u2",
                           const std::string& receiver = "u1") {
        ChatMessage m;
        m.id = id;
        m.ts = ts;
        m.sender = sender;
        m.receiver = receiver;
        m.type = ChatMessage::MSG_PM;
        m.content = "m" + std::to_string(id);
        return m;
    }
    std::vector<ChatMessage> Page(const std::string& channel, const ChatMessage* olderThan, int capacity) {
        std::vector<ChatMessage> out;
        ChatMessage::FindAll(channel, olderThan, capacity,
                             [&](const orn::SqliteException* e, const orn::DataTable& t) {
                                 EXPECT_EQ(e, nullptr);
                                 out = Rows(t);
                             });
        Frame();
        return out;
    }
    std::vector<ChatMessage> FindOne(std::int64_t id) {
        std::vector<ChatMessage> out;
        ChatMessage::FindOne(id,
                             [&](const orn::SqliteException*, const orn::DataTable& t) { out = Rows(t); });
        Frame();
        return out;
    }

    std::size_t LogCount(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& l : th.Lines())
            n += l.text.find(part) != std::string::npos;
        return n;
    }

    eng::TestHost th;
    UserModel* user = nullptr;
};

TEST_F(ChatStoreThreadedTest, MessagesRoundTrip) {
    proto::Redeemer full;
    full.set_id("resource_gold");
    full.set_type("box");
    full.set_quantity(-5);
    full.set_context(2);
    proto::Redeemer sparse; // every member at its default
    struct Case {
        const char* name;
        ChatMessage m;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto edit) {
        ChatMessage m = Msg(static_cast<std::int64_t>(cases.size()) + 1, 1000);
        edit(m);
        cases.push_back({name, m});
    };
    add("scripts", [](ChatMessage& m) { m.content = "汉字 héllo Ωμέγα 😀👍🏽"; });
    add("empty content", [](ChatMessage& m) { m.content = ""; });
    add("no list", [](ChatMessage& m) { m.redeemers.reset(); });
    add("empty list", [](ChatMessage& m) { m.redeemers = ChatMessage::Redeemers{}; });
    add("two redeemers", [&](ChatMessage& m) { m.redeemers = ChatMessage::Redeemers{full, sparse}; });
    add("claimed", [](ChatMessage& m) { m.claimed = true; });
    add("big numbers", [](ChatMessage& m) {
        m.id = kBig;
        m.ts = (std::int64_t{1} << 31) + 11;
        m.expiredAt = (std::int64_t{1} << 33) + 3;
        m.tmpID = "set-9";
    });
    for (const auto& c : cases)
        ASSERT_TRUE(Insert(c.m)) << c.name;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = FindOne(c.m.id);
        ASSERT_EQ(got.size(), 1u);
        const ChatMessage& g = got[0];
        EXPECT_EQ(g.id, c.m.id);
        EXPECT_EQ(g.uid, "u1");
        EXPECT_EQ(g.tmpID, c.m.tmpID);
        EXPECT_EQ(g.channelID, "u1-u2");
        EXPECT_EQ(g.sender, "u2");
        EXPECT_EQ(g.receiver, "u1");
        EXPECT_EQ(g.type, "pm");
        EXPECT_EQ(g.content, c.m.content);
        EXPECT_EQ(g.ts, c.m.ts);
        EXPECT_EQ(g.claimed, c.m.claimed);
        EXPECT_EQ(g.expiredAt, c.m.expiredAt);
        ASSERT_EQ(g.redeemers.has_value(), c.m.redeemers.has_value());
        if (g.redeemers) {
            ASSERT_EQ(g.redeemers->size(), c.m.redeemers->size());
            for (std::size_t i = 0; i < g.redeemers->size(); ++i)
                EXPECT_EQ((*g.redeemers)[i].SerializeAsString(), (*c.m.redeemers)[i].SerializeAsString());
        }
    }
}

TEST_F(ChatStoreThreadedTest, RawColumnsAndClaimedReads) {
    ChatMessage m = Msg(5, 77, "u9", "u1");
    m.content = "héllo";
    m.channelID = "whatever the record held";
    m.uid = "not the owner";
    m.redeemers.reset();
    ASSERT_TRUE(Insert(m));
    m.id = 6;
    m.redeemers = ChatMessage::Redeemers{};
    m.content = "";
    ASSERT_TRUE(Insert(m));
    auto t = Query("SELECT * FROM Message ORDER BY id");
    ASSERT_EQ(t.RowCount(), 2u);
    EXPECT_EQ(*t[0].GetText("content"), orn::EncodingUtil::ToBase64String("héllo"));
    EXPECT_EQ(*t[0].GetText("channelID"), ChannelId("u9", "u1"));
    EXPECT_EQ(*t[0].GetText("uid"), "u1");
    EXPECT_EQ(*t[0].GetText("sender"), "u9");
    EXPECT_EQ(*t[0].GetText("type"), "pm");
    EXPECT_EQ(*t[0].GetText("claimed"), "False");
    EXPECT_EQ(*t[0].GetText("redeemers"), orn::EncodingUtil::ToBase64String("null"));
    EXPECT_EQ(*t[1].GetText("redeemers"), orn::EncodingUtil::ToBase64String("[]"));
    EXPECT_EQ(*t[1].GetText("content"), "");

    struct Case {
        const char* stored;
        bool claimed;
    } cases[] = {{"True", true},   {"true", true}, {"TRUE", true}, {"1", true},   {"-1", true},
                 {"False", false}, {"0", false},   {"", false},    {"-0", false}, {"yes", false}};
    std::int64_t id = 100;
    for (const auto& c : cases) {
        Db().Write2("INSERT INTO Message(id, uid, claimed) VALUES(?, 'u1', ?)", {}, {++id, c.stored});
        Frame();
        auto got = FindOne(id);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].claimed, c.claimed) << c.stored;
    }
    // A number reads too, any but 0 as claimed: written to the text column, or as a number in the row (the
    // column of a table made by an older schema may hold one).
    const std::pair<std::int64_t, bool> numbers[] = {{3, true}, {-1, true}, {INT64_MIN, true}, {0, false}};
    for (const auto& [stored, claimed] : numbers) {
        Db().Write2("INSERT INTO Message(id, uid, claimed) VALUES(?, 'u1', ?)", {}, {++id, stored});
        Frame();
        auto got = FindOne(id);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].claimed, claimed) << stored;
        const orn::DataTable row = Query("SELECT CAST(? AS INTEGER) AS claimed", {stored});
        ASSERT_EQ(row.Rows().size(), 1u);
        EXPECT_EQ(ChatMessage::Parse(row.Rows()[0]).claimed, claimed) << "as a number: " << stored;
    }
}

TEST_F(ChatStoreThreadedTest, ReDeliveryIsASuccessfulNoOpAndKeepsTheRestOfTheTurn) {
    ASSERT_TRUE(Insert(Msg(kBig, 10)));
    int answers = 0;
    bool allOk = true;
    auto cb = [&](const orn::SqliteException* e, bool ok) {
        ++answers;
        allOk = allOk && e == nullptr && ok;
    };
    ChatMessage::Insert(Msg(kBig, 10), cb);
    ChatUser partner;
    partner.uid = "u1";
    partner.remoteUid = "u2";
    ChatUser::Insert(partner, cb);
    Db().Write2("INSERT OR REPLACE INTO METADATA(name, hash) VALUES('chat', 'h')", cb);
    Frame();
    EXPECT_EQ(answers, 3);
    EXPECT_TRUE(allOk);
    EXPECT_EQ(*Query("SELECT count(*) AS n FROM Message")[0].GetInt("n"), 1);
    EXPECT_EQ(*Query("SELECT count(*) AS n FROM User")[0].GetInt("n"), 1);
    EXPECT_EQ(*Query("SELECT count(*) AS n FROM METADATA WHERE name = 'chat'")[0].GetInt("n"), 1);
    // Client-built messages (id 0) are never folded together.
    ASSERT_TRUE(Insert(Msg(0, 1)));
    ASSERT_TRUE(Insert(Msg(0, 1)));
    EXPECT_EQ(*Query("SELECT count(*) AS n FROM Message WHERE id = 0")[0].GetInt("n"), 2);
}

TEST_F(ChatStoreThreadedTest, PagesAreKeyedByTsThenId) {
    // ids 1..50 with ts = 1000 + id, but id 50 has the oldest ts and ids 41..44 share one second.
    auto tsOf = [](int i) { return i == 50 ? 1 : (i >= 41 && i <= 44 ? 1041 : 1000 + i); };
    for (int i = 1; i <= 50; ++i)
        ChatMessage::Insert(Msg(i, tsOf(i)));
    ChatMessage::Insert(Msg(99, 5000, "u3", "u1")); // another channel
    Frame();
    const std::string ch = ChannelId("u1", "u2");
    auto ids = [](const std::vector<ChatMessage>& v) {
        std::vector<std::int64_t> out;
        for (const auto& m : v)
            out.push_back(m.id);
        return out;
    };
    auto range = [](std::int64_t from, std::int64_t to) { // from down to `to`
        std::vector<std::int64_t> out;
        for (auto i = from; i >= to; --i)
            out.push_back(i);
        return out;
    };
    auto with = [](std::vector<std::int64_t> v, std::int64_t last) {
        v.push_back(last);
        return v;
    };
    struct Case {
        const char* name;
        bool below;
        std::int64_t id, ts;
        int capacity;
        std::vector<std::int64_t> want;
    } cases[] = {
        {"newest", false, 0, 0, 10, range(49, 30)},
        {"below a key", true, 20, 1020, 10, with(range(19, 1), 50)},
        {"the same second, lower ids", true, 43, 1041, 2, {42, 41, 40, 39}},
        {"the same second, all of it", true, 45, 1041, 3, {44, 43, 42, 41, 40, 39}},
        {"the key itself excluded", true, 9, 1009, 3, {8, 7, 6, 5, 4, 3}},
        {"an id above all of its second's", true, 100, 1041, 2, {44, 43, 42, 41}},
        {"a key below everything", true, 1, 1, 10, {}},
        {"a hostile key", true, INT64_MAX, INT64_MIN, 10, {}},
        {"capacity 8", false, 0, 0, 8, range(49, 34)},
    };
    for (const auto& c : cases) {
        const ChatMessage key = Msg(c.id, c.ts);
        EXPECT_EQ(ids(Page(ch, c.below ? &key : nullptr, c.capacity)), c.want) << c.name;
    }

    bool answered = false;
    ChatMessage::FindAll("", nullptr, 10,
                         [&](const orn::SqliteException*, const orn::DataTable&) { answered = true; });
    Frame();
    Frame();
    EXPECT_FALSE(answered);
}

TEST_F(ChatStoreThreadedTest, EveryStatementKeepsToTheSignedInOwner) {
    const std::string ch = "u1-u3";
    SignIn("u1");
    ChatMessage::Insert(Msg(1, 10, "u3", "u1"));
    ChatMessage::Insert(Msg(2, 20, "u3", "u1"));
    Frame();
    SignIn("u3");
    ChatMessage::Insert(Msg(1, 10, "u3", "u1"));
    ChatMessage::Insert(Msg(2, 30, "u1", "u3"));
    ChatUser p;
    p.uid = "u3";
    p.remoteUid = "u1";
    ChatUser::Insert(p);
    Frame();
    auto count = [&](const char* owner) {
        return *Query("SELECT count(*) AS n FROM Message WHERE uid = ?", {owner})[0].GetInt("n");
    };

    SignIn("u1");
    ChatMessage::UpdateClaimedInfo(1, true);
    ChatMessage::Delete(2);
    Frame();
    EXPECT_EQ(FindOne(1).size(), 1u);
    EXPECT_TRUE(FindOne(1).at(0).claimed);
    EXPECT_TRUE(FindOne(2).empty());
    std::vector<ChatMessage> latest;
    ChatMessage::FindLatestOne(
        ch, "u1", [&](const orn::SqliteException*, const orn::DataTable& t) { latest = Rows(t); });
    std::vector<ChatUser> partners{ChatUser{}};
    ChatUser::FindAll(
        [&](const orn::SqliteException*, const orn::DataTable& t) { partners.assign(t.RowCount(), {}); });
    Frame();
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].id, 1);
    EXPECT_TRUE(partners.empty()) << "u3's partner is not u1's";
    ChatMessage::DeleteByChannelID(ch);
    Frame();
    EXPECT_EQ(count("u1"), 0);

    SignIn("u3");
    EXPECT_EQ(count("u3"), 2);
    auto mine = FindOne(1);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_FALSE(mine[0].claimed);
    ChatMessage::FindLatestOne(
        ch, "u3", [&](const orn::SqliteException*, const orn::DataTable& t) { latest = Rows(t); });
    Frame();
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].ts, 30);
}

TEST_F(ChatStoreThreadedTest, PartnersInsertUpdateAndListFailures) {
    th.clock().SetUtc(eng::DateTime(2020, 1, 1, 0, 0, 0, 0, eng::DateTimeKind::Utc));
    ChatUser u;
    u.uid = "u1";
    u.remoteUid = "u2";
    u.name = "名前 é 😀";
    u.pic = "pic/1";
    u.picFrame = "frame";
    u.flag = "CN";
    bool ok = false;
    ChatUser::Insert(u, [&](const orn::SqliteException* e, bool r) { ok = !e && r; });
    Frame();
    ASSERT_TRUE(ok);
    const std::int64_t first = u.ts;
    EXPECT_GT(first, 0);

    th.clock().AdvanceSeconds(3600);
    ChatUser again = u;
    again.name = "other";
    ok = false;
    ChatUser::Insert(again, [&](const orn::SqliteException* e, bool r) { ok = !e && r; });
    Frame();
    EXPECT_TRUE(ok);
    EXPECT_EQ(again.ts, first + 3600) << "the record takes now";
    auto rows = Query("SELECT * FROM User");
    ASSERT_EQ(rows.RowCount(), 1u);
    ChatUser stored = ChatUser::Parse(rows[0]);
    EXPECT_EQ(stored.name, u.name);
    EXPECT_EQ(stored.ts, first);
    EXPECT_EQ(*rows[0].GetText("flag"), "CN");
    EXPECT_EQ(*rows[0].GetText("name"), orn::EncodingUtil::ToBase64String(u.name));

    again.flag = "DE";
    ChatUser::Update(again);
    Frame();
    stored = ChatUser::Parse(Query("SELECT * FROM User")[0]);
    EXPECT_EQ(stored.name, "other");
    EXPECT_EQ(stored.flag, "DE");
    EXPECT_EQ(stored.ts, first);

    // A failing turn: every row of the list form logs its error.
    Db().ExecScript2(
        "CREATE TRIGGER no_update BEFORE UPDATE ON User BEGIN SELECT RAISE(ABORT, 'refused'); END;", {});
    Frame();
    std::string error;
    ChatUser::Update(std::vector<ChatUser>{again, u},
                     [&](const orn::SqliteException* e, bool) { error = e != nullptr ? e->what() : ""; });
    Frame();
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(LogCount(error), 2u) << error;
}

TEST_F(ChatStoreThreadedTest, BadStoredDataReadsAsDefaultsAndTheRestOfTheRow) {
    Db().Write2(
        "INSERT INTO User(uid, remoteUid, name, pic, flag, ts) VALUES('u1', 'u2', 'not base64!', ?, 'FR', 9)",
        {}, {orn::EncodingUtil::ToBase64String("p.png")});
    Db().Write2("INSERT INTO Message(id, uid, content, redeemers, ts) VALUES(1, 'u1', ?, ?, 'x')", {},
                {orn::EncodingUtil::ToBase64String("hi"), orn::EncodingUtil::ToBase64String("{not json")});
    Frame();
    std::vector<ChatUser> users;
    ChatUser::FindAll([&](const orn::SqliteException*, const orn::DataTable& t) {
        for (const auto& r : t.Rows())
            users.push_back(ChatUser::Parse(r));
    });
    Frame();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "");
    EXPECT_EQ(users[0].pic, "p.png");
    EXPECT_EQ(users[0].flag, "FR");
    EXPECT_EQ(users[0].ts, 9);
    EXPECT_TRUE(LogCount("bad stored chat text:") > 0);
    auto m = FindOne(1);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].content, "hi");
    EXPECT_FALSE(m[0].redeemers);
    EXPECT_EQ(m[0].ts, 0) << "text in an integer column";

    // A table lacking columns leaves those fields at their defaults.
    orn::DataTable narrow({"id", "sender"});
    narrow.AddRow({orn::DbValue(std::int64_t{4}), orn::DbValue(std::string("u7"))});
    const ChatMessage n = ChatMessage::Parse(narrow[0]);
    EXPECT_EQ(n.id, 4);
    EXPECT_EQ(n.sender, "u7");
    EXPECT_EQ(n.content, "");
    EXPECT_FALSE(n.redeemers);
    EXPECT_FALSE(n.claimed);
}

TEST_F(ChatStoreThreadedTest, WireParseTakesTheSignedInReceiver) {
    proto::SCChatToUser w;
    w.set_senderuid("u2");
    w.set_id(kBig);
    w.set_type("gift");
    w.set_content("c");
    w.set_ts(123);
    w.add_attachment()->set_id("resource_gold");
    w.set_expiredat(456);
    w.set_claimed(true);
    const ChatMessage m = ChatMessage::Parse(w);
    EXPECT_EQ(m.receiver, "u1");
    EXPECT_EQ(m.sender, "u2");
    EXPECT_EQ(m.id, kBig);
    EXPECT_EQ(m.type, "gift");
    EXPECT_EQ(m.ts, 123);
    EXPECT_EQ(m.expiredAt, 456);
    EXPECT_TRUE(m.claimed);
    ASSERT_TRUE(m.redeemers);
    EXPECT_EQ(m.redeemers->size(), 1u);
    EXPECT_TRUE(m.uid.empty() && m.tmpID.empty() && m.channelID.empty());
    // An empty attachment is still a list.
    EXPECT_TRUE(ChatMessage::Parse(proto::SCChatToUser{}).redeemers.has_value());
}

TEST_F(ChatStoreThreadedTest, ModelStartCreatesTheTablesOnlyWhereMissing) {
    auto chatObjects = [&] {
        std::vector<std::string> names;
        const auto t =
            Query("SELECT name FROM sqlite_master WHERE name IN ('Message', 'User', 'Message_owner_id', "
                  "'Message_page', 'Message_page_ts') ORDER BY name");
        for (const auto& r : t.Rows())
            names.push_back(*r.GetText("name"));
        return names;
    };
    const std::vector<std::string> all{"Message", "Message_owner_id", "Message_page_ts", "User"};
    EXPECT_EQ(chatObjects(), all) << "the packaged schema holds them";
    ASSERT_TRUE(Insert(Msg(3, 3)));
    // A database of an earlier client holds the page index of the (id, ts) order: it is replaced.
    Db().ExecScript2("CREATE INDEX Message_page ON Message(channelID, uid, id, ts);", {});
    Frame();
    ChatModel model;
    model.OnStart();
    Frame();
    EXPECT_EQ(FindOne(3).size(), 1u) << "rows kept";
    EXPECT_EQ(chatObjects(), all) << "the old page index is dropped";

    Db().ExecScript2("DROP TABLE Message; DROP TABLE User;", {});
    Frame();
    model.OnStart();
    Frame();
    EXPECT_EQ(chatObjects(), all);
    ASSERT_TRUE(Insert(Msg(4, 4)));
    EXPECT_EQ(FindOne(4).size(), 1u);
}

} // namespace
} // namespace skarn
