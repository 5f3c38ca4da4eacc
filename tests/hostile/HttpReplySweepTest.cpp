// The hostile-message sweep over the HTTP replies the client parses: the user log-in (log-in and user
// models, the maintenance dialog's end time), the match result (battle network controller and model), the
// match status (battle and room models), each from the reply fuzz target's seeds, and the ranked tiers and
// the player's rank (rank model, tier progress), the friend lists (friend model, its sorts), a chest open
// (chest controller, user and inventory controllers) and the start-up answer's server clock (log-in delegate,
// server time). Each one-field mutant is handled as its handler handles it, then the normal log-in must still
// set the user's name, a normal match status must still store its room, normal tiers must still be found, a
// normal friend list must still be kept, a normal chest open must still spend and update the inventory and
// a normal start-up answer must still set the server clock.
#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/config/LoginModel.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RankBattleModel.h"
#include "game/rooms/RankBattleModelHelper.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/startup/login/CoreLoginDelegate.h"
#include "game/startup/login/LoginDialogs.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"
#include "protocol/stage_setup.pb.h"
#include "tests/support/hostile/MessageMutator.h"
#include "tests/support/hostile/QuietApp.h"

namespace skarn::test {
namespace {

// A reply seed: the selector byte and the error-code prefix come before the body.
template <typename T> T Seed(const std::string& name) {
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/fuzz/http_reply_fuzz/corpus/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    T m;
    if (bytes.size() > 5) m.ParseFromString(bytes.substr(5));
    return m;
}

// Three tiers from 0, 100 and 300 points.
proto::RankBattleConfigRes Ladder() {
    proto::RankBattleConfigRes conf;
    conf.set_chestfreelimit(3);
    conf.set_chestspd(60);
    conf.set_description("Climb");
    for (const auto& [name, points] : {std::pair{"Bronze", 0}, {"Silver", 100}, {"Gold", 300}}) {
        auto* t = conf.add_tiers();
        t->set_name(name);
        t->set_img(std::string(name) + ".png");
        t->set_points(points);
        t->set_picframe(std::string(name) + "_frame");
    }
    return conf;
}

// Two friends, one in battle and one offline, as "/friend/list" and the request list answer.
proto::FriendListRes Friends() {
    proto::FriendListRes res;
    for (const auto& [uid, status, level] : {std::tuple{"u1", "inbattle", 7}, {"u2", "offline", 30}}) {
        auto* f = res.add_list();
        f->set_uid(uid);
        f->set_name(std::string("name_") + uid);
        f->set_level(level);
        f->set_status(status);
        f->set_like(3);
        f->set_time(1700000000);
        f->set_rbpoints(120);
    }
    return res;
}

// A paid open: six diamonds spent, ten gold obtained, the holdings after it.
proto::OpenChestRes ChestOpen() {
    proto::OpenChestRes res;
    res.set_chestid("c1");
    res.set_boxid("chest_wood");
    res.set_watchadcount(1);
    auto* t = res.mutable_base()->add_trades();
    t->set_source("open_box");
    const auto put = [](proto::Redeemer* r, const char* id, std::int32_t n) {
        r->set_id(id);
        r->set_type("resource");
        r->set_quantity(n);
    };
    put(t->add_redeemresult(), "resource_gold", 10);
    put(t->add_spendresult(), "resource_diamond", 6);
    put(t->add_afterchange(), "resource_gold", 110);
    put(t->add_afterchange(), "tank_1_blueprint", 4);
    auto* up = res.mutable_base()->add_levelups();
    up->set_level(3);
    put(up->add_rewards(), "resource_gold", 50);
    return res;
}

// Keeps what the chest answer gives the inventory.
class RecordingInventory : public InventoryController {
public:
    void AddRedeemerManually(const RedeemerDataList& deltas) override {
        for (const auto& d : deltas)
            manual.emplace_back(d->ID, d->Quantity);
        InventoryController::AddRedeemerManually(deltas);
    }
    void UpdateInventory(const RedeemerDataList& balances) override {
        for (const auto& b : balances)
            updated.emplace_back(b->ID, b->Quantity);
        InventoryController::UpdateInventory(balances);
    }
    std::vector<std::pair<std::string, std::int32_t>> manual;
    std::vector<std::pair<std::string, std::int32_t>> updated;
};

constexpr std::int64_t DEVICE_NOW = 1700000000;

// The "/auth/init" answer with the server clock an hour ahead of the device.
proto::AuthInitResult AuthInit() {
    proto::AuthInitResult res;
    res.set_otaurl("https://ota.example/");
    res.set_version("1.2.3");
    auto* t = res.mutable_time();
    t->set_servertime(DEVICE_NOW + 3600);
    t->set_clienttime(DEVICE_NOW);
    t->set_servertimeoffset(0);
    t->set_beginningofweek(DEVICE_NOW - 86400);
    return res;
}

class HttpReplySweepTest : public QuietAppTest {
protected:
    HttpReplySweepTest() {
        auto& gm = orn::App::GameMgr();
        login = gm.AddModel(std::make_unique<LoginModel>());
        user = gm.AddModel(std::make_unique<UserModel>());
        battle = gm.AddModel(std::make_unique<BattleModel>());
        tables = gm.AddModel(std::make_unique<CounterpartTableModel>());
        net = gm.AddController(std::make_unique<BattleNetworkController>());
        rank = gm.AddModel(std::make_unique<RankBattleModel>());
        friends = gm.AddModel(std::make_unique<FriendModel>());
        friends->OnStart();
        gm.AddModel(std::make_unique<ChestModel>());
        gm.AddModel(std::make_unique<UserInventoryModel>());
        gm.AddController(std::make_unique<UserController>());
        inventory = gm.AddController(std::make_unique<RecordingInventory>());
        chest = gm.AddController(std::make_unique<ChestController>());
        auto st = std::make_unique<orn::ServerTimeService>();
        st->DeviceClock = [] { return DEVICE_NOW; };
        clock = gm.AddService(std::move(st));
    }

public:
    void LogIn(const google::protobuf::Message& m) {
        const auto& reply = static_cast<const proto::AuthUserLoginResult&>(m);
        login->SetLoginData(reply);
        user->SetData(reply);
        if (reply.maintenance()) maintenance.SetMessage(reply.maintenancemsg(), reply.maintenanceendat());
    }
    void MatchResult(const google::protobuf::Message& m) {
        net->HandleMatchResult(static_cast<const proto::MatchRtAndRdResult&>(m));
        (void)battle->GetCampIndexCount(1);
        (void)battle->GetCampIndexCount(2);
    }
    // What the room controller does with "/match/status".
    void MatchStatus(const google::protobuf::Message& m) {
        const auto& status = static_cast<const proto::MatchStatus&>(m);
        if (status.has_match()) battle->UpdateMatchInfo(status.match());
        if (status.has_group() && !status.group().gid().empty())
            tables->UpdateTableByMatchGroupInfo(status.group());
        if (status.has_room() && !status.room().rid().empty()) tables->UpdateTableByRoomInfo(status.room());
        (void)tables->GetLocalMember();
    }
    // The ranked tiers (a metadata reply) and the player's rank, read as the home and result screens read
    // them.
    void RankConfig(const google::protobuf::Message& m) {
        rank->SetRankBattleConfig(static_cast<const proto::RankBattleConfigRes&>(m));
        ReadRanks();
    }
    void RankData(const google::protobuf::Message& m) {
        rank->SetRankBattleData(static_cast<const proto::UserRankBattle&>(m));
        ReadRanks();
    }
    void ReadRanks() {
        for (const std::int32_t points : {0, 150, -1, INT32_MIN, INT32_MAX}) {
            std::int32_t gained = 0;
            std::int32_t span = 0;
            RankBattleModelHelper::GetTierProgressByPoint(points, gained, span);
        }
        (void)rank->GetMyTierImg();
        (void)rank->GetMyTierPicFrame();
    }

