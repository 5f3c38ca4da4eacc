// "/redeemer/sync" against the test server's economy world: what is asked, the order of the handlers, range
// checks on the answer, refusals and a payload without the list.
#include "game/economy/InventoryController.h"
#include <map>

#include "protocol/item_store.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "tests/game/economy/EconomyServerSupport.h"

namespace skarn::test {
namespace {

class InventorySyncTest : public EconomyServerTest {
protected:
    void SetUp() override {
        EconomyServerTest::SetUp();
        model = gm().AddModel(std::make_unique<UserInventoryModel>());
        ctl = gm().AddController(std::make_unique<InventoryController>());
        ASSERT_NE(ctl, nullptr);
    }
    // Runs the gold-and-diamond sync; the caller's handler records what the model held when it ran.
    void SyncAndWait() {
        done = false;
        ctl->UpdateInventoryWithServer({"resource_gold", "resource_diamond"},
                                       [this](orn::HttpRequest&, orn::HttpResponse&) {
                                           goldSeen = model->HeldQuantity("resource", "resource_gold");
                                           done = true;
                                       });
        ASSERT_TRUE(Pump([&] { return done; }));
    }

    UserInventoryModel* model = nullptr;
    InventoryController* ctl = nullptr;
    bool done = false;
    std::optional<std::int64_t> goldSeen;
};

TEST_F(InventorySyncTest, AsksTheIdsInOrderWithoutBlockingAndFilesTheAnswer) {
    SyncAndWait();
    const auto sent = world->Requests(EconomyWorld::SYNC_PATH);
    ASSERT_EQ(sent.size(), 1u);
    proto::SyncRedeemerListReq req;
    ASSERT_TRUE(req.ParseFromString(sent[0].body));
    EXPECT_EQ(std::vector<std::string>(req.redeemers().begin(), req.redeemers().end()),
              (std::vector<std::string>{"resource_gold", "resource_diamond"}));
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_TRUE(hooks.blocker.calls.empty());
    EXPECT_EQ(goldSeen, 5000) << "the controller's handler runs first";
    EXPECT_EQ(model->HeldQuantity("resource", "resource_diamond"), 300);
    EXPECT_EQ(CountLines("Broadcast redeemer list changed. type = resource"), 1);
}

TEST_F(InventorySyncTest, AnEmptyIdListAsksNothing) {
    bool answered = false;
    ctl->UpdateInventoryWithServer({}, [&](orn::HttpRequest&, orn::HttpResponse&) { answered = true; });
    // The next sync is answered after anything sent before it.
    SyncAndWait();
    EXPECT_EQ(world->Requests(EconomyWorld::SYNC_PATH).size(), 1u);
    EXPECT_FALSE(answered);
    EXPECT_EQ(CountLines("redeemerInfoList is null."), 0);
}

TEST_F(InventorySyncTest, OutOfRangeQuantitiesSaturate) {
    world->OverrideQuantity("resource_gold", 4294967396LL);
    SyncAndWait();
    EXPECT_EQ(goldSeen, 2147483647);
    EXPECT_EQ(CountLines("redeemer quantity out of range: resource_gold 4294967396"), 1);
    world->OverrideQuantity("resource_gold", -4294967396LL);
    SyncAndWait();
    EXPECT_EQ(goldSeen, -2147483647LL - 1);
}

TEST_F(InventorySyncTest, ARefusalShowsTheErrorToastAndChangesNothing) {
    ctl->UpdateInventory({R("resource_gold", 10)});
    world->FailPath(EconomyWorld::SYNC_PATH, 30);
    SyncAndWait();
    EXPECT_EQ(goldSeen, 10);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    // An id the user does not hold is refused by the world.
    world->FailPath(EconomyWorld::SYNC_PATH, 0);
    done = false;
    ctl->UpdateInventoryWithServer({"tank_t2"}, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
        EXPECT_EQ(rsp.ErrorCode, EconomyWorld::ERR_UNKNOWN_REDEEMER);
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(model->HeldQuantity("tank", "tank_t2"), std::nullopt);
}

TEST_F(InventorySyncTest, APayloadWithoutTheListIsAnError) {
    server->Route("POST", EconomyWorld::SYNC_PATH, Reply::Code(0));
    SyncAndWait();
    EXPECT_EQ(CountLines("redeemerInfoList is null."), 1);
    EXPECT_EQ(goldSeen, std::nullopt);
    // No ids: nothing is sent.
    const std::size_t before = server->RequestCount();
    ctl->UpdateInventoryWithServer({});
    EXPECT_EQ(server->RequestCount(), before);
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// The world's log-in reply: the kit's rows join the generic "redeemer" blob, the price blobs replace the
// empty ones, and the inventory block holds the default holdings.
TEST_F(EconomyServerTest, TheWorldsLogInReplyCarriesTheKitAndTheHoldings) {
    proto::AuthUserLoginResult reply;
    for (const char* name : {"redeemer", "resource", "iap"}) {
        auto* m = reply.mutable_metadatainfo()->add_metadatalist();
        m->set_name(name);
        m->set_data(std::string(name) == "redeemer" ? RedeemerPayload() : std::string());
    }
    reply = world->Install(*metadata, reply);
    std::map<std::string, std::string> data;
    for (const auto& m : reply.metadatainfo().metadatalist())
        data[m.name()] = m.data();
    EXPECT_EQ(data["resource"], EconomyWorld::ResourceBlob());
    EXPECT_EQ(data["iap"], EconomyWorld::IapBlob());
    proto::RedeemerResp r;
    ASSERT_TRUE(r.ParseFromString(data["redeemer"]));
    ASSERT_EQ(r.redeemerlist_size(), 1);
    const std::size_t generic = [] {
        proto::RedeemerResp g;
        g.ParseFromString(RedeemerPayload());
        EXPECT_EQ(redeemers::Reset(std::string_view(g.redeemerlist(0).data())), 0);
        return redeemers::dic().size();
    }();
    ASSERT_EQ(redeemers::Reset(std::string_view(r.redeemerlist(0).data())), 0);
    // The world's rows: its resources and boxes, every listed car's blueprints and the car itself, and the
    // honour chest.
    EXPECT_EQ(redeemers::dic().size(), generic + 15);
    for (const auto& [id, type] :
         {std::pair{"resource_trophy", "resource"}, std::pair{"tank_1_blueprint", "tank_blueprint"},
          std::pair{"box_epic", "box"}, std::pair{"box_honor", "box"}}) {
        ASSERT_NE(redeemers::GetById(id), nullptr) << id;
        EXPECT_EQ(redeemers::GetById(id)->type, type);
    }
    std::map<std::string, std::int32_t> held;
    for (const auto& e : reply.redeemer().redeemers())
        held[e.id()] = e.quantity();
    EXPECT_EQ(held, (std::map<std::string, std::int32_t>{{"resource_gold", 5000},
                                                         {"resource_diamond", 300},
                                                         {"resource_xp", 120},
                                                         {"resource_rb_point", 0},
                                                         {"resource_trophy", 40},
                                                         {"tank_1_blueprint", 30}}));
}

} // namespace
} // namespace skarn::test
