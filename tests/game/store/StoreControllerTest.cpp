// The store controller against the economy world: confirmations by price type, validity and currency checks,
// the purchase request and its failures, the presentation of each kind of goods, the buy-more dialogs and
// the cell refresh.
#include "game/store/StoreController.h"

#include <gtest/gtest.h>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/text/Localization.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/item_store.pb.h"
#include "tests/game/store/StoreTestSupport.h"

namespace skarn::test {
namespace {

// Wraps the single argument in a one-element array, since the localization call takes a list of
// values. Expected titles are thus built through the same formatting call as real text instead of
// being spelled out here.
std::string LocFormat(std::string_view id, const std::string& arg) {
    const std::string values[] = {arg};
    return orn::Localization::GetLocFormatString(id, values);
}

// Flattens each entry to its ID, an x and its quantity, so one comparison covers ids, amounts,
// order and length. An entry with ID "a" and quantity 10 becomes "ax10".
std::vector<std::string> Ids(const RedeemerDataList& list) {
    std::vector<std::string> out;
    for (const auto& r : list)
        out.push_back(r->ID + "x" + std::to_string(r->Quantity));
    return out;
}

// Adds nothing to the base fixture; it only gives these tests their own suite name. The
// controller, world, store and recording ui all come from StoreServerTest.
class StoreControllerTest : public StoreServerTest {};

TEST_F(StoreControllerTest, EachPriceTypeConfirmsOrBuysOrRefuses) {
    // A single box opens the box dialog with the shown price; its confirm buys after the checks again.
    controller->BuyItemWithConfirm(Item("item_box"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].box->ID, "box_silver");
    EXPECT_EQ(ui.boxes[0].price->ID, "resource_diamond");
    EXPECT_EQ(ui.boxes[0].price->Quantity, 100);
    EXPECT_FALSE(ui.boxes[0].special);
    // Opening the dialog must not send anything; only the confirm callback, run by hand below,
    // may. The request counts in this test are running totals: 1 after the box, 2 after the pack,
    // 3 after the free item.
    EXPECT_TRUE(world->Requests(EconomyWorld::STORE_BUY_PATH).empty());
    ui.boxes[0].confirm();
    Settle("item_box");
    ASSERT_EQ(world->Requests(EconomyWorld::STORE_BUY_PATH).size(), 1u);

    // Other goods: the common dialog with the goods' title and icons, cancel and the priced purchase button.
    controller->BuyItemWithConfirm(Item("item_bp_pack"));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const CommonDialogDataPtr d = ui.dialogs[0];
    EXPECT_EQ(d->Title, LocFormat("ID_STORE_CONFIRM_DIALOG_CONTENT", "ID_STORE_BP_PACK"));
    EXPECT_EQ(Ids(d->RedeemerIcons), (std::vector<std::string>{std::string(BP) + "x10"}));
    ASSERT_TRUE(d->CancelButtonData);
    EXPECT_EQ(d->CancelButtonData->ButtonText, Loc("ID_COMMON_CANCEL"));
    ASSERT_TRUE(d->PurchaseButtonData);
    EXPECT_EQ(d->PurchaseButtonData->ButtonText, Loc("ID_COMMON_BUY"));
    EXPECT_EQ(d->PurchaseButtonData->RedeemerData->ID, "resource_gold");
    EXPECT_EQ(d->PurchaseButtonData->RedeemerData->Quantity, 500);
    EXPECT_TRUE(d->PurchaseButtonData->CloseAfterClicked);
    // Still the box's request alone: the open dialog for the pack has not added one.
    EXPECT_EQ(world->Requests(EconomyWorld::STORE_BUY_PATH).size(), 1u);
    d->PurchaseButtonData->ButtonCallback();
    Settle("item_bp_pack");
    EXPECT_EQ(world->Requests(EconomyWorld::STORE_BUY_PATH).size(), 2u);

    // Free goods buy at once.
    hooks.toast.shown.clear();
    controller->BuyItemWithConfirm(Item("item_daily"));
    EXPECT_EQ(hooks.toast.shown, std::vector<std::string>{});
    Settle("item_daily");
    EXPECT_EQ(world->Requests(EconomyWorld::STORE_BUY_PATH).size(), 3u);

    // A paid item is never requested without its payment.
    th().ClearLines();
    hooks.toast.shown.clear();
    // Both ways in are tried, with and without confirmation, which is why two toasts and two log
    // lines are expected. Neither raises the request count, which is still 3 at the end.
    controller->BuyItemWithConfirm(Item("item_gem_1"));
    controller->BuyItem(Item("item_gem_1"));
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>(2, Loc("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST"))));
    EXPECT_EQ(CountLines("iap purchase not available:item_gem_1"), 2);

