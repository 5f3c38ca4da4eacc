// The groups on the real metadata service, fetching their blobs from the local test server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/metadata/MetadataService.h"
#include "protocol/metadata_tables.pb.h"
#include "server/TestServer.h"
#include "server/content/TableBlobWriter.h"
#include "server/metadata/MetadataRoutes.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/tableblob/server/MetadataFixture.h"

namespace skarn::test {
namespace {

// Stands in for the screen so that BlockScreenFilter can run in the chain with nothing to draw;
// the test reads the blocking choice from the requests instead.
struct NoBlocker : orn::IScreenBlocker {
    void BlockScreen(bool) override {}
    void UnBlockScreen(bool) override {}
};

// Counts exchanges and keeps whether each request skipped the screen block.
struct Recorder : orn::HttpFilter {
    // sent minus answered is the number of exchanges still open, which Settle compares with the
    // router's pending count.
    std::atomic<int> sent{0};
    std::atomic<int> answered{0};
    std::vector<std::pair<std::string, bool>> requests; // uri, skipped the block
    void OnRequest(const std::shared_ptr<orn::HttpRequest>& req) override {
        // A request without this user data gives a null conf and is recorded as not skipping the
        // block.
        const auto* conf = req->GetUserDataAs<orn::BlockScreenConfig>(orn::BlockScreenFilter::USER_DATA_KEY);
        requests.emplace_back(req->Uri, conf && conf->SkipBlockScreen);
        ++sent;
        // Passes the request on down the filter chain; without this call it would stop here and no
        // answer would come.
        NextRequest(req);
    }
    void OnResponse(const std::shared_ptr<orn::HttpRequest>& req,
                    const std::shared_ptr<orn::HttpResponse>& rsp) override {
        ++answered;
        NextResponse(req, rsp);
    }
};

class MetadataIntegrationTest : public DataTest {
protected:
    static TestServerConfig ServerConfig() {
        TestServerConfig c;
        c.https = false;
        return c;
    }
    // The order matters: the server must be running before its URL is used for the router, and the
    // router must exist before HttpMgr and the metadata service are given it. The tables are
    // pointed at the service last, once it has started.
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_TRUE(server.Start());
        orn::CoroutineMgr::Init();
        recorder = std::make_shared<Recorder>();
        router = orn::testing::MakeLocalRouter(server.HttpUrl(),
                                               {std::make_shared<orn::BlockScreenFilter>(), recorder});
        orn::NetHooks::SetScreenBlocker(&blocker);
        http = std::make_unique<orn::HttpMgr>();
        http->SetRouter(router);
        http->Start();
        // Ties HTTP work to the frame, so each th.Step also updates http. The hook captures this
        // and must be removed before the fixture goes away.
        hook = th.host().AddPhaseHook(eng::Phase::Update, [this] { http->Update(); });
        svc = std::make_unique<orn::MetadataService>(
            orn::testing::LocalMetadataConfig("com.test.data", router));
        svc->OnStart();
        SetGroupMetadataService(svc.get());
    }
    // Undoes SetUp from the users down: the tables let go of the service before it is destroyed,
    // and the frame hook goes before http shuts down. NetHooks was given the address of blocker, a
    // member of this fixture, so it is reset here too.
    void TearDown() override {
        SetGroupMetadataService(nullptr);
        th.host().RemovePhaseHook(hook);
        svc->OnDestroy();
        svc.reset();
        http->Shutdown();
        orn::CoroutineMgr::DeInit();
        orn::NetHooks::Reset();
        server.Stop();
        DataTest::TearDown();
    }
    // Lets the server answer, then runs frames until done holds.
    bool Settle(const std::function<bool()>& done, int maxFrames = 50) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            // A fresh limit for each frame, so an answer that never comes makes the test fail in
            // the end instead of hanging it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Waits while more exchanges are open than the router has pending. With 4 sent, 1
            // answered and 2 pending, 3 is more than 2 and the loop spins; once 3 are pending, the
            // frame runs. This keeps the frame limit from being used up while the server is still
            // working.
            while (recorder->sent.load() - recorder->answered.load() >
                       static_cast<int>(router->PendingCount()) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            th.Step();
        }
        // The last frame may be the one that finishes the work, so the condition is asked once
        // more after the loop.
        return done();
    }

    // routes is built from server, so server must stay declared first: members are constructed in
    // this order and destroyed in reverse.
    TestServer server{ServerConfig()};
    MetadataRoutes routes{server};
    NoBlocker blocker;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    std::shared_ptr<Recorder> recorder;
    std::unique_ptr<orn::HttpMgr> http;
    std::unique_ptr<orn::MetadataService> svc;
    eng::PhaseHookId hook{};
};

