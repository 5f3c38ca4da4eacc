// The chest popup's actions against the economy world: the world prices and decides every open, its
// answers reach the chest show (recorded) or the toast, and the popup's cost agrees with the world's price.
#include <gtest/gtest.h>

#include <memory>

#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/store/ui/OpenChestPopupLogic.h"
#include "tests/game/store/StoreTestSupport.h"

namespace skarn::test {
namespace {

class ChestPopupWorldTest : public StoreServerTest {
protected:
    void SetUp() override {
        StoreServerTest::SetUp();
        chests = gm().AddModel(std::make_unique<ChestModel>());
        gm().AddModel(std::make_unique<RankBattleModel>());
        gm().AddController(std::make_unique<RankBattleController>());
        gm().GetController<RankBattleController>()->GetRankBattleConfig({});
        chestController = gm().AddController(std::make_unique<ChestController>());
        ASSERT_TRUE(Pump([&] { return chests->SecPerHC() == EconomyWorld::CHEST_SPD; }));
        bool loaded = false;
        chestController->GetChestList([&](orn::HttpRequest&, orn::HttpResponse&) { loaded = true; });
        ASSERT_TRUE(Pump([&] { return loaded; }));
        ASSERT_EQ(chests->ChestList().size(), 4u);
        journal.clear();
    }
    // A popup logic for slot `index` (no frame: its actions and answers only).
    std::shared_ptr<OpenChestPopupLogic> PopupFor(int index) {
        auto logic = std::make_shared<OpenChestPopupLogic>();
        OpenChestPopupLogic::Config c;
        c.ChestIndex = index;
        logic->SetChestData(c, [this](const ChestData& d) { closedWith.push_back(d.ChestId); });
        return logic;
    }
    void Settle(const OpenChestPopupLogic& logic) {
        EXPECT_TRUE(Pump([&] { return !logic.RequestInFlight(); }));
    }

    ChestModel* chests = nullptr;
    ChestController* chestController = nullptr;
    std::vector<std::string> closedWith;
};

TEST_F(ChestPopupWorldTest, PaidAndAdvertisementOpensReachTheShowAtTheWorldsPrice) {
    // Slot 1 (box_gold, locked for an hour): paid at the popup's price, which the world agrees with.
    auto paid = PopupFor(1);
    const std::int32_t price = paid->CalculatePrice();
    EXPECT_GT(price, 0);
    paid->OnInstantOpenChestClicked();
    EXPECT_TRUE(paid->RequestInFlight());
    paid->OnInstantOpenChestClicked(); // a second tap during the request
    Settle(*paid);
    ASSERT_EQ(world->Requests(EconomyWorld::CHEST_OPEN_PATH).size(), 1u);
    EXPECT_EQ(world->CostMismatches(), 0);
    ASSERT_EQ(show->calls.size(), 1u);
    EXPECT_EQ(show->calls[0].box, "box_gold");
    EXPECT_FALSE(show->calls[0].rewards.empty());
    EXPECT_EQ(show->calls[0].item, "");
    EXPECT_FALSE(show->calls[0].honor);
    EXPECT_FALSE(show->calls[0].backForbidden);
    EXPECT_EQ(closedWith, (std::vector<std::string>{""})) << "the opened slot is empty by then";

    // Slot 0 by advertisement: one more chance used.
    const std::int32_t used = chests->WatchAdCount();
    auto ad = PopupFor(0);
    ad->OnWatchADClicked();
    Settle(*ad);
    EXPECT_EQ(chests->WatchAdCount(), used + 1);
    ASSERT_EQ(show->calls.size(), 2u);
    EXPECT_EQ(show->calls[1].box, "box_silver");
}

TEST_F(ChestPopupWorldTest, EveryOpenLeavesTheClientHoldingTheServersGoldAndDiamonds) {
    auto held = [](const char* id) {
        const auto r = UserInventoryHelper::GetRedeemerInventory(id);
        return r ? std::int64_t{r->Quantity} : -1;
    };
    world->SetHolding("u1", "resource_gold", held("resource_gold"));
    world->SetHolding("u1", "resource_diamond", held("resource_diamond"));
    const std::int64_t goldBefore = held("resource_gold");
    struct Case {
        const char* name;
        int slot;
        void (OpenChestPopupLogic::*open)();
    };
    const Case cases[] = {{"paid", 1, &OpenChestPopupLogic::OnInstantOpenChestClicked},
                          {"advertisement", 0, &OpenChestPopupLogic::OnWatchADClicked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto popup = PopupFor(c.slot);
        ((*popup).*c.open)();
        Settle(*popup);
        // The answer itself holds the chest's currency; its show only animates it.
        EXPECT_EQ(held("resource_gold"), WorldHeld("resource_gold"));
        EXPECT_EQ(held("resource_diamond"), WorldHeld("resource_diamond"));
    }
    EXPECT_GT(held("resource_gold"), goldBefore) << "the chests drop gold";
    ASSERT_EQ(show->calls.size(), 2u);
}

TEST_F(ChestPopupWorldTest, TheWorldsRefusalsReachTheToastAndThePopupStays) {
    // Too few diamonds: the paid open is sent as priced; the world refuses it.
    world->SetHolding("u1", "resource_diamond", 0);
    auto paid = PopupFor(1);
    paid->OnInstantOpenChestClicked();
    Settle(*paid);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    // A claim before the unlock time is up: refused too.
    auto claim = PopupFor(0);
    claim->OnClaimClicked();
    Settle(*claim);
    EXPECT_EQ(hooks.toast.shown.size(), 2u);
    EXPECT_TRUE(show->calls.empty());
    EXPECT_TRUE(closedWith.empty());
    EXPECT_TRUE(paid->HasCloseCallback());
    ASSERT_NE(paid->CurChest(), nullptr);
    EXPECT_EQ(paid->CurChest()->ChestId, "chest_2");
}

} // namespace
} // namespace skarn::test
