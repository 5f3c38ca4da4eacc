/*
 * Starts a full application for each chat test and gives the tests the steps to drive it. SetUp
 * brings up the application, then the server, then the router that needs the server's address; the
 * chat connection is added by tests that call StartChat. Frames run on the test's own thread when
 * Pump or Settle calls Update, so a test decides when answers are delivered. The row helpers queue
 * a statement and settle until its callback has run. The controller is a singleton outside the
 * application, so TearDown resets it separately.
 */
#pragma once
// The chat controller's world: the application with the real database worker over a fixture database, the
// HTTP manager with the social world's profiles (u2, u3) behind the block-screen filter, the chat peer's
// world and a chat connection, the red-dot service, the hook doubles and a recording view. The database's
// answers and the profile answers can be held and let through in an order the test chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/res/db/DB.h"
#include "framework/res/db/DBAppFactory.h"
#include "framework/res/db/SqliteDatabase.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatService.h"
#include "game/economy/SysMailModel.h"
#include "game/rooms/RankBattleModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "platform/engine/app/Paths.h"
#include "protocol/stream_push_chat.pb.h"
#include "protocol/user.pb.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "server/TestServer.h"
#include "server/chat/ChatWorld.h"
#include "server/social/SocialWorld.h"
#include "server/stream/StreamPeer.h"
#include "server/stream/StreamPeerSet.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/resdb/FixtureDb.h"

namespace skarn::test {

// The real database whose frame step can be held: the worker finishes what it was handed, while the answers
// and the hand-off of newly queued work wait until a frame runs unheld.
class HeldDB : public orn::DB {
public:
    using orn::DB::DB;
    // One flag stops all three steps, so reads, writes and plain statements stall together and
    // none overtakes another kind while held.
    bool held = false;
    void HandleExecResult() override {
        if (!held) orn::DB::HandleExecResult();
    }
    void HandleWriteResult() override {
        if (!held) orn::DB::HandleWriteResult();
    }
    void HandleReadResult() override {
        if (!held) orn::DB::HandleReadResult();
    }
};

// The last filter of the router: while `hold` is set, the answers to one path stop here and go on to their
// handlers only when released, one by one, numbered by the order of their requests.
class HeldAnswers : public orn::HttpFilter {
public:
    // The path is compared for equality with the request's Uri, so a longer path that merely
    // begins with it is not held.
    explicit HeldAnswers(std::string uri) : uri_(std::move(uri)) {}
    bool hold = false;
    // One request and its answer, matched by the identity of the request object; two requests with
    // equal content stay separate.
    struct Exchange {
        std::shared_ptr<orn::HttpRequest> req;
        std::shared_ptr<orn::HttpResponse> rsp; // set once the answer is held
        bool released = false;
    };
    std::vector<Exchange> exchanges; // the requests to the path while held

    void OnRequest(const std::shared_ptr<orn::HttpRequest>& req) override {
        // The request is recorded before it is passed on, so its index follows the sending order
        // even if the server answers in another order. The server still receives it at once; just
        // the answer is kept back.
        if (hold && req->Uri == uri_) exchanges.push_back({req, nullptr});
        NextRequest(req);
    }
    void OnResponse(const std::shared_ptr<orn::HttpRequest>& req,
                    const std::shared_ptr<orn::HttpResponse>& rsp) override {
        // The recorded exchanges decide here, not `hold`: clearing the flag lets new requests
        // through, but the answer to one already recorded still stops here until Release.
        for (Exchange& e : exchanges) {
            if (e.req != req || e.released) continue;
            e.rsp = rsp;
            return;
        }
        NextResponse(req, rsp);
    }
    // False for an index that has not been requested yet, so it can serve as a Pump predicate
    // before the request is sent.
    bool Waiting(std::size_t i) const {
        return i < exchanges.size() && exchanges[i].rsp != nullptr && !exchanges[i].released;
    }
    // Every request has its answer here (or let through).
    bool AllAnswered() const {
        // With no recorded request this is true at once, so a test that expects one should also
        // look at the size of `exchanges`.
        return std::all_of(exchanges.begin(), exchanges.end(),
                           [](const Exchange& e) { return e.rsp != nullptr || e.released; });
    }
    // An index out of range throws. A call before the answer has come, or a second call, does
    // nothing, and the early call leaves the exchange held. The mark is set before the answer goes
    // on, so Waiting is already false while the handler runs.
    void Release(std::size_t i) {
        Exchange& e = exchanges.at(i);
        if (e.rsp == nullptr || e.released) return;
        e.released = true;
        NextResponse(e.req, e.rsp);
    }
    // Answers still held are dropped without reaching their handlers, and numbering starts again
    // from 0.
    void Reset() {
        hold = false;
        exchanges.clear();
    }

private:
    std::string uri_;
};

// The stream factory with its HTTP slot chosen and its database replaced by HeldDB; the cast in
// heldDb() relies on that replacement.
class ChatAppFactory : public orn::StreamAppFactory {
public:
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override { return orn::MakeHttpMgrSlot(); }
    std::unique_ptr<orn::IDBSlot> MakeDB(const std::string& dbPath, const std::string& srcDbPath) override {
        return std::make_unique<HeldDB>(dbPath, srcDbPath);
    }
};

// Writes down what the controller hands to the frame.
class RecordingChatView : public IChatView {
public:
    std::vector<std::vector<std::string>> userCalls; // remote uids of each SetUsers
    std::vector<bool> scrolls;
    std::vector<IChatView::MessageList> messageCalls;
    // The controller asks for pages of twice this number: a capacity of 2 gives pages of 4
    // messages.
    int capacity = 5;
    // Runs inside SetUsers, after the call is recorded, so a test can change the controller in the
    // middle of its own update.
    std::function<void()> onSetUsers;

