// The chest confirmation dialogs on the interface: what they show of a box, the purchase caption and price,
// the 150 ms close before the box dialog's confirm, one purchase per fill, and the honor chest's trade.
#include <gtest/gtest.h>

#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/store/HonorChestController.h"
#include "game/store/StoreController.h"
#include "game/store/StoreSeams.h"
#include "game/store/ui/ChestDialogs.h"
#include "game/store/ui/StoreLogic.h"
#include "game/store/ui/StoreScreens.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/ui/PriceButton.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "server/content/HomeTables.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

constexpr const char* BOX = BoxConfirmDialogLogic::RES_ID;
constexpr const char* HONOR = HonorChestConfirmDialogLogic::RES_ID;

class ChestDialogsTest : public HomeTest {
protected:
    // The two dialog templates go into the bundle and the asset map, so that opening a dialog can
    // load it. The player starts with 30 trophies, short of the 50 the honor offer asks for, and
    // 300 diamonds, enough for the box at 100.
    ChestDialogsTest() {
        StoreScreens::Install();
        for (const eng::Tpl& t : {StoreTemplates::HonorChestDialog(), StoreTemplates::ChestConfirmDialog()}) {
            store_->Add(t.assetName(), t.Builder());
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        for (const char* id : {"resource_gold", "resource_diamond"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}});
        // Joins the two resource rows to the home tables' own redeemers, as Reset takes a single
        // blob for the table.
        const std::string blob = UnionTableBlob("redeemers", r.bytes(), HomeTables::RedeemersTable());
        EXPECT_EQ(redeemers::Reset(std::string_view(blob)), 0);
        gm().AddModel(std::make_unique<UserInventoryModel>());
        inventory = gm().AddController(std::make_unique<InventoryController>());
        honor = gm().AddModel(std::make_unique<HonorChestModel>());
        trader = gm().AddController(std::make_unique<HonorChestController>());
        inventory->UpdateInventory({std::make_shared<RedeemerData>("resource_trophy", 30),
                                    std::make_shared<RedeemerData>("resource_diamond", 300)});
    }
    // Null if the frame does not exist or has nothing at the path. An empty path gives the frame's
    // root, as the progress bar check uses it.
    eng::SceneObject* Obj(const char* frame, const std::string& path) {
        orn::GUIFrame* f = fm().GetFrame(frame);
        return f ? ui::FindObj(f->Root(), path) : nullptr;
    }
    std::string TextOf(const char* frame, const std::string& path) {
        eng::SceneObject* o = Obj(frame, path);
        auto* t = o ? o->GetComponent<eng::Text>() : nullptr;
        // A marker rather than an empty string, so a missing text cannot pass for one that is
        // blank.
        return t ? std::string(t->text()) : std::string("<none>");
    }
    PriceButton* Purchase(const char* frame) {
        eng::SceneObject* o = Obj(frame, "BottomButtons/Purchase");
        return o ? o->GetComponent<PriceButton>() : nullptr;
    }
    // Honours the button's interactable state, so a second click on a disabled button does
    // nothing. A failed ASSERT here leaves this helper, not the calling test.
    void Click(const char* frame, const std::string& path) {
        eng::SceneObject* o = Obj(frame, path);
        ASSERT_NE(o, nullptr) << path;
        auto* b = o->GetComponent<eng::Button>();
        ASSERT_NE(b, nullptr) << path;
        if (b->IsInteractable()) b->onClick.Invoke();
    }
    std::vector<eng::SceneObject*> Rows(const char* frame) {
        std::vector<eng::SceneObject*> out;
        eng::SceneObject* parent = Obj(frame, "Body/ContentList/Viewport/Content");
        if (parent == nullptr) return out;
        // Inactive children are passed over, so the result holds the rows on show.
        for (eng::Transform* c : parent->transform()->children())
            if (c->sceneObject()->activeSelf()) out.push_back(c->sceneObject());
        return out;
    }
    // Opens the dialog for one silver box at 100 diamonds and returns once it is Ready. The
    // callback is the one the dialog runs on confirming.
    void OpenBox(bool special, std::function<void()> cb) {
        BoxConfirmDialogLogic::Open(std::make_shared<RedeemerData>("box_silver", 1),
                                    std::make_shared<RedeemerData>("resource_diamond", 100), special,
                                    std::move(cb));
        ASSERT_TRUE(StepUntil([&] { return StateOf(BOX) == FS::Ready; }));
    }

    // Owned by the game manager; these are plain pointers into it.
    InventoryController* inventory = nullptr;
    HonorChestModel* honor = nullptr;
    HonorChestController* trader = nullptr;
};