TEST_F(MetadataIntegrationTest, FetchedGroupsRebuildTheirTablesAndRaiseOnRebuild) {
    // The blobs must be in place on the server before the Refresh calls below ask for them.
    FillTableMetadata(routes);
    int gdsEvents = 0;
    std::size_t tanksSeen = 0;
    // Reading the tank table inside the event shows that the tables are rebuilt before listeners
    // run; were the event raised first, tanksSeen would not be 2.
    GdsTable::OnRebuild().Add([&](const proto::GdsResp& resp) {
        ++gdsEvents;
        tanksSeen = tank::dic().size();
        EXPECT_EQ(resp.gdslist_size(), 18);
    });
    int kvEvents = 0;
    KVConfTable::OnRebuild().Add([&](const KVConfTable&) { ++kvEvents; });
    // The log-in order: kvconf, redeemer, gds (its listener first), mapconf with the cue caches last.
    KVConfTable::Init(300);
    RedeemerTable::Init(300);
    GdsTable::Init(300);
    std::vector<std::string> mapEvents;
    // Two listeners on one event, expected to run in the order they were added. The second
    // refreshes the caches that the GDSHelper lookups below read.
    MapConfTable::OnRebuild().Add([&](const proto::MapConfResp&) { mapEvents.push_back("model"); });
    MapConfTable::OnRebuild().Add([&](const proto::MapConfResp&) {
        GDSHelper::RefreshMapConfAFXParam();
        mapEvents.push_back("cues");
    });
    MapConfTable::Init(300);

    std::vector<std::string> done;
    const auto cb = [&](const std::string& name, int code) {
        done.push_back(name + ":" + std::to_string(code));
    };
    // Only kvconf passes true, and it is the one request that must not skip the screen block. The
    // callback adds an entry whatever the code, so reaching 4 means all refreshes ended; the
    // checks on the tables show that they brought data.
    GdsTable::Refresh(false, cb);
    KVConfTable::Refresh(true, cb);
    MapConfTable::Refresh(false, cb);
    RedeemerTable::Refresh(false, cb);
    ASSERT_TRUE(Settle([&] { return done.size() == 4; }));

    EXPECT_EQ(gdsEvents, 1);
    EXPECT_EQ(tanksSeen, 2u);
    EXPECT_NE(tank::GetById("tank_1"), nullptr);
    EXPECT_EQ(skill_level_up::dic().size(), 2u);
    EXPECT_EQ(map_element::dic().size(), 2u);
    EXPECT_EQ(redeemers::dic().size(), 2u);
    EXPECT_EQ(kvEvents, 1);
    EXPECT_NE(KVConfTable::Conf()->map_conf.cell_size, 0.0f);
    // The log line carries the blob's hash, so this also ties the single rebuild to the content
    // served.
    EXPECT_EQ(Count("rebuild gds:h1-gds"), 1);
    EXPECT_EQ(mapEvents, (std::vector<std::string>{"model", "cues"}));
    EXPECT_EQ(GDSHelper::GetMapAFXControlParam("map_list_1").name, "bgm_1");
    const auto base =
        std::dynamic_pointer_cast<const BaseAFX>(GDSHelper::GetMapElementAFXParam("map_element_0"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->afx_shock.name, "shock_0");
    // The casts check the concrete type behind the shared base pointer: a lookup that returned
    // plain BaseAFX for this element would give null here.
    EXPECT_NE(std::dynamic_pointer_cast<const DestructibleBarrierAFX>(
                  GDSHelper::GetMapElementAFXParam("map_element_1")),
              nullptr);
    EXPECT_EQ(CountContaining("table err"), 0);

    // Kept as a local so that the iterator and the gdsReq reference stay valid to the end of the
    // test.
    const auto requests = server.Requests();
    const auto it = std::find_if(requests.begin(), requests.end(),
                                 [](const RecordedRequest& r) { return r.path == "/metadata/refresh/gds"; });
    ASSERT_NE(it, requests.end());
    const RecordedRequest& gdsReq = *it;
    EXPECT_EQ(gdsReq.method, "GET");
    // Asserted before the lookup, because at() throws on a missing key.
    ASSERT_EQ(gdsReq.query.count("hash"), 1u);
    EXPECT_EQ(gdsReq.query.at("hash"), "");
    ASSERT_EQ(recorder->requests.size(), 4u);
    for (const auto& [uri, skipped] : recorder->requests) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(skipped, uri.find("kvconf") == std::string::npos)
            << "only the kvconf refresh blocks the screen";
    }
}

} // namespace
} // namespace skarn::test
