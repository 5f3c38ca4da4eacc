// The chest-slots-full dialog: what Reset fills, what the view shows and what its buttons do.
#include "framework/ui/images/OrnImage.h"
#include "game/ui/PriceButton.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

// The tests share one order: EnterResult makes the dialog's controller available, Reset fills its
// data, and Open then shows a view built from that data. Widgets are found by path under the open
// frame's root.
class MatchResultDialogTest : public MatchResultTest {
protected:
    // Waits up to 30 steps for the frame to be ready. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void Open() {
        fm().Open(MatchResultView::DIALOG_FRAME);
        ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 30));
    }
    std::string TextAt(const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(fm().GetFrame(MatchResultView::DIALOG_FRAME)->Root(), path);
        return t ? t->text() : "<none>";
    }
    eng::SceneObject* At(const std::string& path) {
        return ui::FindObj(fm().GetFrame(MatchResultView::DIALOG_FRAME)->Root(), path);
    }
};

TEST_F(MatchResultDialogTest, ResetFillsTheTextsIconAndPriceOfTheWonChest) {
    // The 7200 becomes the price of 12 checked below, one diamond for each 600.
    WinChest("c1", 7200);
    EnterResult();
    Dialog()->Reset(nullptr, nullptr);
    const auto& d = Dialog()->Data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titleText, "<ID_CHEST_SLOTS_FULL>");
    EXPECT_EQ(d->contentText, "<ID_CHEST_SLOTS_FULL_DESC>");
    EXPECT_EQ(d->closeText, "<ID_RESULT_CHEST_GIVEUP>");
    EXPECT_EQ(d->okText, "<ID_RESULT_CHEST_OPEN_NOW>");
    EXPECT_EQ(d->iconName, "chest_wood_s");
    ASSERT_NE(d->price, nullptr);
    EXPECT_EQ(d->price->ID, "resource_diamond");
    EXPECT_EQ(d->price->Quantity, 12);
    Open();
    EXPECT_EQ(TextAt("Title/Text"), "<ID_CHEST_SLOTS_FULL>");
    EXPECT_EQ(TextAt("Body/Content"), "<ID_CHEST_SLOTS_FULL_DESC>");
    EXPECT_EQ(TextAt("BottomButtons/Close/IconText/Text"), "<ID_RESULT_CHEST_GIVEUP>");
    EXPECT_TRUE(At("Body/Icon")->activeSelf());
    // Compares the price objects themselves, so the button has to hold the very price that Reset
    // made and not an equal one.
    EXPECT_EQ(At("BottomButtons/Ok")->GetComponent<PriceButton>()->price(), d->price);
}

TEST_F(MatchResultDialogTest, WithoutAChestThereIsNoIconAndNoPrice) {
    // The first pass has no match rewards at all, the second has a chest with an id but no box.
    // Both must still give a dialog with its texts.
    for (bool box : {false, true}) {
        SCOPED_TRACE(box);
        auto r = std::make_shared<proto::BattleMatchingResolve>();
        if (box) r->mutable_matchchest()->set_chestid("c1"); // a chest without its box
        battle->UpdateMatchRewards(box ? r : nullptr);
        EnterResult();
        Dialog()->Reset(nullptr, nullptr);
        EXPECT_EQ(Dialog()->Data()->iconName, "");
        EXPECT_EQ(Dialog()->Data()->price, nullptr);
        Open();
        EXPECT_FALSE(At("Body/Icon")->activeSelf());
        EXPECT_EQ(TextAt("Title/Text"), "<ID_CHEST_SLOTS_FULL>");
        // Leaves the result state so that the next pass can enter it afresh with other rewards.
        ctl->BackHome();
        th().Step(30);
    }
}

TEST_F(MatchResultDialogTest, ButtonsRunTheLatestResetsHandlersOrCloseTheDialog) {
    EnterResult();
    std::vector<std::string> clicks;
    Dialog()->Reset([&] { clicks.push_back("ok1"); }, [&] { clicks.push_back("close1"); });
    // The second Reset replaces both handlers of the first, so a press runs one handler and not
    // two.
    Dialog()->Reset([&] { clicks.push_back("ok2"); }, [&] { clicks.push_back("close2"); });
    Open();
    Press("Ok");
    Press("Close");
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok2", "close2"}));
    // With handlers set, neither press closes the dialog; closing is then left to the handler.
    EXPECT_EQ(StateOf(MatchResultView::DIALOG_FRAME), FS::Ready);
    // Clears the handlers while the dialog is open, so the next press falls back to closing it.
    Dialog()->Reset(nullptr, nullptr);
    Press("Ok");
    th().Step(30);
    EXPECT_EQ(fm().GetFrame(MatchResultView::DIALOG_FRAME), nullptr) << "closed by itself, so destroyed";
    ctl->BackHome();
    th().Step(30);
    // The first press destroyed the frame, so Close needs a new round to show the same fallback.
    EnterResult();
    Dialog()->Reset(nullptr, nullptr);
    Open();
    Press("Close");
    th().Step(30);
    EXPECT_EQ(fm().GetFrame(MatchResultView::DIALOG_FRAME), nullptr);
}

TEST_F(MatchResultDialogTest, AHandlerThatClosesTheDialogRunsToItsEnd) {
    EnterResult();
    int runs = 0;
    Dialog()->Reset(nullptr, [&] {
        ++runs;
        fm().Close(MatchResultView::DIALOG_FRAME, nullptr, true);
        // Runs after the frame that owns the pressed button was told to close. Reaching HomeState
        // shows that the handler and its captures lasted through that call.
        ctl->BackHome();
    });
    Open();
    Press("Close");
    th().Step(30);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Active(), "HomeState");
}

} // namespace
} // namespace skarn::test
