// What the store controller does with an answer: the presentation of each kind of goods bought in the
// economy world, the spending shown at once, the coin flight, the new-car reveal and the cell refresh.
#include <gtest/gtest.h>

#include "framework/ui/text/Localization.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/store/StoreTestSupport.h"

namespace skarn::test {
namespace {

// Buys goods in the economy world and checks what the controller then shows, in which order and
// how often. The journal is the main evidence: spending, closing, dialogs, flights, reveals and
// resyncs leave entries there, and a test clears it to separate what happens at once from what
// follows a confirm. Confirming means calling the callback kept in the dialog data. Some tests
// skip the buying and hand a built answer to the controller directly, which fixes the exact trades
// it sees. The last test passes real scene nodes to check how a cell is updated.
proto::CarInfo Car(const std::string& id) {
    proto::CarInfo c;
    c.set_carid(id);
    c.set_tanklevel(1);
    return c;
}

class StorePresentationTest : public StoreServerTest {
protected:
    // True when `want` appears in the journal in this order (other entries may come between).
    bool InOrder(const std::vector<std::string>& want) const {
        // at is the index of the next wanted entry. For a wanted a, b and a journal of a, c, b it
        // goes 1, 1, 2 and the match succeeds; an empty want always succeeds.
        std::size_t at = 0;
        for (const auto& e : journal)
            if (at < want.size() && e == want[at]) ++at;
        return at == want.size();
    }
    std::string JournalText() const {
        std::string s;
        for (const auto& e : journal)
            s += e + " | ";
        return s;
    }
    std::string ResultTitle() const { return "dialog:" + Loc("ID_STORE_BUY_RESULT_DIALOG_TITLE"); }
};

TEST_F(StorePresentationTest, EachKindOfGoodsIsPresentedAndAppliedOnce) {
    struct Case {
        const char* item;
        std::function<void()> before;
        std::vector<std::string> atOnce;    // in order, before any confirm
        std::vector<std::string> onConfirm; // after the result dialog's confirm; empty: no dialog
        // Looked up in the entries made before the confirm, not in those after it.
        std::vector<std::string> never;
    };
    const std::string dialog = ResultTitle();
    // A box alone opens its show at once; with gold beside it the dialog comes first and closing
    // waits for the confirm. A new car is revealed without a dialog, while one that u1 already
    // owns is turned into other goods and gets the dialog. The daily item costs nothing, so it has
    // no spend entry, and as no start point is passed its gold does not fly.
    const Case cases[] = {
        {"item_box", nullptr, {"spend:resource_diamond,-100", "close", "chest:box_silver"}, {}, {"resync"}},
        {"item_box_gold",
         nullptr,
         {"spend:resource_diamond,-150", dialog},
         {"close", "chest:box_silver"},
         {}},
        {"item_car",
         nullptr,
         {"spend:resource_gold,-1000", "resync", "close", "reveal:tank_b,skin_b,paint_b"},
         {},
         {dialog}},
        {"item_car",
         [&] { world->SetCar("u1", Car(EconomyWorld::STORE_CAR)); },
         {"spend:resource_gold,-1000", dialog},
         {"resync"},
         {"close"}},
        {"item_daily", nullptr, {"resync"}, {}, {dialog, "flight:resource_gold"}},
        {"item_bp_pack", nullptr, {"spend:resource_gold,-500", dialog}, {"resync"}, {"close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Runs before the clearing, so its own traces do not count.
        if (c.before) c.before();
        journal.clear();
        ui.dialogs.clear();
        show->calls.clear();
        hooks.toast.shown.clear();
        ASSERT_EQ(Buy(c.item), 0);
        PumpSyncs();
        EXPECT_TRUE(InOrder(c.atOnce)) << JournalText();
        for (const auto& n : c.never)
            EXPECT_EQ(Count(n), 0) << n << ": " << JournalText();
        // Every spent entry is subtracted exactly once.
        int spends = 0;
        for (const auto& e : journal)
            spends += e.rfind("spend:", 0) == 0;
        EXPECT_EQ(spends, c.item == std::string("item_daily") ? 0 : 1) << JournalText();
        if (c.onConfirm.empty()) {
            EXPECT_TRUE(ui.dialogs.empty());
            continue;
        }
        ASSERT_EQ(ui.dialogs.size(), 1u);
        const CommonDialogDataPtr d = ui.dialogs[0];
        EXPECT_TRUE(d->PlayAnim);
        for (const auto& r : d->RedeemerIcons) {
            EXPECT_GT(r->Quantity, 0) << r->ID;
            EXPECT_NE(r->Type(), "tank_skin");
        }
        // Cleared so that the spending above cannot be mistaken for work done by the confirm.
        journal.clear();
        d->ConfirmButtonData->ButtonCallback();
        PumpSyncs();
        EXPECT_TRUE(InOrder(c.onConfirm)) << JournalText();
        // An upper bound and not an exact count, because the box row lists no resync after its
        // confirm.
        EXPECT_LE(Count("resync"), 1) << JournalText();
    }
}

TEST_F(StorePresentationTest, ABoxShowGetsTheDisplayListOrTheBoxContents) {
    // Fixes the random drops so that each run sees the same rewards.
    world->SetSeed(3);
    ASSERT_EQ(Buy("item_box"), 0);
    ASSERT_EQ(show->calls.size(), 1u);
    // A copy, because the second show below adds to calls and could move its elements.
    const ChestShowCall one = show->calls[0];
    EXPECT_EQ(one.item, "item_box");
    EXPECT_FALSE(one.backForbidden);
    EXPECT_FALSE(one.honor);
    EXPECT_FALSE(one.closeCb);
    ASSERT_FALSE(one.rewards.empty());
    bool gold = false;
    for (const auto& r : one.rewards) {
        EXPECT_GT(r->Quantity, 0);
        gold = gold || r->ID == "resource_gold";
    }
    EXPECT_TRUE(gold); // the silver box always drops gold

    // With other goods beside the box, the show gets only what the box held, after the result dialog.
    ASSERT_EQ(Buy("item_box_gold"), 0);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const std::vector<std::string> shown = [&] {
        std::vector<std::string> ids;
        for (const auto& r : ui.dialogs[0]->RedeemerIcons)
            ids.push_back(r->ID);
        return ids;
    }();
    EXPECT_EQ(shown, (std::vector<std::string>{"box_silver", "resource_gold"}));
    ASSERT_EQ(show->calls.size(), 1u);
    ui.dialogs[0]->ConfirmButtonData->ButtonCallback();
    ASSERT_EQ(show->calls.size(), 2u);
    const ChestShowCall& two = show->calls[1];
    EXPECT_EQ(two.item, "item_box_gold");
    // The dialog listed the box as bought goods, but the show must list its contents only.
    for (const auto& r : two.rewards)
        EXPECT_NE(r->ID, "box_silver");
}

TEST_F(StorePresentationTest, AConvertedCarShowsTheToastAndBlueprintsGetTheirOwnToasts) {
    // Owning the car beforehand makes the world pay out blueprints in its place.
    world->SetCar("u1", Car(EconomyWorld::STORE_CAR));
    ASSERT_EQ(Buy("item_car"), 0);
    EXPECT_EQ(hooks.toast.shown,
              (std::vector<std::string>{Loc("ID_STORE_BUY_RESULT_DIALOG_TEXT_TANK_CONVERTED")}));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    const CommonDialogDataPtr d = ui.dialogs[0];
    ASSERT_EQ(d->RedeemerIcons.size(), 1u);
    EXPECT_EQ(d->RedeemerIcons[0]->ID, "tank_b_blueprint");
    EXPECT_EQ(d->RedeemerIcons[0]->Quantity, EconomyWorld::DUPLICATE_BLUEPRINTS);

    // A blueprint at position i gets its toast i x 100 ms after the confirm; with the fly-in the confirm's
    // work runs once.
    hooks.toast.shown.clear();
    ui.flyIn = true;
    journal.clear();
    // Gold is at position 0 and gets no toast; the blueprint at position 1 is due at 100 ms, so
    // nothing shows after 50 ms and its toast is there after 150 ms.
    RedeemerDataList icons{std::make_shared<RedeemerData>("resource_gold", 5),
                           std::make_shared<RedeemerData>("tank_b_blueprint", 2)};
    int done = 0;
    controller->ShowResultDialog(icons, [&] { ++done; });
    ui.dialogs.back()->ConfirmButtonData->ButtonCallback();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ui.flyIns, 1);
    EXPECT_TRUE(hooks.toast.shown.empty());
    th().StepFor(0.05);
    EXPECT_TRUE(hooks.toast.shown.empty());
    th().StepFor(0.1);
    const std::string values[] = {"T_tank_b_blueprint"};
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{orn::Localization::GetLocFormatString(
                                     "ID_COMMON_GET_REDEEMER_TOAST", values)}));
}

TEST_F(StorePresentationTest, GoldAndDiamondsFlyFromTheCellOrJustResync) {
    proto::BaseUserProperty base;
    proto::RedeemerTradeResult* t = base.add_trades();
    proto::Redeemer* r = t->add_redeemresult();
    r->set_id("resource_gold");
    r->set_quantity(100);
    const RedeemerDataList got{std::make_shared<RedeemerData>("resource_gold", 100)};

    controller->OnPlayerGetNewRedeemers(got, base, "item_daily", eng::Vector3(40, 30, 0));
    EXPECT_EQ(journal, (Journal{"flight:resource_gold", "resync"}));
    ASSERT_EQ(flight->points.size(), 1u);
    EXPECT_EQ(flight->points[0], eng::Vector3(40, 30, 0));

    // No point, or nothing to display: the balances are resynchronised all the same.
    journal.clear();
    // The zero vector stands for no start point. The next call has a point, but its property holds
    // no trades, so there is nothing to fly.
    controller->OnPlayerGetNewRedeemers(got, base, "item_daily", eng::Vector3::zero());
    controller->OnPlayerGetNewRedeemers(got, proto::BaseUserProperty{}, "", eng::Vector3(1, 1, 0));
    EXPECT_EQ(journal, (Journal{"resync", "resync"}));

    // Only the exact origin means "no point": one a hair from it still flies.
    journal.clear();
    // A comparison with a tolerance could take 1e-6 for zero and skip the flight.
    controller->OnPlayerGetNewRedeemers(got, base, "item_daily", eng::Vector3(1e-6f, 0, 0));
    EXPECT_EQ(journal, (Journal{"flight:resource_gold", "resync"}));
}

TEST_F(StorePresentationTest, TheRevealNeedsACarItsSkinAndItsPaint) {
    // Adds one trade to b under the given source. The car arrives under store, and its skin and
    // paint under unlock_tank, so the reveal has to gather them from two trades.
    auto trade = [](proto::BaseUserProperty& b, const char* source,
                    std::vector<std::pair<const char*, int>> got) {
        proto::RedeemerTradeResult* t = b.add_trades();
        t->set_source(source);
        for (const auto& [id, q] : got) {
            proto::Redeemer* r = t->add_redeemresult();
            r->set_id(id);
            r->set_quantity(q);
        }
    };
    proto::BaseUserProperty full, noPaint, noCar;
    trade(full, "store", {{"tank_b", 1}});
    trade(full, "unlock_tank", {{"skin_b", 1}, {"paint_b", 1}});
    trade(noPaint, "store", {{"tank_b", 1}});
    trade(noPaint, "unlock_tank", {{"skin_b", 1}});
    // Quantity 0 means the car was not received, so its id alone is not enough for a reveal.
    trade(noCar, "store", {{"tank_b", 0}});
    trade(noCar, "unlock_tank", {{"skin_b", 1}, {"paint_b", 1}});

    controller->ShowTank(full);
    EXPECT_EQ(journal, (Journal{"reveal:tank_b,skin_b,paint_b"}));
    journal.clear();
    th().ClearLines();
    controller->ShowTank(noPaint);
    EXPECT_EQ(CountLines("unlock_tank: tank_b, skin=skin_b, paint="), 1);
    controller->ShowTank(noCar);
    // Still the line from noPaint: without a car nothing is logged.
    EXPECT_EQ(CountLines("unlock_tank:"), 1);
    EXPECT_TRUE(journal.empty());
}

TEST_F(StorePresentationTest, TheCellShowsTheRemainingCountAndItsMaskAtTheLimit) {
    eng::SceneObject* amount = eng::SceneObject::Create("amount");
    auto* text = amount->AddComponent<eng::Text>();
    eng::SceneObject* mask = eng::SceneObject::Create("mask");
    mask->SetActive(false);
    const StoreCellUi cells{{"amount", amount}, {"mask", mask}};
    // The limit is 5; the world counts this user's purchases from 1.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Buy("item_bp_pack", &cells), 0);
        // Compared with the model's text after the buy, so cell and model must agree at each step.
        EXPECT_EQ(text->text(), store->GetPriceButtonAmount(Item("item_bp_pack")));
        // Only the fifth purchase reaches the limit and turns the mask on.
        EXPECT_EQ(mask->activeSelf(), n == 5);
    }
    EXPECT_EQ(text->text(), Loc(StoreModel::SOLD_OUT_TEXT));

    // A cell destroyed while the answer is on its way is left alone.
    world->HoldPath(EconomyWorld::STORE_BUY_PATH);
    bool done = false;
    // Starts at -1 so that the 0 checked at the end can only come from the answer.
    std::int32_t code = -1;
    controller->BuyItem(
        Item("item_daily"),
        [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            code = rsp.ErrorCode;
            done = true;
        },
        &cells);
    // The answer is held, so both nodes are gone before the handler runs, while cells still has
    // its entries for them; the handler must notice that before touching either.
    eng::DestroyImmediate(amount);
    eng::DestroyImmediate(mask);
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace skarn::test
