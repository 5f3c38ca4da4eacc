// The currency checks every purchase runs first, the buy-gold, buy-diamond and blueprint dialogs they open,
// and the tier prices of gold and waiting time.
#include <gtest/gtest.h>

#include <climits>

#include "framework/core/log/Logger.h"
#include "tests/game/store/StoreTestSupport.h"

namespace skarn::test {
namespace {

// Drives the store's currency checks and presses the dialogs they open by calling the callbacks
// kept in the dialog data. Results are read from shared records, namely ui.dialogs, the journal,
// the toasts and the log lines; these pile up, so a step clears the ones it is about to read. Buys
// are answered later by the economy world, so a test pumps until the answer has been handled
// before it compares balances. The tier walk is tested by itself on tiers built in memory, then
// through the resource model and the log-in metadata.
class StoreCurrencyTest : public StoreServerTest {
protected:
    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        for (const auto& d : ui.dialogs)
            out.push_back(d->Title);
        return out;
    }
    // Overwrites the client's own count without a buy, so the economy world keeps its balance and
    // a sync still under way can undo the change.
    void SetHeld(const char* id, std::int32_t q) { inventory->UpdateInventory({R(id, q)}); }
};

TEST_F(StoreCurrencyTest, AShortfallOpensTheMatchingDialogAndOtherRedeemersPass) {
    // quantity is the price asked and shown is only what is missing: with 5000 gold held, a price
    // of 6000 puts 1000 in the dialog. Exactly the held amount still counts as enough.
    struct Case {
        const char* id;
        std::int32_t quantity;
        bool enough;
        std::string dialog;     // title of the common dialog, or empty
        std::int32_t shown = 0; // its redeemer's quantity
        std::string blueprints; // the blueprint dialog's journal entry, or empty
    };
    const Case cases[] = {
        {"resource_gold", 5000, true, "", 0, ""},
        {"resource_gold", 6000, false, Loc("ID_STORE_GOLD_NOT_ENOUGH_TITLE"), 1000, ""},
        {"resource_diamond", 300, true, "", 0, ""},
        {"resource_diamond", 450, false, Loc("ID_STORE_DIAMOND_NOT_ENOUGH_TITLE"), 150, ""},
        {BP, 30, true, "", 0, ""},
        {BP, 45, false, "", 0, std::string("blueprints:") + BP + "x15"},
        {"resource_xp", 1'000'000, true, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.quantity));
        ui.dialogs.clear();
        journal.clear();
        EXPECT_EQ(StoreController::CheckSpend(RedeemerData(c.id, c.quantity)), c.enough);
        if (c.dialog.empty()) {
            EXPECT_TRUE(ui.dialogs.empty());
        } else {
            ASSERT_EQ(ui.dialogs.size(), 1u);
            EXPECT_EQ(ui.dialogs[0]->Title, c.dialog);
            EXPECT_EQ(ui.dialogs[0]->RedeemerData->ID, c.id);
            EXPECT_EQ(ui.dialogs[0]->RedeemerData->Quantity, c.shown);
        }
        // The sum is nonzero when either kind of dialog is expected, so a passing check must leave
        // the journal empty and a shortfall must add one entry, not two.
        EXPECT_EQ(journal.size(), c.dialog.size() + c.blueprints.size() > 0 ? 1u : 0u);
        if (!c.blueprints.empty()) EXPECT_EQ(journal, (Journal{c.blueprints}));
    }

    // The list forms stop at their first shortfall; the seam finds the controller.
    ui.dialogs.clear();
    // resource_xp passes, gold is 1000 short and ends the check, so the diamond shortfall of 150
    // behind it opens no second dialog.
    EXPECT_FALSE(StoreController::CheckCurrency(
        RedeemerDataList{R("resource_xp", 5), R("resource_gold", 6000), R("resource_diamond", 450)}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{Loc("ID_STORE_GOLD_NOT_ENOUGH_TITLE")}));
    proto::StoreConfItem item;
    auto* p = item.add_priceredeemer();
    p->set_id("resource_diamond");
    p->set_quantity(450);
    // The same check on the protobuf price list of a store item. The dialogs are not cleared in
    // between, so this one is the second.
    EXPECT_FALSE(StoreController::CheckCurrency(item.priceredeemer()));
    EXPECT_EQ(ui.dialogs.size(), 2u);
    ASSERT_EQ(seams::CurrencyCheck(), controller);
    EXPECT_TRUE(seams::CurrencyCheck()->CheckCurrency(RedeemerData("resource_gold", 10), {}, {}));
    EXPECT_EQ(seams::RewardPresenter(), controller);
    EXPECT_FALSE(seams::CheckCurrency(RedeemerData("resource_gold", 6000), {}, {}));

    // Without the store controller a purchase goes on: the server prices it.
    gm().RemoveController("StoreController");
    th().ClearLines();
    EXPECT_TRUE(seams::CheckCurrency(RedeemerData("resource_gold", 6000), {}, {}));
    EXPECT_EQ(CountLines("no currency check:resource_gold"), 1);
}

