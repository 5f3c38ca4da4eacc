// The ranked tiers and the map schedule against the local test server: the rank data request, the
// "rank_battle" blob and the schedule of the "mapconf" blob through the real metadata service.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/rooms/ScheduleTestSupport.h"
#include "server/rooms/RankBattleRoutes.h"

namespace skarn::test {
namespace {

// Each test scripts the local server's answer, starts a request or blob refresh through the
// controller, the model or a table group, and pumps until the callback has run. Only then does it
// compare the model, the log, the journal and the server's recorded requests. The fixture adds the
// rank routes and the controller to the server and game manager of its base. The model is made on
// demand, so a test can also run without one.
proto::RankBattleConfigRes Ladder(std::int32_t freeLimit, std::int32_t spd) {
    proto::RankBattleConfigRes conf;
    conf.set_chestfreelimit(freeLimit);
    conf.set_chestspd(spd);
    for (std::int32_t points : {0, 100}) {
        auto* t = conf.add_tiers();
        t->set_name("tier" + std::to_string(points));
        t->set_points(points);
    }
    return conf;
}

class RankBattleHttpTest : public ScheduleHttpTest {
protected:
    void SetUp() override {
        // The base comes first: the routes are built on its server and the controller goes into
        // its game manager.
        ScheduleHttpTest::SetUp();
        routes = std::make_unique<RankBattleRoutes>(*server);
        ctl = gm().AddController(std::make_unique<RankBattleController>());
    }
    void TearDown() override {
        // Reverse of SetUp: the routes were built on the base's server, so they go before the
        // base's own teardown.
        routes.reset();
        ScheduleHttpTest::TearDown();
    }
    RankBattleModel& Model() {
        // The game manager owns the model and rank only points at it, so a test that removes the
        // model must also clear rank.
        if (!rank) rank = gm().AddModel(std::make_unique<RankBattleModel>());
        return *rank;
    }
    // Until every request sent has been answered and dispatched.
    bool Settle() {
        // The blocker's count is checked besides the router's, so a screen block that is not taken
        // back fails the wait too.
        return Pump([this] { return router->PendingCount() == 0 && hooks.blocker.blocks == 0; }) &&
               Pump([] { return true; });
    }
    // Counts exact matches among the recorded requests, earlier ones included, so the refresh test
    // compares with a count taken beforehand.
    int Sent(const std::string& path) const {
        const auto all = server->Requests();
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [&](const RecordedRequest& r) { return r.path == path; }));
    }
    // Sends the rank data request; gives the error code and the rank the caller's handler saw.
    std::pair<std::int32_t, std::int32_t> FetchRank() {
        // No test expects 99 or -1 as a stored result, so a handler that did not run, or found no
        // data, shows in the pair.
        std::int32_t code = 99, rankSeen = -1;
        bool done = false;
        // The rank is read inside the handler, which proves that the model was filled before the
        // caller was told. After a failure it shows the kept value: with code 1500 and rank 4 from
        // before, the pair is {1500, 4}.
        ctl->GetUserRankBattleData([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            code = rsp.ErrorCode;
            if (rank && rank->UserData) rankSeen = rank->UserData->Rank;
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        EXPECT_TRUE(Settle());
        return {code, rankSeen};
    }

    std::unique_ptr<RankBattleRoutes> routes;
    RankBattleController* ctl = nullptr;
    RankBattleModel* rank = nullptr;
};

TEST_F(RankBattleHttpTest, RankDataBlocksTheScreenAndIsStoredBeforeTheCallersHandler) {
    Model();
    routes->SetRanking(17);
    EXPECT_EQ(FetchRank(), std::make_pair(0, 17));
    EXPECT_EQ(hooks.blocker.calls, (std::vector<std::string>{"block+icon", "unblock+icon"}));
    ASSERT_EQ(Sent(RankBattleRoutes::USERDATA_PATH), 1);
    const RecordedRequest req = server->Requests().back();
    EXPECT_EQ(req.method, "GET");
    // The address is kept to show that later data updates the same record, so pointers held
    // elsewhere stay valid.
    UserRankBattleData* first = rank->UserData.get();

    routes->SetRanking(4);
    EXPECT_EQ(FetchRank(), std::make_pair(0, 4));
    EXPECT_EQ(rank->UserData.get(), first);

    // A failure reaches the caller and keeps the rank.
    routes->FailWith(1500);
    EXPECT_EQ(FetchRank(), std::make_pair(1500, 4));
    EXPECT_EQ(rank->UserData->Rank, 4);
}

TEST_F(RankBattleHttpTest, RankDataWithoutAModelIsOnlyWarned) {
    routes->SetRanking(3);
    // The request itself succeeds; the rank seen stays -1 here and is left out of the comparison.
    EXPECT_EQ(FetchRank().first, 0);
    EXPECT_EQ(Count("Warning: Fail to save UserLeague data to UserModel, UserModel is null!!!"), 1);
}

TEST_F(RankBattleHttpTest, EachRankBattleBlobRebuildsTheConfigurationAndTheChestSettings) {
    // The chest model has to exist before the first configuration arrives, otherwise its settings
    // are skipped and the first journal line is missing.
    chest();
    Model().InitMetadata();
    const auto all = svc->Metadatas();
    const auto it =
        std::find_if(all.begin(), all.end(), [](const auto& m) { return m->Name() == "rank_battle"; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ((*it)->Period(), 300);

    metadata->SetBlob("rank_battle", "rb-1", Ladder(3, 60).SerializeAsString());
    std::vector<std::string> done;
    const auto cb = [&](const std::string& name, int code) {
        done.push_back(name + ":" + std::to_string(code));
    };
    // Calls recorded earlier would let the check for a non-empty list pass without the refresh
    // having blocked anything.
    hooks.blocker.calls.clear();
    rank->RefreshConfig(cb);
    ASSERT_TRUE(Pump([&] { return done.size() == 1; }));
    EXPECT_EQ(done[0], "rank_battle:0");
    EXPECT_FALSE(hooks.blocker.calls.empty()) << "the refresh blocks the screen";
    EXPECT_EQ(Count("rebuild rank battle config:rb-1"), 1);
    ASSERT_NE(rank->Config, nullptr);
    EXPECT_EQ(rank->Config->tiers_size(), 2);

    metadata->SetBlob("rank_battle", "rb-2", Ladder(5, 90).SerializeAsString());
    rank->RefreshConfig(cb);
    ASSERT_TRUE(Pump([&] { return done.size() == 2; }));
    EXPECT_EQ(Count("rebuild rank battle config:rb-2"), 1);
    std::vector<std::string> chestCalls;
    // Picks the chest entries by prefix, so other journal entries cannot upset the exact
    // comparison.
    for (const auto& j : journal)
        if (j.rfind("SetChestConfig", 0) == 0) chestCalls.push_back(j);
    EXPECT_EQ(chestCalls, (std::vector<std::string>{"SetChestConfig 3 60", "SetChestConfig 5 90"}));
}

TEST_F(RankBattleHttpTest, NoPeriodicRefreshAfterTheModelIsDestroyed) {
    svc->AutoRefresh = true;
    Model().InitMetadata();
    metadata->SetBlob("rank_battle", "rb-1", Ladder(3, 60).SerializeAsString());
    bool done = false;
    rank->RefreshConfig([&](const std::string&, int) { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    ASSERT_TRUE(Settle());
    const std::string path = "/metadata/refresh/rank_battle";
    // This blob acts as the clock: its tick proves that the period has passed, which gives the
    // absence of a rank_battle request its meaning.
    const std::string other = "/metadata/refresh/gds";
    const int before = Sent(path);
    const int otherBefore = Sent(other);
    // Just over the period of 300, so one tick is due for each of the two paths.
    th().StepFor(300.1);
    EXPECT_TRUE(Pump([&] { return Sent(path) == before + 1 && Sent(other) == otherBefore + 1; }))
        << "the periodic refresh runs while the model lives";
    ASSERT_TRUE(Settle());

    gm().RemoveModel("RankBattleModel");
    rank = nullptr;
    const auto left = svc->Metadatas();
    EXPECT_TRUE(
        std::none_of(left.begin(), left.end(), [](const auto& m) { return m->Name() == "rank_battle"; }));
    th().StepFor(300.1);
    // The other blobs' ticks come through; this one's does not.
    EXPECT_TRUE(Pump([&] { return Sent(other) == otherBefore + 2; }));
    // Settling first means that a late rank_battle request would still be counted below.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Sent(path), before + 1);
}

TEST_F(RankBattleHttpTest, TheMapConfBlobRebuildsTheScheduleThroughItsTableGroup) {
    auto* schedule = gm().AddModel(std::make_unique<MapScheduleModel>());
    // Subscribed before the refresh, since the rebuild that fills the schedule comes from it.
    MapConfTable::OnRebuild().Add([schedule](const proto::MapConfResp& resp) { schedule->Rebuild(resp); });
    // Within the week m1 starts at hour 0 and b1 at hour 30.
    proto::MapConfResp resp = Conf({Schedule("gm_a", {{"m1", 0, 24}}), Schedule("gm_b", {{"b1", 30, 2}})});
    auto* maps = resp.add_mapconflist();
    maps->set_name("map_list");
    maps->set_data(MapBlob({{"m1", "gm_a", "Map 1"}, {"b1", "gm_b", "B 1"}}));
    auto* modes = resp.add_mapconflist();
    modes->set_name("game_mode");
    modes->set_data(ModeBlob({{"gm_a", 2, "a.png", "A"}, {"gm_b", 1, "b.png", "B"}}));
    metadata->SetBlob("mapconf", "sched-1", resp.SerializeAsString());
    int changed = 0;
    auto count = [](void* ctx, const orn::Event&) { ++*static_cast<int*>(ctx); };
    schedule->EventMgr().RegisterHandler(orn::GameGeneralEvents::MAP_SCHEDULE_DATA_CHANGED,
                                         orn::EventMgr::EventHandler(&changed, count));
    bool done = false;
    MapConfTable::Refresh(false, [&](const std::string&, int) { done = true; });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(changed, 1);

    // Fixing the week's start makes the hours predictable: at W + 3600 the week is one hour old,
    // so m1 is running, while b1 begins at W + 108000.
    schedule->WeekStartTime = W;
    SetServerNow(W + 3600);
    const auto list = schedule->GetCurMapData();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].MapID, "m1");
    EXPECT_TRUE(list[0].IsActive);
    EXPECT_EQ(list[1].MapID, "b1");
    EXPECT_EQ(list[1].StartTime, W + 30 * 3600);
    ASSERT_NE(list[1].GameModeConfig(), nullptr);
    EXPECT_EQ(list[1].GameModeConfig()->home_icon, "b.png");
}

} // namespace
} // namespace skarn::test