TEST_F(ChestDialogsTest, GoldAmountsShowOneValueOrARange) {
    EXPECT_EQ(ChestConfirmDialog::RangeText(50, 50), "50");
    EXPECT_EQ(ChestConfirmDialog::RangeText(50, 80), "50-80");
}

TEST_F(ChestDialogsTest, TheBoxDialogShowsTheBoxAndItsContents) {
    // The flag special changes the free icon and nothing else checked here; the price stays 100
    // both times.
    for (bool special : {false, true}) {
        SCOPED_TRACE(special);
        OpenBox(special, nullptr);
        // The silver box: a gold group of 50 to 100 and one group of 2 to 5 blueprints (at least 2 items).
        EXPECT_EQ(TextOf(BOX, "Body/AmountGold"), "50-100");
        const std::string values[] = {"2"};
        EXPECT_EQ(TextOf(BOX, "Body/ContentLabel"),
                  orn::Localization::GetLocFormatString("ID_CHEST_CONFIRM_DIALOG_LABEL", values));
        const auto rows = Rows(BOX);
        // The gold group is shown by AmountGold alone, so the blueprint group is the single row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(ui::FindComp<eng::Text>(rows[0], "Amount")->text(), "2-5");
        EXPECT_EQ(ui::Icon(ui::FindObj(rows[0], "Icon"))->AssetName(),
                  HomeTables::BlueprintId(HomeTables::CAR) + "_l");
        EXPECT_EQ(Obj(BOX, "Body/FreeIcon")->activeSelf(), special);
        ASSERT_NE(Purchase(BOX), nullptr);
        EXPECT_EQ(TextOf(BOX, "BottomButtons/Purchase/Content"), seams::LocString("ID_COMMON_BUY"));
        EXPECT_EQ(TextOf(BOX, "BottomButtons/Purchase/Price"), "100");
        Click(BOX, "BottomButtons/Cancel");
        th().StepFor(0.2);
        // The dialog has to be closed before the next round opens it again.
        ASSERT_TRUE(StepUntil([&] { return StateOf(BOX) == FS::Closed; }));
    }
}

TEST_F(ChestDialogsTest, TheBoxConfirmRunsOnce150MsAfterTheClickAndCancelNever) {
    int confirmed = 0;
    OpenBox(false, [&] { ++confirmed; });
    Click(BOX, "BottomButtons/Purchase");
    Click(BOX, "BottomButtons/Purchase"); // inside the 150 ms
    // 0.1 s is short of the 150 ms, and the next 0.1 s passes it. The count then stays at 1, so
    // the second click was not queued.
    th().StepFor(0.1);
    EXPECT_EQ(confirmed, 0);
    th().StepFor(0.1);
    EXPECT_EQ(confirmed, 1);
    th().StepFor(0.5);
    EXPECT_EQ(confirmed, 1);
    ASSERT_TRUE(StepUntil([&] { return StateOf(BOX) == FS::Closed; }));

    // A fresh opening is armed again, but Cancel must leave the count alone even after the delay
    // would have run out.
    OpenBox(false, [&] { ++confirmed; });
    Click(BOX, "BottomButtons/Cancel");
    th().StepFor(0.5);
    EXPECT_EQ(confirmed, 1);
}

TEST_F(ChestDialogsTest, TheHonorDialogNeedsAnOfferAndTradesItsTrophies) {
    // Earlier lines are dropped so that the count below covers this call.
    th().ClearLines();
    HonorChestConfirmDialogLogic::Open();
    EXPECT_EQ(CountContaining("no honor chest trade item"), 1);
    th().Step();
    EXPECT_EQ(StateOf(HONOR), FS::Closed);

    proto::HonorChestConf conf;
    proto::HonorChestTradeItem* offer = conf.add_items();
    offer->set_boxid("box_silver");
    offer->set_requireamount(50);
    // Rebuild gives the model its offer; the dialog refused to open without one.
    honor->Rebuild(conf);
    HonorChestConfirmDialogLogic::Open();
    ASSERT_TRUE(StepUntil([&] { return StateOf(HONOR) == FS::Ready; }));
    auto* bar = ui::FindComp<orn::BlueProgressBar>(Obj(HONOR, ""), "Body/progress_bar");
    ASSERT_NE(bar, nullptr);
    th().StepFor(orn::BlueProgressBar::ANIM_TIME + 0.1); // the bar animates up to its value
    EXPECT_EQ(bar->curValue, 30);
    EXPECT_EQ(bar->maxValue, 50);
    EXPECT_EQ(TextOf(HONOR, "BottomButtons/Purchase/Content"),
              seams::LocString("ID_CHEST_CROWN_CHEST_DIALOG_OPEN"));
    EXPECT_EQ(TextOf(HONOR, "BottomButtons/Purchase/Price"),
              seams::LocFormatString("ID_COMMON_PRICE_BUTTON_REDEEMER_NOT_ENOUGH_FORMAT", 50));

    // Too few trophies: the warning, no request, and the dialog can be tapped again.
    Click(HONOR, "BottomButtons/Purchase");
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_TRUE(router->sent.empty());
    // 50 is exactly the amount asked for, and it is enough.
    inventory->UpdateInventory({std::make_shared<RedeemerData>("resource_trophy", 50)});
    Click(HONOR, "BottomButtons/Purchase");
    Click(HONOR, "BottomButtons/Purchase");
    // The second click finds the purchase already under way, so one request goes out. The dialog
    // stays open until the answer comes.
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{HonorChestController::TRADE_PATH}));
    EXPECT_EQ(StateOf(HONOR), FS::Ready);
    // Any answer closes it, a failure included.
    router->Answer(0, 1029);
    th().StepFor(0.2);
    ASSERT_TRUE(StepUntil([&] { return StateOf(HONOR) == FS::Closed; }));
}

