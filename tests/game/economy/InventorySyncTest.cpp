// "/redeemer/sync" against the test server's economy world: what is asked, the order of the handlers, range
// checks on the answer, refusals and a payload without the list.
#include "game/economy/InventoryController.h"
#include "protocol/item_store.pb.h"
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