    // An unknown price type sends nothing.
    proto::StoreConf conf = *store->GetConf();
    // Works on a copy of the configuration and rebuilds the store from it. The item is looked up
    // again after the rebuild, so the call gets the entry with the changed price type.
    conf.mutable_pages(0)->mutable_items(0)->set_pricetype("barter");
    store->Rebuild(conf);
    controller->BuyItemWithConfirm(Item("item_bp_pack"));
    EXPECT_EQ(CountLines("invalid priceType :barter"), 1);
    EXPECT_EQ(world->Requests(EconomyWorld::STORE_BUY_PATH).size(), 3u);
    EXPECT_EQ(ui.dialogs.size(), 2u); // the confirmation and the pack's result
}

TEST_F(StoreControllerTest, TheSalePriceIsShownAndCheckedWhenItHasEntries) {
    // 500 diamonds normally, 150 on sale; the player holds 300.
    controller->BuyItemWithConfirm(Item("item_box_gold"));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0]->PurchaseButtonData->RedeemerData->Quantity, 150);
    EXPECT_EQ(Buy("item_box_gold"), 0);
    // 300 held minus the sale price of 150 leaves 150 in the world; charging the normal 500 could
    // not have succeeded.
    EXPECT_EQ(WorldHeld("resource_diamond"), 150);

    // An empty sale list falls back to the price: 500 is more than is left, so the diamond dialog opens.
    proto::StoreConf conf = *store->GetConf();
    for (auto& i : *conf.mutable_pages(0)->mutable_items())
        if (i.id() == "item_box_gold") i.clear_salepriceredeemer();
    store->Rebuild(conf);
    // Drops the dialogs of the first purchase, so that index 0 below is the one opened by the
    // second.
    ui.dialogs.clear();
    // With 150 diamonds left, the old sale price of 150 would still be affordable. The refusal
    // therefore shows that the full price of 500 was checked, and the dialog carries the
    // shortfall, 500 - 150 = 350.
    EXPECT_EQ(Buy("item_box_gold"), -99);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0]->Title, Loc("ID_STORE_DIAMOND_NOT_ENOUGH_TITLE"));
    EXPECT_EQ(ui.dialogs[0]->RedeemerData->Quantity, 350); // 150 left after the first purchase
}

TEST_F(StoreControllerTest, AnInvalidItemShowsItsToastAndSendsNothing) {
    struct Case {
        const char* name;
        // Puts the store into the state under test and returns the item to buy. It runs inside the
        // loop and not while the table is built, because each case changes the shared store.
        std::function<const proto::StoreConfItem*()> make;
        const char* toast;
    };
    // Declared outside the lambda because its address is returned and used by both buy calls
    // afterwards.
    proto::StoreConfItem stale;
    const Case cases[] = {
        {"expired",
         [&] {
             proto::StoreConf conf = *store->GetConf();
             auto* i = conf.mutable_pages(0)->mutable_items(0);
             i->set_timetype("fixed");
             // A window from 1 to 2 closed long ago by any present clock, so the case does not
             // depend on when the test runs.
             i->set_timelimitbegin(1);
             i->set_timelimitend(2);
             store->Rebuild(conf);
             return Item("item_bp_pack");
         },
         "ID_STORE_ITEM_EXPIRED_TOAST"},
        {"sold out",
         [&] {
             proto::StoreUserLog log;
             log.set_itemid("item_bp_pack");
             log.set_goodsid("goods_bp_pack");
             log.set_count(5);
             store->UpdateUserLogs(log);
             return Item("item_bp_pack");
         },
         "ID_STORE_ITEM_SOLD_OUT_TOAST"},
        {"stale",
         [&] {
             // The copy has the same content as the store's item and differs only in its address,
             // yet it must be refused: equal fields do not make it the store's current item.
             stale = *Item("item_bp_pack");
             return &stale;
         },
         "ID_STORE_ITEM_INVALID_TOAST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const proto::StoreConfItem* item = c.make();
        hooks.toast.shown.clear();
        controller->BuyItemWithConfirm(item);
        controller->BuyItem(item);
        EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>(2, Loc(c.toast))));
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_TRUE(world->Requests(EconomyWorld::STORE_BUY_PATH).empty());
        // Undoes the case: the rebuild brings back the configuration from the metadata, and the
        // login data is set up again because the sold-out case changed the user logs, which are
        // not part of that configuration.
        store->Rebuild(*svc->GetMetadata("store"));
        store->InitLoginData();
    }
}