TEST_F(StoreCurrencyTest, TheBuyGoldDialogBuysTheShortfallAndThenRunsSuccess) {
    int succeeded = 0, cancelled = 0;
    StoreController::OpenBuyGoldDialog(
        1500, [&] { ++succeeded; }, [&] { ++cancelled; });
    ASSERT_EQ(ui.dialogs.size(), 1u);
    // Kept by value because the same dialog data is pressed again after ui.dialogs has been
    // cleared.
    const CommonDialogDataPtr d = ui.dialogs[0];
    EXPECT_EQ(d->Content, Loc("ID_STORE_GOLD_NOT_ENOUGH_CONTENT"));
    EXPECT_TRUE(d->PlayAnim);
    EXPECT_EQ(d->PurchaseButtonData->ButtonText, Loc("ID_STORE_GOLD_NOT_ENOUGH_CONFIRM_BUTTON"));
    EXPECT_EQ(d->PurchaseButtonData->RedeemerData->ID, "resource_diamond");
    // 2.5 for the 500 gold above the 1000 tier plus 10 for the first 1000 make 12.5, which becomes
    // 13 diamonds.
    EXPECT_EQ(d->PurchaseButtonData->RedeemerData->Quantity, 13); // 500/200 + 1000/100, rounded up
    d->CancelButtonData->ButtonCallback();
    EXPECT_EQ(cancelled, 1);

    // With the fly-in and without it, the balances are resynchronised and success runs once.
    for (bool fly : {true, false}) {
        SCOPED_TRACE(fly);
        ui.flyIn = fly;
        journal.clear();
        succeeded = 0;
        d->PurchaseButtonData->ButtonCallback();
        // The buy is answered later, so the journal may be compared only once success has run;
        // both entries must be there by then.
        ASSERT_TRUE(Pump([&] { return succeeded == 1; }));
        EXPECT_EQ(journal, fly ? (Journal{"fly-in", "resync"}) : (Journal{"resync"}));
    }
    const auto reqs = world->Requests(EconomyWorld::BUY_GOLD_PATH);
    ASSERT_EQ(reqs.size(), 2u);
    proto::StoreBuyGoldReq body;
    ASSERT_TRUE(body.ParseFromString(reqs[0].body));
    EXPECT_EQ(body.quantity(), 1500);
    EXPECT_EQ(WorldHeld("resource_gold"), 8000);
    EXPECT_EQ(WorldHeld("resource_diamond"), 300 - 2 * EconomyWorld::GoldPrice(1500));

    // The world refuses: the failure line names the path and the toast shows; success does not run.
    world->FailPath(EconomyWorld::BUY_GOLD_PATH, EconomyWorld::ERR_NOT_ENOUGH);
    th().ClearLines();
    hooks.toast.shown.clear();
    succeeded = 0;
    d->PurchaseButtonData->ButtonCallback();
    ASSERT_TRUE(Pump([&] { return CountLines("store buy sysmail failed:") == 1; }));
    EXPECT_EQ(CountLines("store buy sysmail failed: [uri]/resource/buy/gold, [method]POST, [errcode]1029, "
                         "[httpcode]200"),
              1);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(succeeded, 0);

    // Too few diamonds for the gold: the diamond dialog instead, and no request.
    PumpSyncs();
    SetHeld("resource_diamond", 5);
    ASSERT_EQ(eco->HardCurrency(), 5);
    ui.dialogs.clear();
    d->PurchaseButtonData->ButtonCallback();
    ASSERT_EQ(Titles(), (std::vector<std::string>{Loc("ID_STORE_DIAMOND_NOT_ENOUGH_TITLE")}));
    // 13 diamonds needed less 5 held leaves 8 to buy.
    EXPECT_EQ(ui.dialogs[0]->RedeemerData->Quantity, 8);
    // A sync sent after it is answered after any buy it could have sent: none went out.
    bool synced = false;
    inventory->UpdateInventoryWithServer({"resource_gold"},
                                         [&](orn::HttpRequest&, orn::HttpResponse&) { synced = true; });
    ASSERT_TRUE(Pump([&] { return synced; }));
    // Two buys that worked and the refused one; a fourth would mean the diamond check let a
    // request out.
    EXPECT_EQ(world->Requests(EconomyWorld::BUY_GOLD_PATH).size(), 3u);
    EXPECT_EQ(succeeded, 0);
}