TEST_F(ChestDialogsTest, WithoutTheStoreScreensNothingIsShownAndEachAskSaysSo) {
    // An empty set of screens makes IStoreUi::Current() fall back to a presenter that logs what it
    // was asked for and shows nothing.
    seams::InstallStoreScreens({});
    // An open popup shows whether the close request below has an effect.
    OpenReady("ui_some_popup", "ui_popup");
    IStoreUi& missing = IStoreUi::Current();
    missing.ClosePopupAndDialog();
    auto data = std::make_shared<CommonDialogData>();
    missing.OpenDialog(data);
    EXPECT_EQ(missing.DialogFlyIn(), nullptr);
    bool closed = false;
    StoreController store;
    // The close callback belongs to a chest screen that is not shown, so it must not run.
    store.SetChest(
        "box_silver", "item_box", {}, [&] { closed = true; }, false, false);
    th().StepFor(0.2);
    EXPECT_EQ(StateOf("ui_some_popup"), FS::Ready);
    EXPECT_FALSE(closed);
    EXPECT_EQ(CountContaining("no store screens:close"), 1);
    EXPECT_EQ(CountContaining("no store screens:dialog"), 1);
    EXPECT_EQ(CountContaining("no store screens:box_silver"), 1);

    // Installed, the screens' presenter serves.
    StoreScreens::Install();
    // Current() now returns another object, so a reference taken before the install still leads to
    // the old presenter.
    EXPECT_NE(&IStoreUi::Current(), &missing);
    IStoreUi::Current().ClosePopupAndDialog();
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_some_popup") != FS::Ready; }));
}

TEST_F(ChestDialogsTest, TheStoreClosesTheTopPopupOrDialogAndOpensItsPages) {
    IStoreUi& ui = IStoreUi::Current();
    OpenReady("ui_some_dialog", "ui_dialog");
    OpenReady("ui_some_popup", "ui_popup");
    // One call closes one frame: the popup on top goes and the dialog beneath stays Ready until
    // the second call.
    ui.ClosePopupAndDialog();
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_some_popup") != FS::Ready; }));
    EXPECT_EQ(StateOf("ui_some_dialog"), FS::Ready);
    ui.ClosePopupAndDialog();
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_some_dialog") != FS::Ready; }));
    ui.ClosePopupAndDialog(); // nothing Ready: nothing to close

    // A root without children is enough, since this test follows the link and not the contents.
    const uikit::Tpl t = uikit::Tpl(StoreLogic::RES_ID).Root();
    store_->Add(t);
    res_->AddAsset(t.assetName(), store_->bundle());
    auto logic = std::make_shared<StoreLogic>();
    OpenReady(StoreLogic::RES_ID, StoreLogic::LAYER, logic);
    ASSERT_EQ(StoreLogic::Live(), logic.get());
    // On top and Ready: the page is selected at once (this bare screen has no pages, so the link stays for
    // the next build).
    ui.OpenStorePage("gem", true);
    EXPECT_EQ(logic->Link(), "gem");
    // Otherwise the screen is opened and takes the link once it is open.
    fm().Close(StoreLogic::RES_ID);
    ASSERT_TRUE(StepUntil([&] { return StateOf(StoreLogic::RES_ID) != FS::Ready; }));
    // The screen is not open yet, so the link is held until it is. The same logic object receives
    // it, because closing the frame did not replace it.
    ui.OpenStorePage("chest", true);
    ASSERT_TRUE(StepUntil([&] { return logic->Link() == "chest"; }));
}

} // namespace
} // namespace skarn::test