TEST_F(StoreControllerTest, AConfirmAfterAStoreRebuildChecksTheItemAgain) {
    controller->BuyItemWithConfirm(Item("item_bp_pack"));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    // The item changes under the open dialog: its confirm finds the changed item and refuses the old one.
    proto::StoreConf conf = *store->GetConf();
    // One changed field is enough. The id stays the same, so a check by id alone would let the old
    // item through.
    conf.mutable_pages(0)->mutable_items(0)->set_amountlimit(9);
    store->Rebuild(conf);
    hooks.toast.shown.clear();
    ui.dialogs[0]->PurchaseButtonData->ButtonCallback();
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{Loc("ID_STORE_ITEM_INVALID_TOAST")}));
    EXPECT_TRUE(world->Requests(EconomyWorld::STORE_BUY_PATH).empty());
}

TEST_F(StoreControllerTest, TheRequestCarriesTheItemAndTheHeldHashButNoReceipt) {
    EXPECT_EQ(Buy("item_bp_pack"), 0);
    const auto reqs = world->Requests(EconomyWorld::STORE_BUY_PATH);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    proto::StoreBuyReq body;
    // The body is a serialized protobuf message, so it is parsed back before its fields are
    // compared.
    ASSERT_TRUE(body.ParseFromString(reqs[0].body));
    EXPECT_EQ(body.itemid(), "item_bp_pack");
    EXPECT_EQ(body.hash(), EconomyWorld::STORE_HASH);
    EXPECT_FALSE(body.has_receipt());
}

TEST_F(StoreControllerTest, FailedPurchasesReportOnceAndTheCallbackStillRuns) {
    // A stale configuration raises the event for the store screen, without a toast.
    int raised = 0;
    struct Listener {
        int* n;
        void On(const orn::Event&) { ++*n; }
    } listener{&raised};
    gm().EventMgr().RegisterHandler(StoreController::METADATA_INVALID_EVENT,
                                    orn::EventMgr::EventHandler(&listener, &Listener::On));
    proto::MetadataInfoResp old;
    old.set_name("store");
    // Only the hash is out of date; the data is the world's own blob. The refusal can then come
    // from nothing but the hash.
    old.set_hash("h-old");
    old.set_data(EconomyWorld::StoreBlob());
    svc->AddMetadata(std::make_shared<orn::Metadata>("store", 300, &old));
    store->Rebuild(*svc->GetMetadata("store"));
    hooks.toast.shown.clear();
    EXPECT_EQ(Buy("item_bp_pack"), StoreController::ERR_METADATA_INVALID);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(hooks.toast.shown.empty());
    // The listener is a local of this test, so its handler has to be removed before the test
    // returns. The handler is built again from the same object and method as at registration.
    gm().EventMgr().UnRegisterHandler(StoreController::METADATA_INVALID_EVENT,
                                      orn::EventMgr::EventHandler(&listener, &Listener::On));

    // The world knows better than the client: too few diamonds there.
    for (const auto& m : reply.metadatainfo().metadatalist())
        if (m.name() == "store") svc->AddMetadata(std::make_shared<orn::Metadata>("store", 300, &m));
    // Without the login reply's metadata back in place, the next purchase would fail on the old
    // hash again and not reach the balance check.
    store->Rebuild(*svc->GetMetadata("store"));
    // Changes the world's balance only. The client still counts enough for the price of 100, so
    // its own check passes and the refusal comes from the server.
    world->SetHolding("u1", "resource_diamond", 10);
    th().ClearLines();
    EXPECT_EQ(Buy("item_box"), EconomyWorld::ERR_NOT_ENOUGH);
    // The refusal is an error code inside an answer with HTTP status 200, so the status alone does
    // not tell a failed purchase from a good one.
    EXPECT_EQ(CountLines("store buy failed: [uri]/store/buy, [method]POST, [errcode]1029, [httpcode]200"), 1);
    // The toasts were last cleared before the stale-hash purchase, so this one toast covers both
    // failures: none for the first, one for the second.
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(Count("spend:resource_diamond,-100"), 0);
    EXPECT_TRUE(show->calls.empty());
}