    // The four friend lists take the same reply; the list and the requests are then sorted every way.
    void FriendList(const google::protobuf::Message& m) {
        const auto& res = static_cast<const proto::FriendListRes&>(m);
        friends->UpdateFriendList(res);
        friends->UpdateFriendReqList(res);
        friends->UpdateBlackList(res);
        friends->UpdateNearbyPlayerList(res);
        for (const auto option : {FriendModel::FriendRequestsSortOption::eRequestedTime,
                                  FriendModel::FriendRequestsSortOption::eLevel,
                                  FriendModel::FriendRequestsSortOption::ePopularity,
                                  FriendModel::FriendRequestsSortOption::eIsOnline})
            friends->SetFriendReqSortOption(option);
        friends->SortFriendList();
    }

    // What "/chest/open" answers reach, as the transport hands them over.
    void OpenChest(const google::protobuf::Message& m) {
        orn::HttpResponse rsp;
        const std::string bytes = m.SerializeAsString();
        rsp.Data = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        chest->HandleOpenChestResult(rsp);
    }

    // The delegate sets the server clock from the answer; the home and shop screens then read it.
    void AuthInitReply(const google::protobuf::Message& m) {
        delegate.OnAuthInit(static_cast<const proto::AuthInitResult&>(m));
        (void)clock->CurrentTimestamp();
        (void)clock->BeginningOfWeek();
        (void)clock->GetOffsetDaysOfWeek();
        (void)clock->GetDayOfWeek();
        (void)clock->GetEndOfDay();
    }

    void Clear() {
        tables->InitMetadata(); // empties the tables (no metadata service here)
        battle->ClearAllianceAndEnemy();
    }

