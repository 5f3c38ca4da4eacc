// The honor chest against the economy world: the offer from the "honor_chest" blob, the trophy check, the
// trade and what its answer applies and shows.
#include <gtest/gtest.h>

#include "game/economy/ChestController.h"
#include "game/economy/HonorChestModel.h"
#include "game/store/HonorChestController.h"
#include "tests/game/store/StoreTestSupport.h"

namespace skarn::test {
namespace {

class HonorChestTest : public StoreServerTest {
protected:
    void SetUp() override {
        StoreServerTest::SetUp();
        honor = gm().AddModel(std::make_unique<HonorChestModel>());
        for (const auto& m : reply.metadatainfo().metadatalist())
            if (m.name() == HonorChestModel::METADATA_NAME)
                svc->AddMetadata(std::make_shared<orn::Metadata>(m.name(), HonorChestModel::PERIOD, &m));
        ASSERT_NE(svc->GetMetadata(HonorChestModel::METADATA_NAME), nullptr);
        honor->Rebuild(*svc->GetMetadata(HonorChestModel::METADATA_NAME));
        gm().AddController(std::make_unique<ChestController>());
        trader = gm().AddController(std::make_unique<HonorChestController>());
    }
    void Trophies(std::int32_t n) {
        inventory->UpdateInventory({R("resource_trophy", n)});
        world->SetHolding("u1", "resource_trophy", n);
    }
    std::int64_t ClientHeld(const std::string& id) {
        const auto r = UserInventoryHelper::GetRedeemerInventory(id);
        return r ? r->Quantity : -1;
    }

    HonorChestModel* honor = nullptr;
    HonorChestController* trader = nullptr;
};

TEST_F(HonorChestTest, TheModelOffersOnlyTheFirstItem) {
    ASSERT_NE(honor->GetHonorChestTradeItem(), nullptr);
    EXPECT_EQ(honor->GetHonorChestTradeItem()->boxid(), EconomyWorld::HONOR_BOX);
    EXPECT_EQ(honor->GetHonorChestTradeItem()->requireamount(), EconomyWorld::HONOR_TROPHIES);
    proto::HonorChestConf two;
    for (const char* box : {"box_a", "box_b"})
        two.add_items()->set_boxid(box);
    proto::MetadataInfoResp info;
    info.set_name("honor_chest");
    info.set_hash("h-two");
    info.set_data(two.SerializeAsString());
    th().ClearLines();
    honor->Rebuild(
        *svc->AddMetadata(std::make_shared<orn::Metadata>("honor_chest", HonorChestModel::PERIOD, &info)));
    EXPECT_EQ(CountLines("rebuild honor_chest config"), 1);
    EXPECT_EQ(honor->GetHonorChestTradeItem()->boxid(), "box_a");
    honor->Rebuild(proto::HonorChestConf{});
    EXPECT_EQ(honor->GetHonorChestTradeItem(), nullptr);
}

TEST_F(HonorChestTest, ATradeNeedsTheOfferAndEnoughTrophies) {
    int handled = 0;
    auto handler = [&](orn::HttpRequest&, orn::HttpResponse&) { ++handled; };

    // One trophy short: the warning, and nothing is sent.
    Trophies(EconomyWorld::HONOR_TROPHIES - 1);
    trader->Trade(handler);
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{Loc("ID_CHEST_CROWN_CHEST_DIALOG_OPEN_WARNING")}));
    EXPECT_TRUE(world->Requests(EconomyWorld::HONOR_TRADE_PATH).empty());

    // Exactly enough: posted with the offer's box, the screen blocked while waiting; the chest show starts
    // for the honor chest with what was obtained; the answer's gold and diamonds apply with it.
    Trophies(EconomyWorld::HONOR_TROPHIES);
    const std::int64_t gold = ClientHeld("resource_gold");
    hooks.blocker.calls.clear();
    trader->Trade(handler);
    trader->Trade(handler); // a second tap while the first is in flight
    ASSERT_TRUE(Pump([&] { return handled == 1; }));
    const auto reqs = world->Requests(EconomyWorld::HONOR_TRADE_PATH);
    ASSERT_EQ(reqs.size(), 1u);
    proto::TradeHonorChestReq body;
    ASSERT_TRUE(body.ParseFromString(reqs[0].body));
    EXPECT_EQ(body.boxid(), EconomyWorld::HONOR_BOX);
    ASSERT_FALSE(hooks.blocker.calls.empty());
    EXPECT_EQ(hooks.blocker.calls.front().rfind("block", 0), 0u);
    ASSERT_EQ(show->calls.size(), 1u);
    EXPECT_EQ(show->calls[0].box, EconomyWorld::HONOR_BOX);
    EXPECT_EQ(show->calls[0].item, "");
    EXPECT_TRUE(show->calls[0].honor);
    EXPECT_FALSE(show->calls[0].backForbidden);
    EXPECT_FALSE(show->calls[0].rewards.empty());
    EXPECT_EQ(ClientHeld("resource_trophy"), 0);
    EXPECT_EQ(ClientHeld("resource_gold"), WorldHeld("resource_gold"));
    EXPECT_GT(ClientHeld("resource_gold"), gold);
    EXPECT_EQ(WorldHeld("resource_trophy"), 0);

    // Without an offer nothing is sent and the handler never runs.
    honor->Rebuild(proto::HonorChestConf{});
    Trophies(EconomyWorld::HONOR_TROPHIES);
    th().ClearLines();
    trader->Trade(handler);
    EXPECT_EQ(CountLines("cannot get honor_chest tradeItem"), 1);
    EXPECT_EQ(world->Requests(EconomyWorld::HONOR_TRADE_PATH).size(), 1u);
    EXPECT_EQ(handled, 1);
}

TEST_F(HonorChestTest, AFailedTradeToastsAndAVanishedOfferAppliesEverythingWithoutAShow) {
    Trophies(EconomyWorld::HONOR_TROPHIES);
    world->FailPath(EconomyWorld::HONOR_TRADE_PATH, EconomyWorld::ERR_NOT_ENOUGH);
    int handled = 0;
    trader->Trade([&](orn::HttpRequest&, orn::HttpResponse&) { ++handled; });
    ASSERT_TRUE(Pump([&] { return handled == 1; }));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_TRUE(show->calls.empty());

    // The offer goes while the trade is on its way: the whole answer is applied, gold included.
    world->FailPath(EconomyWorld::HONOR_TRADE_PATH, 0);
    world->HoldPath(EconomyWorld::HONOR_TRADE_PATH);
    trader->Trade([&](orn::HttpRequest&, orn::HttpResponse&) { ++handled; });
    ASSERT_TRUE(Pump([&] { return world->Requests(EconomyWorld::HONOR_TRADE_PATH).size() == 2; }));
    honor->Rebuild(proto::HonorChestConf{});
    th().ClearLines();
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return handled == 2; }));
    EXPECT_EQ(CountLines("cannot get honor_chest tradeItem"), 1);
    EXPECT_TRUE(show->calls.empty());
    EXPECT_EQ(ClientHeld("resource_gold"), WorldHeld("resource_gold"));
    EXPECT_EQ(ClientHeld("resource_trophy"), 0);
}

} // namespace
} // namespace skarn::test