TEST_F(StoreCurrencyTest, TheDiamondAndBlueprintDialogsLeadToTheirStorePages) {
    int cancelled = 0;
    StoreController::OpenBuyDiamondDialog(40, [&] { ++cancelled; });
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const CommonDialogDataPtr d = ui.dialogs[0];
    EXPECT_EQ(d->Content, Loc("ID_STORE_DIAMOND_NOT_ENOUGH_CONTENT"));
    EXPECT_EQ(d->ConfirmButtonData->ButtonText, Loc("ID_STORE_DIAMOND_NOT_ENOUGH_CONFIRM_BUTTON"));
    d->CancelButtonData->ButtonCallback();
    EXPECT_EQ(cancelled, 1);
    journal.clear();
    d->ConfirmButtonData->ButtonCallback();
    EXPECT_EQ(journal, (Journal{"store:gem+reuse"}));

    // Without an enabled "gem" page there is nowhere to buy diamonds.
    proto::StoreConf conf = *store->GetConf();
    // Index 1 must be the gem page, or confirm would still open it. The dialog was made before
    // this change, so its confirm has to look the page up when pressed.
    conf.mutable_pages(1)->set_enabled(false);
    store->Rebuild(conf);
    journal.clear();
    d->ConfirmButtonData->ButtonCallback();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{Loc("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST")}));

    // The blueprint dialog: confirm goes to the chest page, cancel runs the caller's cancel.
    journal.clear();
    cancelled = 0;
    // A price of 31 against 30 held is one short, hence the x1 in the journal.
    EXPECT_FALSE(StoreController::CheckSpend(RedeemerData(BP, 31), {}, [&] { ++cancelled; }));
    ASSERT_TRUE(flight->blueprintConfirm);
    flight->blueprintConfirm();
    flight->blueprintCancel();
    EXPECT_EQ(journal, (Journal{std::string("blueprints:") + BP + "x1", "store:chest"}));
    EXPECT_EQ(cancelled, 1);
}

class TierPricesTest : public orn::testing::CoreFixture {};

TEST_F(TierPricesTest, TheTierWalkPricesEachSliceAndClampsTheResult) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> tiers;
        std::int64_t amount;
        std::int32_t price;
        int invalid; // "invalid price tier:" lines
    };
    // The walk charges each part of the amount at the rate of the tier it lies in. For time, 5400
    // gives 1800/120 = 15 above 3600 and 3600/60 = 60 below, 75 in all. A tier with a rate of zero
    // or less is dropped and its part falls to the tier below, so 1500/100 = 15. The result is
    // held between 1 and INT32_MAX. In the last row, subtracting INT32_MIN from INT64_MAX would
    // not fit in 64 bits.
    const Case cases[] = {
        {"gold", {{0, 100}, {1000, 200}}, 1500, 13, 0},
        {"time", {{0, 60}, {3600, 120}}, 5400, 75, 0},
        {"one second", {{0, 60}, {3600, 120}}, 1, 1, 0},
        {"exact sum", {{0, 60}}, 120, 2, 0},
        {"no tiers", {}, 500, 1, 0},
        {"not above any tier", {{1000, 10}}, 1000, 1, 0},
        {"zero rate skipped", {{0, 100}, {1000, 0}}, 1500, 15, 1},
        {"negative rate skipped", {{0, -3}}, 50, 1, 1},
        {"huge", {{0, 1}}, INT64_MAX, INT32_MAX, 0},
        {"negative tier amount", {{INT32_MIN, 1}}, INT64_MAX, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TierPrices::Tiers tiers;
        for (const auto& [amount, rate] : c.tiers) {
            proto::ResourcePrice* p = tiers.Add();
            p->set_amount(amount);
            p->set_quantityperdiamond(rate);
        }
        th().ClearLines();
        EXPECT_EQ(TierPrices::Walk(tiers, c.amount), c.price);
        int invalid = 0;
        for (const auto& l : th().Lines())
            invalid += l.text.find("invalid price tier:") != std::string::npos;
        EXPECT_EQ(invalid, c.invalid);
    }
}

TEST_F(StoreCurrencyTest, PricesComeFromTheResourceModelOrTheLogInEntry) {
    EXPECT_EQ(StoreController::CalcGoldPrice(1500), 13);
    EXPECT_EQ(StoreController::CalcTimePrice(5400), 75);
    // Zero and negative amounts cost nothing here, although the walk returned at least 1
    // throughout the table above.
    EXPECT_EQ(StoreController::CalcGoldPrice(0), 0);
    EXPECT_EQ(StoreController::CalcTimePrice(-5), 0);
    EXPECT_EQ(StoreController::CalcTimePrice(5400), EconomyWorld::TimePrice(5400));

    // Without the model, time prices read the log-in entry and gold has no price.
    gm().RemoveModel("ResourceModel");
    EXPECT_EQ(TierPrices::CalcTimePrice(5400), 75);
    EXPECT_EQ(TierPrices::CalcGoldPrice(1500), 0);
    // A new log-in entry (a new hash) is decoded again.
    proto::ResourceConf conf;
    proto::ResourcePrice* p = conf.add_timeprices();
    p->set_amount(0);
    p->set_quantityperdiamond(10);
    for (auto& m : *login->LoginData.mutable_metadatainfo()->mutable_metadatalist())
        if (m.name() == "resource") {
            m.set_hash("h4-resource");
            m.set_data(conf.SerializeAsString());
        }
    // The single tier now gives 5400/10 = 540; a stale copy would still give 75.
    EXPECT_EQ(TierPrices::CalcTimePrice(5400), 540);
    // No configuration at all.
    login->LoginData.mutable_metadatainfo()->clear_metadatalist();
    EXPECT_EQ(TierPrices::CalcTimePrice(5400), 0);
}

} // namespace
} // namespace skarn::test
