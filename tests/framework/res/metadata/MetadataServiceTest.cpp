/*
 * Runs a metadata service against a local HTTP server and a seeded SQLite file, and checks how
 * cached rows, server descriptions and refreshes combine into a blob's content. A test seeds the
 * database and the version pref first, then calls Start(), registers blobs with Add() and steps
 * frames through Settle() or Drain(). Database and HTTP work are both pumped from a hook on the
 * Update phase, so a test has to step the host before it checks what they deliver. Outcomes are
 * read from the blob, the event list, the captured log, the prefs, the table and the server's
 * record of requests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/NetHooks.h"
#include "framework/res/db/DB.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/res/db/SqliteDatabase.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/testing/TestHost.h"
#include "protocol/login.pb.h"
#include "server/TestServer.h"
#include "server/metadata/MetadataRoutes.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/resdb/FixtureDb.h"

namespace {

using orn::Metadata;
using orn::MetadataService;

constexpr const char* kAppId = "com.test.orn";
constexpr const char* kVersion = "1.2.3";
// One pref per blob, built from the app id and the blob's name, here
// com.test.orn.metadata.version.gds. It holds the app version the cached row belongs to, and a row
// is used only when that equals the configured version.
const std::string kPrefKey = std::string(kAppId) + ".metadata.version.gds";

proto::MetadataInfoResp Info(const std::string& name, const std::string& hash,
                             const std::string* data = nullptr) {
    proto::MetadataInfoResp info;
    info.set_name(name);
    info.set_hash(hash);
    // A null pointer leaves the field unset, which is how the tests describe a blob by name and
    // hash alone. Such a description can confirm content already held but brings no bytes of its
    // own.
    if (data) info.set_data(*data);
    return info;
}

// An absent value becomes a visible marker, so a comparison fails with a readable message instead
// of dereferencing an empty optional. Content that is present but has no bytes still gives an
// empty string, which keeps the two cases apart.
std::string Text(const std::optional<Metadata::Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : std::string("<none>");
}

struct RecordingBlocker : orn::IScreenBlocker {
    int blocks = 0;
    int unblocks = 0;
    void BlockScreen(bool) override { ++blocks; }
    void UnBlockScreen(bool) override { ++unblocks; }
};

// Counts exchanges (to know when every answer is back) and keeps what each request carried.
struct RecordingFilter : orn::HttpFilter {
    struct Sent {
        std::string method, uri;
        int timeout = 0;
        bool gzip = false;
        bool skipBlock = false;
    };
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::vector<Sent> requests;
    void OnRequest(const std::shared_ptr<orn::HttpRequest>& req) override {
        // A request without this user data gives a null conf, which is recorded as skipBlock
        // false.
        const auto* conf = req->GetUserDataAs<orn::BlockScreenConfig>(orn::BlockScreenFilter::USER_DATA_KEY);
        requests.push_back({req->Method, req->Uri, req->Timeout, req->Gzip, conf && conf->SkipBlockScreen});
        // Counted after the request is stored and before it is passed on, so its answer can't be
        // counted ahead of it and sent minus answered does not go negative.
        ++sent;
        // The filter only observes, so it has to hand the request to the rest of the chain, and
        // likewise the response below.
        NextRequest(req);
    }
    void OnResponse(const std::shared_ptr<orn::HttpRequest>& req,
                    const std::shared_ptr<orn::HttpResponse>& rsp) override {
        ++answered;
        NextResponse(req, rsp);
    }
};

// Owns the whole stack for one test. SetUp() brings up the server, router and HTTP manager but
// neither the database nor the service, which leaves each test room to seed the file before
// Start(). The service gets the database as a raw pointer and reaches the router through a
// callback, so both have to outlive it.
class MetadataServiceTest : public ::testing::Test {
protected:
    static skarn::test::TestServerConfig ServerConfig() {
        skarn::test::TestServerConfig c;
        c.https = false;
        return c;
    }

    void SetUp() override {
        // The server has to be running before its URL is used for the router below.
        ASSERT_TRUE(server.Start());
        orn::CoroutineMgr::Init();
        std::string err;
        srcDb = orn_test::BuildFixtureDb(th.root() + "/pkg", err);
        ASSERT_FALSE(srcDb.empty()) << err;
        dbPath = eng::Paths::persistentDataPath() + "/db/orn.db";
        recorder = std::make_shared<RecordingFilter>();
        router = orn::testing::MakeLocalRouter(server.HttpUrl(),
                                               {std::make_shared<orn::BlockScreenFilter>(), recorder});
        // Registered by address, so TearDown() resets the hooks while the blocker still exists.
        orn::NetHooks::SetScreenBlocker(&blocker);
        http = std::make_unique<orn::HttpMgr>();
        http->SetRouter(router);
        http->Start();
        hook = th.host().AddPhaseHook(eng::Phase::Update, [this] {
            // The database is null until a test calls Start(), and again between the passes of a
            // test that rebuilds it. The HTTP manager needs no check because it is created before
            // the hook is added.
            if (db) db->Update();
            http->Update();
        });
    }

    void TearDown() override {
        // The hook goes first because it uses the database and the HTTP manager, both shut down
        // below. The service is destroyed next, while the database and router it refers to are
        // still alive.
        th.host().RemovePhaseHook(hook);
        if (svc) svc->OnDestroy();
        svc.reset();
        http->Shutdown();
        if (db) db->Shutdown();
        orn::CoroutineMgr::DeInit();
        orn::NetHooks::Reset();
        server.Stop();
    }

    // Seeds the user's database before the worker opens it.
    void SeedDb(const std::string& script) {
        std::filesystem::create_directories(std::filesystem::path(dbPath).parent_path());
        // Overwriting gives each call a clean copy of the fixture, so changes made by an earlier
        // script, even a dropped table, do not carry over.
        std::filesystem::copy_file(srcDb, dbPath, std::filesystem::copy_options::overwrite_existing);
        orn::SqliteDatabase seed(dbPath, "");
        // A fatal assertion in a helper returns from the helper alone. The calling test carries
        // on, though it is already marked as failed.
        ASSERT_TRUE(seed.Open());
        seed.ExecuteScript(script);
    }
    // Puts one cached row for gds into a fresh database and records which app version it belongs
    // to. The default version makes the row usable, while another one, such as 0.9 against the
    // configured 1.2.3, makes the service ignore it. The row's ts is 1, so a test can tell an
    // untouched row (still 1) from a rewritten one (greater than 1).
    void SeedRow(const std::string& hash, const std::string& data, const std::string& version = kVersion) {
        SeedDb("");
        orn::SqliteDatabase seed(dbPath, "");
        ASSERT_TRUE(seed.Open());
        seed.ExecuteNonQuery("INSERT INTO METADATA(name,hash,ts,data) VALUES(?,?,?,?)",
                             {"gds", hash, 1, orn::DbBytes(data.begin(), data.end())});
        eng::Prefs::SetString(kPrefKey, version);
    }
    // Reads the table through a connection of its own, so it sees what reached the file and not
    // what the service holds in memory. Settle the write first. The check on opening is non-fatal
    // because fatal assertions can't be used in a function that returns a value.
    orn::DataTable Rows() {
        orn::SqliteDatabase check(dbPath, "");
        EXPECT_TRUE(check.Open());
        return check.ExecuteQuery("SELECT * FROM METADATA WHERE name=?", {"gds"});
    }

    void Start() {
        db = std::make_unique<orn::DB>(dbPath, srcDb);
        db->Start();
        orn::MetadataServiceConfig conf;
        conf.AppId = kAppId;
        conf.Version = kVersion;
        // Differs from the 300 that Add() uses by default, so a blob the service created itself
        // can be recognised by its period.
        conf.DefaultPeriod = 120;
        conf.DB = db.get();
        conf.Router = [this] { return router.get(); };
        svc = std::make_unique<MetadataService>(conf);
        svc->OnStart();
    }

    std::shared_ptr<Metadata> Add(const std::string& name, int period = 300,
                                  const proto::MetadataInfoResp* info = nullptr) {
        auto md = svc->AddMetadata(std::make_shared<Metadata>(name, period, info));
        if (md) {
            // The handler is attached after registration, so an event raised inside AddMetadata()
            // would be missed. Tests that pass a description count on it being applied in a later
            // frame, once the cached row has been looked up.
            md->AddMDUpdatedHandler([this](Metadata& m) { events.push_back(m.Name()); });
        }
        return md;
    }

    // Lets the workers finish, then runs a frame; until `done` holds (or a bound on frames).
    bool Settle(const std::function<bool()>& done, int maxFrames = 30) {
        // The condition is tested before each frame and once more after the last, so a state that
        // already holds costs no frame. With the default of 30 it is evaluated at most 31 times.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Drain();
        }
        return done();
    }
    // Waits for background work and then steps one frame, whose hook delivers the results. Sent
    // minus answered is the number of exchanges still open, and the router's pending count covers
    // those that need no more waiting. With 2 sent, 0 answered and 1 pending, 2 > 1 keeps it
    // yielding; once 2 are pending it steps. After ten seconds it steps regardless, so a lost
    // answer shows up as a failed expectation and not as a hang.
    void Drain() {
        if (db) db->WaitForWorker();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recorder->sent.load() - recorder->answered.load() > static_cast<int>(router->PendingCount()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        th.Step();
    }
    int Lines(eng::LogKind kind, const std::string& part) {
        int n = 0;
        // The kind and the text must both match, and each matching line adds 1. The captured log
        // is not cleared here, so the count covers everything since the test began or since the
        // last ClearLines().
        for (const auto& l : th.Lines())
            n += l.kind == kind && l.text.find(part) != std::string::npos;
        return n;
    }
    bool Has(const std::string& part) {
        for (const auto& l : th.Lines()) {
            if (l.text.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the host and server outlast what is built on
    // them. The routes take the server in their initialiser and must stay declared after it.
    eng::TestHost th;
    skarn::test::TestServer server{ServerConfig()};
    skarn::test::MetadataRoutes routes{server};
    std::string srcDb;
    std::string dbPath;
    RecordingBlocker blocker;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::shared_ptr<RecordingFilter> recorder;
    std::unique_ptr<orn::HttpMgr> http;
    std::unique_ptr<orn::DB> db;
    std::unique_ptr<MetadataService> svc;
    eng::PhaseHookId hook{};
    std::vector<std::string> events;
};

TEST_F(MetadataServiceTest, SameHashAsTheCachedRowConfirmsItOnceWithoutAWrite) {
    SeedRow("h1", "cached");
    Start();
    const auto info = Info("gds", "h1");
    auto md = Add("gds", 300, &info);
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    // One more frame gives a second event or a stray save the chance to appear before the exact
    // counts are checked.
    Drain();
    EXPECT_EQ(events, (std::vector<std::string>{"gds"}));
    EXPECT_EQ(Lines(eng::LogKind::Info, "refresh metadata from source:gds,local"), 1);
    // The description carried no data, so the bytes can only be those of the row, and the log
    // names the source as local. The blob still reports server as its source, because the server
    // has confirmed the hash.
    EXPECT_EQ(md->DataSource(), "server");
    EXPECT_EQ(Text(md->Data()), "cached");
    EXPECT_FALSE(Has("save metadata to db:"));
    EXPECT_EQ(*Rows()[0].GetInt("ts"), 1) << "the row was not written again";
    EXPECT_EQ(eng::Prefs::GetString(kPrefKey), kVersion);

    // Applying the same description again raises nothing more.
    md->InitWithServerMetadata(info);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(MetadataServiceTest, NewHashWithDataIsSavedAndThePrefSetAfterTheWrite) {
    SeedRow("h1", "cached");
    Start();
    auto md = Add("gds");
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    // Loading a cached row makes the blob ready but raises no update event; only applying a server
    // description does.
    EXPECT_TRUE(events.empty());
    const std::string fresh = "fresh \x01\x00 bytes";
    proto::MetadataInfoAllResp list;
    *list.add_metadatalist() = Info("gds", "h2", &fresh);
    // A marker value makes the moment of the change visible. The list is applied at once and
    // raises its event, but no frame has run yet, so the pref must still hold the marker.
    eng::Prefs::SetString(kPrefKey, "before");
    svc->InitWithServerMetadataList(list);
    EXPECT_EQ(events, (std::vector<std::string>{"gds"}));
    EXPECT_EQ(Lines(eng::LogKind::Info, "refresh metadata from source:gds,server"), 1);
    EXPECT_EQ(eng::Prefs::GetString(kPrefKey), "before") << "set only once the write succeeded";
    ASSERT_TRUE(Settle([&] { return eng::Prefs::GetString(kPrefKey) == kVersion; }));
    auto rows = Rows();
    ASSERT_EQ(rows.RowCount(), 1u);
    EXPECT_EQ(*rows[0].GetText("hash"), "h2");
    EXPECT_EQ(*rows[0].GetBlob("data"), orn::DbBytes(fresh.begin(), fresh.end()));
    EXPECT_GT(*rows[0].GetInt("ts"), 1);
    // The pref is in the file, not only in memory.
    std::ifstream in(eng::Paths::persistentDataPath() + "/prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(kPrefKey), std::string::npos);
    EXPECT_NE(text.str().find(kVersion), std::string::npos);
}

TEST_F(MetadataServiceTest, AFailedSaveLeavesThePrefUnchanged) {
    // The trigger makes SQLite reject each insert into the table, so the save fails while the
    // lookup still works.
    SeedDb("CREATE TRIGGER no_save BEFORE INSERT ON METADATA BEGIN SELECT RAISE(FAIL, 'disk full'); END;");
    Start();
    auto md = Add("gds");
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    const std::string data = "payload";
    md->InitWithServerMetadata(Info("gds", "h9", &data));
    ASSERT_TRUE(Settle([&] { return Has("save metadata to db err:gds"); }));
    EXPECT_EQ(eng::Prefs::GetString(kPrefKey), "");
    EXPECT_EQ(events.size(), 1u) << "the content is in place even though it was not cached";
    EXPECT_EQ(Rows().RowCount(), 0u);
}

// The row and the description share the hash h1, so only the version keeps the row out. The blob
// becomes ready with no content: Ready() says that the lookup is over, not that there is data. A
// refresh then fetches the bytes and, after the save, moves the pref to the current version.
TEST_F(MetadataServiceTest, ARowOfAnotherVersionIsIgnoredAndTheServerDataAwaited) {
    SeedRow("h1", "old", "0.9");
    routes.SetBlob("gds", "h1", "from server");
    Start();
    const auto info = Info("gds", "h1");
    auto md = Add("gds", 300, &info);
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    EXPECT_FALSE(md->Data().has_value());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Has("refresh metadata with empty data:gds,gds"));

    // 99 stands for a callback that has not run yet; the tests below use the same marker.
    int code = 99;
    md->Refresh(false, [&](const std::string&, int c) { code = c; });
    ASSERT_TRUE(Settle([&] { return code != 99; }));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Text(md->Data()), "from server");
    EXPECT_EQ(events.size(), 1u);
    ASSERT_TRUE(Settle([&] { return eng::Prefs::GetString(kPrefKey) == kVersion; }));
}

TEST_F(MetadataServiceTest, ASecondRefreshWhileOneIsOpenSendsNothingAndGetsItsAnswer) {
    routes.SetBlob("gds", "h1", "x");
    Start();
    auto md = Add("gds");
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    std::vector<std::string> calls;
    // This call opens the exchange and marks the blob at once. The second finds the mark, adds its
    // callback and sends nothing, so one request answers both, in the order they were asked.
    md->Refresh(false, [&](const std::string& n, int c) { calls.push_back(n + ":" + std::to_string(c)); });
    EXPECT_TRUE(md->InRefresh());
    md->Refresh(false, [&](const std::string&, int) { calls.push_back("second"); });
    ASSERT_TRUE(Settle([&] { return !md->InRefresh(); }));
    Drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"gds:0", "second"}));
    EXPECT_EQ(server.RequestCount(), 1u);
    // With no content yet the hash query is sent empty.
    const auto req = server.Requests().at(0);
    EXPECT_EQ(req.path, "/metadata/refresh/gds");
    ASSERT_EQ(req.query.count("hash"), 1u);
    EXPECT_EQ(req.query.at("hash"), "");
}

TEST_F(MetadataServiceTest, RefreshFailuresAreLoggedAndLeaveTheContent) {
    routes.SetBlob("gds", "h1", "x");
    Start();
    auto md = Add("gds");
    auto unknown = Add("nope");
    ASSERT_TRUE(Settle([&] { return md->Ready() && unknown->Ready(); }));
    struct Case {
        std::shared_ptr<Metadata> blob;
        int failWith;
        int expected;
    };
    // The first blob fails because the server has no data under that name, the second because the
    // route is told to fail with 1401. The first case therefore expects a log line starting with
    // "refresh metadata failed:nope,20".
    const Case cases[] = {{unknown, 0, 20}, {md, 1401, 1401}};
    for (const auto& c : cases) {
        routes.FailRefresh(c.failWith);
        int code = 99;
        c.blob->Refresh(false, [&](const std::string&, int got) { code = got; });
        ASSERT_TRUE(Settle([&] { return code != 99; }));
        EXPECT_EQ(code, c.expected);
        EXPECT_TRUE(
            Has("refresh metadata failed:" + c.blob->Name() + "," + std::to_string(c.expected) + ",200"));
        EXPECT_FALSE(c.blob->Data().has_value());
        EXPECT_FALSE(c.blob->InRefresh());
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(MetadataServiceTest, TimerTicksRefreshOnlyWithAutoRefreshOn) {
    routes.SetBlob("gds", "h1", "x");
    Start();
    auto md = Add("gds", 5);
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    svc->AutoRefresh = false;
    // With a period of 5 seconds, 5.1 seconds passes the first tick. That tick is only logged, but
    // the timer keeps running, so another 5.0 seconds passes the second one, which does send.
    th.StepFor(5.1);
    EXPECT_TRUE(Has("auto refresh is disabled:gds"));
    Drain();
    EXPECT_EQ(server.RequestCount(), 0u);

    svc->AutoRefresh = true;
    th.StepFor(5.0);
    EXPECT_TRUE(Has("auto refresh metadata:gds"));
    ASSERT_TRUE(Settle([&] { return md->Data().has_value(); }));
    ASSERT_EQ(recorder->requests.size(), 1u);
    // Refers into a vector that grows with the next request, so it must not be used after the
    // blocking refresh below.
    const auto& sent = recorder->requests[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.uri, "/metadata/refresh/gds");
    EXPECT_TRUE(sent.gzip);
    EXPECT_EQ(sent.timeout, 30000);
    EXPECT_TRUE(sent.skipBlock);
    EXPECT_EQ(blocker.blocks, 0);
    EXPECT_NE(server.Requests().at(0).acceptEncoding.find("gzip"), std::string::npos);

    // A blocking refresh does block the screen, and unblocks it after the answer.
    md->Refresh(true, nullptr);
    EXPECT_EQ(blocker.blocks, 1);
    ASSERT_TRUE(Settle([&] { return !md->InRefresh(); }));
    EXPECT_EQ(blocker.unblocks, 1);
}

// One POST carries the names and known hashes of both blobs: gds has no content and sends no hash,
// kvconf sends k1. Success or failure, the answer ends the refresh state of both blobs.
TEST_F(MetadataServiceTest, RefreshAllSendsEveryBlobAndClearsTheOpenMarks) {
    routes.SetBlob("gds", "h1", "gds data");
    routes.SetBlob("kvconf", "k2", "{\"a\":1}");
    routes.SetBlob("stranger", "s1", "?");
    Start();
    const std::string cached = "kv old";
    auto gds = Add("gds");
    auto kv = Add("kvconf");
    ASSERT_TRUE(Settle([&] { return gds->Ready() && kv->Ready(); }));
    kv->InitWithServerMetadata(Info("kvconf", "k1", &cached));
    // Applying the k1 description raised an event for kvconf, which would otherwise be mixed up
    // with those of the refresh.
    events.clear();

    int code = 99;
    svc->RefreshAll(false, [&](int c) { code = c; });
    EXPECT_TRUE(gds->InRefresh());
    EXPECT_TRUE(kv->InRefresh());
    ASSERT_TRUE(Settle([&] { return code != 99; }));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(gds->InRefresh());
    EXPECT_FALSE(kv->InRefresh());
    EXPECT_EQ(server.RequestCount(), 1u);
    const auto req = server.Requests().at(0);
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/metadata/refresh-all");
    proto::MetadataInfoAllReq body;
    ASSERT_TRUE(body.ParseFromString(req.body));
    ASSERT_EQ(body.metadatalist_size(), 2);
    EXPECT_EQ(body.metadatalist(0).name(), "gds");
    EXPECT_FALSE(body.metadatalist(0).has_hash());
    EXPECT_EQ(body.metadatalist(1).name(), "kvconf");
    EXPECT_EQ(body.metadatalist(1).hash(), "k1");
    EXPECT_EQ(Text(gds->Data()), "gds data");
    ASSERT_TRUE(kv->JsonValue().has_value());
    EXPECT_EQ((*kv->JsonValue())["a"], 1);
    EXPECT_EQ(events, (std::vector<std::string>{"gds", "kvconf"}));
    // A name the service does not know is only logged when it comes in a refresh-all answer.
    // InitWithServerMetadataList() instead creates a blob for it, as the next test shows.
    EXPECT_TRUE(Has("unknown metadata with /metadata/refresh-all:stranger"));
    EXPECT_EQ(svc->GetMetadata("stranger"), nullptr);

    routes.FailRefreshAll(7);
    code = 99;
    svc->RefreshAll(false, [&](int c) { code = c; });
    // A blob's own refresh asked meanwhile waits for the whole one.
    int gdsCode = 99;
    // The blob is already marked by RefreshAll(), so this sends nothing and its callback receives
    // the shared code 7. The request count therefore goes from 1 to 2, not 3.
    gds->Refresh(false, [&](const std::string&, int c) { gdsCode = c; });
    ASSERT_TRUE(Settle([&] { return code != 99; }));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(gdsCode, 7);
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_TRUE(Has("refresh metadata all failed:7,200"));
    EXPECT_FALSE(gds->InRefresh());
    EXPECT_FALSE(kv->InRefresh());
}

TEST_F(MetadataServiceTest, ServerListCreatesUnregisteredBlobsAndRefusesIllegalNames) {
    Start();
    const std::string data = "d";
    proto::MetadataInfoAllResp list;
    *list.add_metadatalist() = Info("store", "s1", &data);
    *list.add_metadatalist() = Info("../../etc", "x", &data);
    *list.add_metadatalist() = Info("a/b", "x", &data);
    svc->InitWithServerMetadataList(list);
    auto store = svc->GetMetadata("store");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Period(), 120);
    EXPECT_TRUE(Has("unregistered metadata from server:store"));
    // The blob exists as soon as the list is applied, but its content is awaited over several
    // frames because the cache lookup has to finish too.
    ASSERT_TRUE(Settle([&] { return store->Ready() && store->Data().has_value(); }));
    EXPECT_EQ(Text(store->Data()), "d");
    EXPECT_EQ(svc->Metadatas().size(), 1u);
    EXPECT_TRUE(Has("illegal metadata name:../../etc"));
    EXPECT_TRUE(Has("illegal metadata name:a/b"));
}

// A legal name has 1 to 64 characters, with dots allowed inside but not as the whole of "." or
// "..". The name becomes part of the path /metadata/refresh/ plus name, so a slash, question mark
// or percent sign could change which resource is asked for. The last case passes its length
// explicitly, since the string would otherwise end at the zero byte.
TEST(MetadataNameTest, OnlyPlainShortNamesAreLegal) {
    struct Case {
        std::string name;
        bool legal;
    };
    const Case cases[] = {
        {"gds", true},
        {"store_goods", true},
        {"a.b-c_D9", true},
        {std::string(64, 'n'), true},
        {std::string(65, 'n'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a b", false},
        {"a?hash=1", false},
        {"%2e%2e", false},
        {"\xe5\x90\x8d", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Metadata::IsLegalName(c.name), c.legal) << c.name;
}

TEST_F(MetadataServiceTest, DescriptionsThatCannotBeAppliedChangeNothing) {
    SeedRow("h1", "cached");
    Start();
    auto md = Add("gds");
    ASSERT_TRUE(Settle([&] { return md->Ready(); }));
    ASSERT_EQ(Text(md->Data()), "cached");
    const std::string data = "new";
    struct Case {
        proto::MetadataInfoResp info;
        std::string log;
    };
    // The three cases are a foreign name, an empty hash, and a new hash without data. The last
    // differs from a confirmation only in that h2 does not match the cached h1. The blob is shared
    // by all cases, so each must leave it as it was for the next.
    const Case cases[] = {
        {Info("other", "h2", &data), "mismatch metadata:gds,other"},
        {Info("gds", "", &data), "refresh metadata with empty hash:gds"},
        {Info("gds", "h2"), "refresh metadata with empty data:gds,gds"},
    };
    for (const auto& c : cases) {
        md->InitWithServerMetadata(c.info);
        EXPECT_TRUE(Has(c.log)) << c.log;
        EXPECT_EQ(*md->Hash(), "h1");
        EXPECT_EQ(Text(md->Data()), "cached");
        EXPECT_EQ(md->DataSource(), "local");
    }
    Drain();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Has("save metadata to db:"));
}

TEST_F(MetadataServiceTest, DuplicateAndNullCachedRowsGiveNoCachedContent) {
    struct Case {
        const char* what;
        std::string script;
        std::string log;
    };
    const Case cases[] = {
        {"an old table without the key, two rows",
         "DROP TABLE METADATA; CREATE TABLE METADATA(name TEXT, hash TEXT, ts INTEGER, data BLOB);"
         "INSERT INTO METADATA VALUES('gds','h1',1,x'01'); INSERT INTO METADATA VALUES('gds','h2',2,x'02');",
         "duplicate metadata found:gds"},
        {"a NULL data column", "INSERT INTO METADATA VALUES('gds','h1',1,NULL);",
         "no metadata data in db:gds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass rebuilds the service and database. They are torn down in the same order as in
        // TearDown(), and the worker has to be stopped before SeedDb() replaces its file. Old log
        // lines and events are dropped so that they can't satisfy the next case.
        if (svc) svc->OnDestroy();
        svc.reset();
        if (db) db->Shutdown();
        db.reset();
        th.ClearLines();
        events.clear();
        SeedDb(c.script);
        // Makes the row count as belonging to the current version, so it is turned down for the
        // defect under test and not for its version.
        eng::Prefs::SetString(kPrefKey, kVersion);
        Start();
        const std::string data = "server data";
        const auto info = Info("gds", "h1", &data);
        auto md = Add("gds", 300, &info);
        ASSERT_TRUE(Settle([&] { return md->Ready(); }));
        EXPECT_TRUE(Has(c.log));
        // No cached content: the server's description, with the same hash, fills it.
        EXPECT_EQ(Text(md->Data()), "server data");
        EXPECT_EQ(md->DataSource(), "server");
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST_F(MetadataServiceTest, RefusedBeforeStartAndUnknownNames) {
    // Built by hand because Start() would also start the service. Until OnStart() is called, both
    // requests below are refused with an error line each, which gives the count of 2.
    db = std::make_unique<orn::DB>(dbPath, srcDb);
    db->Start();
    orn::MetadataServiceConfig conf;
    conf.DB = db.get();
    svc = std::make_unique<MetadataService>(conf);
    EXPECT_EQ(svc->AddMetadata(std::make_shared<Metadata>("gds", 300)), nullptr);
    svc->RefreshAll(false, [](int) { ADD_FAILURE() << "refused work never answers"; });
    EXPECT_EQ(Lines(eng::LogKind::Error, "metadata service is not ready"), 2);
    svc->OnStart();
    EXPECT_TRUE(svc->IsDBOK);
    // An unknown name is logged and dropped without running the callback, so a caller can't rely
    // on being answered.
    svc->RefreshMetadata("ghost", false, [](const std::string&, int) { ADD_FAILURE(); });
    EXPECT_TRUE(Has("unknown metadata to refresh:ghost"));
}

} // namespace