    void SetUsers(const UserList& users, bool scroll) override {
        // The uids are copied out instead of keeping the user pointers, so later changes to the
        // users or their order do not alter what was recorded.
        std::vector<std::string> uids;
        for (const auto& u : users)
            uids.push_back(u->remoteUid);
        userCalls.push_back(uids);
        scrolls.push_back(scroll);
        if (onSetUsers) onSetUsers();
    }
    void SetMessages(const MessageList& list) override { messageCalls.push_back(list); }
    int ScrollCapacity() const override { return capacity; }
    void NoOlderMessages() override { ++noOlder; }
    int noOlder = 0;
    std::vector<std::string> LastUsers() const {
        return userCalls.empty() ? std::vector<std::string>{} : userCalls.back();
    }
};

// A second connection holding the write lock: every write of the worker fails until it goes.
class DbWriteLock {
public:
    // BEGIN IMMEDIATE takes SQLite's write lock right away, where a plain BEGIN would wait for the
    // first write. If the file does not open, locked_ stays false, so a test should check Locked()
    // before relying on failing writes.
    explicit DbWriteLock(const std::string& path) : db_(path, "") {
        if (!db_.Open()) return;
        db_.ExecuteNonQuery("BEGIN IMMEDIATE");
        locked_ = true;
    }
    ~DbWriteLock() {
        // Nothing was written, so the rollback serves just to end the transaction and give the
        // lock back before closing.
        if (locked_) db_.Rollback();
        db_.Close();
    }
    bool Locked() const { return locked_; }

private:
    orn::SqliteDatabase db_;
    bool locked_ = false;
};

class ChatControllerTest : public orn::testing::CoreFixture {
protected:
    // The fixture database is built as a source file, and the application works on its own path
    // under the persistent data directory. The players are added before the server starts, and the
    // router comes last because it takes the address of the running server.
    void SetUp() override {
        std::string err;
        const std::string src = orn_test::BuildFixtureDb(th().root() + "/pkg", err);
        ASSERT_FALSE(src.empty()) << err;
        dbPath = eng::Paths::persistentDataPath() + "/db/orn.db";
        StartApp(src);
        server = std::make_unique<TestServer>(ServerConfig());
        social = std::make_unique<SocialWorld>(*server);
        social->AddPlayer(Profile("u2", "Second", "p2.png", "f2", "DE"));
        social->AddPlayer(Profile("u3", "Third", "p3.png", "f3", "FR"));
        ASSERT_TRUE(server->Start());
        InstallRouter();
    }
    // Inbound chat is unhooked first, so nothing is handed to the controller while the rest goes
    // down. The application stops before the peers and the server it talks to, and the social
    // world goes before the server it was built on. Peers exist only if StartChat ran. The
    // controller is reset last, or its users and selection would carry over into the next test.
    void TearDown() override {
        InstallChatInbound(nullptr);
        StopApp();
        if (peers) peers->Stop();
        social.reset();
        server->ReleaseStalled();
        server->Stop();
        ChatController::ResetForTest();
    }

    static TestServerConfig ServerConfig() {
        TestServerConfig c;
        c.https = false;
        return c;
    }
    static proto::UserProfile Profile(const std::string& uid, const std::string& name, const std::string& pic,
                                      const std::string& frame, const std::string& flag) {
        proto::UserProfile p;
        p.set_uid(uid);
        p.set_name(name);
        p.set_pic(pic);
        p.set_picframe(frame);
        p.set_flag(flag);
        return p;
    }