    ::testing::AssertionResult StillHandles() {
        auto reply = Seed<proto::AuthUserLoginResult>("login");
        reply.mutable_userprofile()->set_name("probe-user");
        LogIn(reply);
        if (user->UserName != "probe-user") return ::testing::AssertionFailure() << "a log-in is lost";
        proto::MatchStatus status;
        status.mutable_room()->set_rid("probe");
        status.mutable_room()->set_leader("probe-user");
        MatchStatus(status);
        if (tables->GetTableInfo("probe") == nullptr)
            return ::testing::AssertionFailure() << "a match status is lost";
        RankConfig(Ladder());
        const auto tier = RankBattleModelHelper::GetTierDataByPoint(150);
        if (!tier || tier->name() != "Silver") return ::testing::AssertionFailure() << "the tiers are lost";
        FriendList(Friends());
        if (friends->MyFriendInfoList.size() != 2 || friends->MyFriendReqInfoList.size() != 2)
            return ::testing::AssertionFailure() << "a friend list is lost";
        inventory->manual.clear();
        inventory->updated.clear();
        OpenChest(ChestOpen());
        using Counts = std::vector<std::pair<std::string, std::int32_t>>;
        // The whole answer applies: the balances after it, gold included; nothing is added by hand.
        if (!inventory->manual.empty() ||
            inventory->updated != Counts{{"resource_gold", 110}, {"tank_1_blueprint", 4}})
            return ::testing::AssertionFailure() << "a chest open is lost";
        AuthInitReply(AuthInit());
        if (clock->CurrentTimestamp() != DEVICE_NOW + 3600)
            return ::testing::AssertionFailure() << "the server clock is lost: " << clock->CurrentTimestamp();
        return ::testing::AssertionSuccess();
    }

    LoginModel* login = nullptr;
    UserModel* user = nullptr;
    BattleModel* battle = nullptr;
    CounterpartTableModel* tables = nullptr;
    BattleNetworkController* net = nullptr;
    RankBattleModel* rank = nullptr;
    FriendModel* friends = nullptr;
    RecordingInventory* inventory = nullptr;
    ChestController* chest = nullptr;
    orn::ServerTimeService* clock = nullptr;
    CoreLoginDelegate delegate;
    LoginMaintenanceFrameLogic maintenance;
};

TEST_F(HttpReplySweepTest, MutantsLeaveTheRepliesHandled) {
    using Handler = void (HttpReplySweepTest::*)(const google::protobuf::Message&);
    struct Reply {
        const char* name;
        std::unique_ptr<google::protobuf::Message> sample;
        Handler handle;
    };
    std::vector<Reply> replies;
    const auto add = [&](const char* name, auto sample, Handler h) {
        replies.push_back({name, std::make_unique<decltype(sample)>(std::move(sample)), h});
    };
    add("login", Seed<proto::AuthUserLoginResult>("login"), &HttpReplySweepTest::LogIn);
    add("login_maintenance", Seed<proto::AuthUserLoginResult>("login_maintenance"),
        &HttpReplySweepTest::LogIn);
    add("match_result", Seed<proto::MatchRtAndRdResult>("match_result"), &HttpReplySweepTest::MatchResult);
    add("match_status_match", Seed<proto::MatchStatus>("match_status_match"),
        &HttpReplySweepTest::MatchStatus);
    add("match_status_group", Seed<proto::MatchStatus>("match_status_group"),
        &HttpReplySweepTest::MatchStatus);
    add("match_status_room", Seed<proto::MatchStatus>("match_status_room"), &HttpReplySweepTest::MatchStatus);
    add("rank_config", Ladder(), &HttpReplySweepTest::RankConfig);
    proto::UserRankBattle data;
    data.set_ranking(12);
    add("rank_data", data, &HttpReplySweepTest::RankData);
    add("friend_list", Friends(), &HttpReplySweepTest::FriendList);
    add("chest_open", ChestOpen(), &HttpReplySweepTest::OpenChest);
    add("auth_init", AuthInit(), &HttpReplySweepTest::AuthInitReply);
    int ran = 0;
    int visited = 0;
    for (const Reply& r : replies) {
        ASSERT_GT(r.sample->ByteSizeLong(), 0u) << "no sample for " << r.name;
        const auto stats = ForEachMutant(
            *r.sample,
            [&](const Mutant& m) {
                SCOPED_TRACE(std::string(r.name) + " " + m.field + " = " + m.value);
                (this->*r.handle)(m.msg);
                (this->*r.handle)(*r.sample);
                EXPECT_TRUE(StillHandles());
                Clear();
            },
            HostileShare());
        ran += stats.kept;
        visited += stats.visited;
    }
    std::printf("reply sweep: %d of %d (reply, field, value) mutants\n", ran, visited);
}

} // namespace
} // namespace skarn::test