TEST_F(StoreControllerTest, AnAnswerForAnItemOrGoodsTheClientNoLongerKnowsAppliesNothing) {
    struct Case {
        const char* name;
        std::function<void()> forget;
        const char* line;
    };
    const Case cases[] = {
        {"item",
         [&] {
             proto::StoreConf conf = *store->GetConf();
             // Renaming the entry makes the lookup by the requested id fail while the rest of the
             // configuration stays as it was.
             conf.mutable_pages(0)->mutable_items(0)->set_id("item_renamed");
             store->Rebuild(conf);
         },
         "no item: item_bp_pack"},
        {"goods",
         [&] {
             proto::StoreGoodsList list = *goods->Items();
             // Here the store item is still found and still names goods_bp_pack; the lookup fails
             // one step later, in the goods list.
             list.mutable_list(0)->set_id("goods_renamed");
             goods->Rebuild(list);
         },
         "no goods: goods_bp_pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the answer back, so the configuration can change between the request and its
        // answer.
        world->HoldPath(EconomyWorld::STORE_BUY_PATH);
        bool done = false;
        const std::size_t before = world->Requests(EconomyWorld::STORE_BUY_PATH).size();
        controller->BuyItem(Item("item_bp_pack"),
                            [&](orn::HttpRequest&, orn::HttpResponse&) { done = true; });
        // Waits until the world has the request before anything is forgotten. The count is
        // compared with the one taken before, since requests add up over the cases.
        ASSERT_TRUE(Pump([&] { return world->Requests(EconomyWorld::STORE_BUY_PATH).size() == before + 1; }));
        c.forget();
        // A copy, taken before the answer is released, so that the later comparison is against the
        // old count.
        const auto logs = store->GetUserLogs();
        th().ClearLines();
        journal.clear();
        world->ReleaseHeld();
        // The callback runs even though nothing is applied, and it is the signal that the answer
        // has been handled.
        ASSERT_TRUE(Pump([&] { return done; }));
        EXPECT_EQ(CountLines(c.line), 1);
        EXPECT_EQ(store->GetUserLogs().at("goods_bp_pack").count(), logs.at("goods_bp_pack").count());
        EXPECT_TRUE(journal.empty());
        EXPECT_TRUE(ui.dialogs.empty());
        // Back to the world's configuration for the next case.
        store->Rebuild(*svc->GetMetadata("store"));
        goods->Rebuild(*svc->GetMetadata("store_goods"));
    }
}

TEST_F(StoreControllerTest, ASecondBuyWhileTheFirstIsInFlightIsDropped) {
    world->HoldPath(EconomyWorld::STORE_BUY_PATH);
    controller->BuyItem(Item("item_bp_pack"));
    // The in-flight mark is kept per item id, which is why the daily item below can go out while
    // the pack is still waiting.
    ASSERT_TRUE(controller->InFlight("item_bp_pack"));
    th().ClearLines();
    controller->BuyItem(Item("item_bp_pack"));
    EXPECT_EQ(CountLines("purchase in flight:item_bp_pack"), 1);
    // Another item is not held up.
    controller->BuyItem(Item("item_daily"));
    EXPECT_TRUE(controller->InFlight("item_daily"));
    world->ReleaseHeld();
    Settle("item_bp_pack");
    Settle("item_daily");
    // Three buy calls but two requests: the repeated one was dropped, not queued for later.
    EXPECT_EQ(world->Requests(EconomyWorld::STORE_BUY_PATH).size(), 2u);
    // Once answered, the item can be bought again.
    EXPECT_EQ(Buy("item_bp_pack"), 0);
}

TEST_F(StoreControllerTest, TheCellsBuyRunsItsCompletionOnlyForABoughtItem) {
    const StoreCellUi cells;
    struct Case {
        const char* name;
        std::int32_t worldCode;
        int done;
    };
    const Case cases[] = {{"bought", 0, 1}, {"refused", EconomyWorld::ERR_NOT_ENOUGH, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A code of 0 lets the purchase succeed, so both cases can share the same setup.
        world->FailPath(EconomyWorld::STORE_BUY_PATH, c.worldCode);
        const std::size_t before = world->Requests(EconomyWorld::STORE_BUY_PATH).size();
        int done = 0;
        // Goes through the interface the cells use, whose overload takes the item by reference and
        // a completion without arguments, unlike the request callback used above.
        static_cast<IStorePurchase&>(*controller)
            .BuyItem(
                *Item("item_bp_pack"), [&] { ++done; }, cells);
        // Waits for the request to arrive and for the in-flight mark to clear. Waiting on the
        // completion would not work, because in the refused case it is not run.
        ASSERT_TRUE(Pump([&] {
            return world->Requests(EconomyWorld::STORE_BUY_PATH).size() == before + 1 &&
                   !controller->InFlight("item_bp_pack");
        }));
        EXPECT_EQ(done, c.done);
    }
}

} // namespace
} // namespace skarn::test