    // Virtual so that a derived fixture can supply another factory; heldDb() works only while the
    // database made here is a HeldDB.
    virtual std::shared_ptr<orn::AppFactory> MakeFactory() { return std::make_shared<ChatAppFactory>(); }
    // Starts the application and refills the raw pointers below with the new objects. dbPath is
    // unchanged between calls, so a start after StopApp uses the same database path. The router is
    // not installed here; SetUp does that as a step of its own.
    void StartApp(const std::string& src = {}) {
        orn::App::AppConfig conf;
        conf.DBPath = dbPath;
        conf.SrcDBPath = src;
        conf.Factory = MakeFactory();
        orn::App::Start(conf);
        gm().AddModel(std::make_unique<NotificationModel>());
        counts = gm().AddService(std::make_unique<NotificationCountService>());
        user = gm().AddModel(std::make_unique<UserModel>());
        // The owner of the stored rows: tests write messages to and from "u1", and StorePartner
        // uses this value for the uid column.
        user->Uid = "u1";
        user->SetUserPortraitURL("me.png");
        chatModel = gm().AddModel(std::make_unique<ChatModel>());
        faq = gm().AddModel(std::make_unique<FaqModel>());
        mails = gm().AddModel(std::make_unique<SysMailModel>());
        rank = gm().AddModel(std::make_unique<RankBattleModel>());
        profiles = gm().AddController(std::make_unique<UserProfileController>());
        // Lets the work queued during the start finish, so that a test's own statements and batch
        // counts begin from a quiet database.
        Settle();
    }
    void InstallRouter() {
        // The filter outlives a router, so recordings made under an earlier one are cleared;
        // otherwise the indices of new requests would not start at 0.
        heldProfiles->Reset();
        router = orn::testing::InstallLocalRouter(
            server->HttpUrl(), {std::make_shared<orn::BlockScreenFilter>(), heldProfiles});
    }
    // Does nothing without an application, so TearDown also works after a test has stopped it
    // itself. The HTTP manager is shut down while the application still exists. The models and
    // services go with the application, so the raw pointers other than `chat`, which is cleared
    // here, must not be used until StartApp has set them again.
    void StopApp() {
        if (orn::App::Instance() == nullptr) return;
        chat = nullptr;
        orn::App::HttpMgr().Shutdown();
        orn::App::Destroy();
    }

    // The chat peer, its world and a logged-in connection registered as the chat service.
    void StartChat() {
        peers = std::make_unique<StreamPeerSet>("tok");
        ASSERT_TRUE(peers->Start());
        // The chat world's clock is fixed, so times taken from it are the same in each run.
        chatWorld = std::make_unique<ChatWorld>(peers->Chat(), "u1", [] { return std::int64_t{1700000000}; });
        ConnectChat();
    }
    void ConnectChat() {
        // The receiver is installed before the connection is made, so a message pushed right after
        // the login already has somewhere to go.
        InstallChatInbound(&c());
        chat = gm().AddService(
            std::make_unique<ChatService>("127.0.0.1:" + std::to_string(peers->Chat().Port()), "tok"));
        // Waits for both ends: the client service is ready and the peer's world has seen the
        // login.
        ASSERT_TRUE(Pump([&] { return chat->Ready() && chatWorld->LoggedIn(); }));
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::DB& Db() { return orn::App::DB(); }
    // The reference cast throws if the factory supplied another kind of database, instead of
    // giving a null pointer.
    HeldDB& heldDb() { return dynamic_cast<HeldDB&>(Db()); }
    ChatController& c() { return ChatController::GetInstance(); }

    // Application frames until `pred` holds, in real time (the worker and the servers answer on their own
    // threads); no game time passes.
    bool Pump(const std::function<bool()>& pred) {
        return orn::testing::PumpWallUntil(pred, [] { orn::App::Instance()->Update(); });
    }
    // Frames until the database has answered everything queued, including what the answers queue.
    void Settle(int rounds = 6) {
        // A round hands queued work to the worker and waits until it is done; the answers come
        // with the next Update. A callback that queues more work needs one more round, so the
        // default of six covers a chain of such steps. With one round the first Update hands over,
        // the worker runs, and the closing Update delivers, which is enough for a single
        // statement.
        for (int i = 0; i < rounds; ++i) {
            orn::App::Instance()->Update();
            Db().WaitForWorker();
        }
        orn::App::Instance()->Update();
    }

    // Reads through the worker like the controller does, so the row state seen includes writes
    // queued before it. The callback fills locals, and one settle round is enough to run it; while
    // HeldDB is held it would not run and the `done` check fails.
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
        Settle(1);
        EXPECT_TRUE(done);
        return out;
    }
    void Exec(const std::string& sql, orn::DbArgs args = {}) {
        // Stays false both when the write fails and when its callback never runs, so either one
        // fails the assertion. A failed assertion leaves only this helper, not the calling test.
        bool ok = false;
        Db().Write2(
            sql, [&](const orn::SqliteException*, bool r) { ok = r; }, std::move(args));
        Settle(1);
        ASSERT_TRUE(ok) << sql;
    }
    // Builds a private message in memory; channelID is left unset, and nothing is stored until
    // StoreMessage is called.
    static ChatMessage Msg(std::int64_t id, std::int64_t ts, const std::string& sender,
                           const std::string& receiver, const std::string& content = "text") {
        ChatMessage m;
        m.id = id;
        m.ts = ts;
        m.sender = sender;
        m.receiver = receiver;
        m.type = ChatMessage::MSG_PM;
        m.content = content;
        return m;
    }
    void StoreMessage(const ChatMessage& m) {
        bool ok = false;
        ChatMessage::Insert(m, [&](const orn::SqliteException*, bool r) { ok = r; });
        Settle(1);
        ASSERT_TRUE(ok);
    }
    // Writes the row directly, past the controller, so a partner stored after InitUsers has
    // finished is not in its list. The name is encoded as ChatUser::Parse expects it, and the
    // picture and flag columns stay empty.
    void StorePartner(const std::string& remote, std::int64_t ts, const std::string& name = {}) {
        Exec("INSERT INTO User(uid, remoteUid, name, pic, picFrame, flag, ts) VALUES(?, ?, ?, '', '', '', ?)",
             {user->Uid.value_or(""), remote, ChatUser::encodeString(name), ts});
    }
    // Runs InitUsers and waits for its answer.
    bool Init() {
        bool done = false;
        c().InitUsers([&] { done = true; });
        Pump([&] { return done; });
        return done;
    }
    std::vector<std::string> Uids() {
        std::vector<std::string> v;
        for (const auto& u : c().Users())
            v.push_back(u->remoteUid);
        return v;
    }
    // Gives an empty vector both for an empty list and for a partner without one; a test that
    // needs the difference checks Messages() for null.
    std::vector<std::int64_t> MessageIds(const std::string& remote) {
        std::vector<std::int64_t> v;
        if (const auto* list = c().Messages(remote))
            for (const auto& m : *list)
                v.push_back(m->id);
        return v;
    }
    std::int32_t Unread(const std::string& remote) {
        return counts->GetNotificationCount(
            GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, remote));
    }
    // A line counts once, however often the text occurs in it.
    int CountLines(std::string_view part) {
        int n = 0;
        for (const auto& l : th().Lines())
            n += l.text.find(part) != std::string::npos;
        return n;
    }
    // The index of the first matching line, or -1; comparing two indices shows which line was
    // logged first.
    int IndexOf(std::string_view part) {
        const auto lines = th().Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    // The peer's record of one client opcode, decoded.
    template <typename T> std::vector<T> Sent(std::int32_t op) {
        // Keeps the order in which the peer received the frames. A payload that does not parse
        // fails the test but is still added, so the size matches the number of frames with this
        // opcode.
        std::vector<T> out;
        for (const PeerFrame& f : peers->Chat().Received()) {
            if (f.op != op) continue;
            T msg;
            EXPECT_TRUE(msg.ParseFromString(f.payload));
            out.push_back(msg);
        }
        return out;
    }

    orn::test::HookDoubles hooks;
    std::string dbPath;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<SocialWorld> social;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::unique_ptr<StreamPeerSet> peers;
    // Declared after `peers`, so it is destroyed before the peer set whose chat peer it was built
    // on.
    std::unique_ptr<ChatWorld> chatWorld;
    // From here to `profiles` the pointers do not own: the application's manager holds the
    // objects.
    ChatService* chat = nullptr;
    NotificationCountService* counts = nullptr;
    UserModel* user = nullptr;
    ChatModel* chatModel = nullptr;
    FaqModel* faq = nullptr;
    SysMailModel* mails = nullptr;
    RankBattleModel* rank = nullptr;
    UserProfileController* profiles = nullptr;
    RecordingChatView view;
    // Shared with the router's filter list and kept by the fixture, so a test can still reach the
    // held answers by index.
    std::shared_ptr<HeldAnswers> heldProfiles =
        std::make_shared<HeldAnswers>(UserProfileController::PROFILES_PATH);
};

} // namespace skarn::test
