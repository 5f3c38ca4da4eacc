// The common dialog: view update from the data, button actions, toggles, reward flights, reuse of the one
// frame and the queue of opens that meet a displayed dialog.
#include <gtest/gtest.h>

#include "framework/ui/images/OrnImage.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/PriceButton.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using Btn = CommonDialogData::ButtonData;
constexpr const char* ID = CommonDialogLogic::RES_ID;

// One frame and one logic object serve the dialogs a test opens in turn. A body therefore calls
// Use first, and closes to Hide before the next Open; a dialog opened over a displayed one would
// be queued instead.
class CommonDialogTest : public UiTest {
protected:
    // The animated screen gives transitions that can be caught between frames; tests that do not
    // look at them pass false.
    void Use(bool animated) { AddScreen(skarnkit::CommonDialog(animated)); }
    eng::SceneObject* Obj(const std::string& path) { return ui::FindObj(Root(ID), path); }
    // A missing Text gives a marker string, so a wrong path fails the comparison instead of
    // crashing.
    std::string TextAt(const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(ID), path);
        return t ? t->text() : "<none>";
    }
    // Reads the object's own flag, not that of its parents, so a slot can be active inside a
    // hidden row. A path that finds nothing counts as inactive as well.
    bool Active(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        return o != nullptr && o->activeSelf();
    }
    void Click(const std::string& path) { ui::FindComp<eng::Button>(Root(ID), path)->onClick.Invoke(); }
    static CommonDialogDataPtr Titled(const std::string& title) {
        auto d = std::make_shared<CommonDialogData>();
        d->Title = title;
        return d;
    }
    // Hide, not Closed: the frame stays and the next Open takes it up again.
    void CloseToHide() {
        CommonDialogLogic::Close(nullptr);
        ASSERT_TRUE(StepTo(ID, FS::Hide));
    }
};

TEST_F(CommonDialogTest, ViewFollowsTheData) {
    Use(false);
    struct Case {
        const char* name;
        int rowCount;
        std::vector<bool> slots;
        const char* content;
        const char* remark;
    } cases[] = {
        {"five redeemers", 5, {true, true, true}, "text", ""},
        {"one redeemer", 1, {true, false, false}, "", "remark"},
        {"no row", 0, {false, false, false}, "", ""},
    };
    const char* slotNames[] = {"Redeemer", "Redeemer (1)", "Redeemer (2)"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Titled(c.name);
        d->Content = c.content;
        d->Remark = c.remark;
        // Gold and diamond take turns with amounts from 10 up. Five entries give 10 to 14, of
        // which the three slots show 10, 11 and 12; slot 1 reads 11 with the dia_l icon.
        for (int i = 0; i < c.rowCount; ++i)
            d->RedeemerIcons.push_back(R(i % 2 ? "resource_diamond" : "resource_gold", 10 + i));
        CommonDialogLogic::Open(d);
        ASSERT_TRUE(StepTo(ID, FS::Ready));
        EXPECT_EQ(TextAt("Title/Text"), c.name);
        EXPECT_EQ(Active("Body/Content"), std::string(c.content) != "");
        EXPECT_EQ(Active("Body/Remark"), std::string(c.remark) != "");
        EXPECT_EQ(Active("Body/Redeemers"), c.rowCount > 0);
        EXPECT_FALSE(Active("Body/Redeemer"));
        for (int i = 0; i < 3; ++i) {
            const std::string slot = std::string("Body/Redeemers/") + slotNames[i];
            if (c.rowCount == 0) break;
            EXPECT_EQ(Active(slot), c.slots[static_cast<std::size_t>(i)]) << slot;
            if (!c.slots[static_cast<std::size_t>(i)]) continue;
            EXPECT_EQ(TextAt(slot + "/Quantity"), std::to_string(10 + i));
            EXPECT_EQ(ui::Icon(Obj(slot + "/IconBG/Icon"))->AssetName(), i % 2 ? "dia_l" : "gold_l");
        }
        // No button entry: no button shown.
        EXPECT_FALSE(Active("BottomButtons/Cancel"));
        EXPECT_FALSE(Active("BottomButtons/Confirm"));
        EXPECT_FALSE(Active("BottomButtons/Purchase"));
        // The cases go from five icons to one to none on the same frame, so slots left over from
        // the case before would be noticed.
        CloseToHide();
    }
}

TEST_F(CommonDialogTest, SingleRedeemerAndButtonsWithUnknownIdKeepTheIcon) {
    Use(false);
    auto d = Titled("buy");
    d->RedeemerData = R("resource_gold", 7);
    // The arguments are the label, the action, whether the click closes the dialog, and the price,
    // which the purchase entry hands on to its PriceButton.
    d->CancelButtonData = std::make_shared<Btn>("no", nullptr, true, nullptr);
    d->PurchaseButtonData = std::make_shared<Btn>("buy it", nullptr, true, R("resource_diamond", 30));
    CommonDialogLogic::Open(d);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_TRUE(Active("Body/Redeemer"));
    EXPECT_EQ(TextAt("Body/Redeemer/Text"), "7");
    EXPECT_EQ(ui::Icon(Obj("Body/Redeemer/Image"))->AssetName(), "gold_s");
    EXPECT_EQ(TextAt("BottomButtons/Cancel/IconText/Text"), "no");
    EXPECT_FALSE(Active("BottomButtons/Confirm"));
    auto* price = ui::FindComp<PriceButton>(Root(ID), "BottomButtons/Purchase");
    EXPECT_EQ(price->buttonContent, "buy it");
    EXPECT_EQ(price->price()->ID, "resource_diamond");
    CloseToHide();

    // An unknown id still sets the amount, 4, but leaves the icon alone: gold_s is what the dialog
    // before put on the reused frame.
    auto unknown = Titled("odd");
    unknown->RedeemerData = R("no_such", 4);
    CommonDialogLogic::Open(unknown);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_EQ(TextAt("Body/Redeemer/Text"), "4");
    EXPECT_EQ(ui::Icon(Obj("Body/Redeemer/Image"))->AssetName(), "gold_s");
}

TEST_F(CommonDialogTest, ShortFormHasOneClosingOkButton) {
    Use(false);
    CommonDialogLogic::Open("Title", "Body");
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_EQ(TextAt("BottomButtons/Confirm/IconText/Text"), "T:ID_COMMON_OK");
    Click("BottomButtons/Confirm");
    EXPECT_TRUE(StepTo(ID, FS::Hide));
}

TEST_F(CommonDialogTest, ClosingActionRunsAfterHideAndItsOpenShowsInTheSameFrame) {
    Use(false);
    // UnInitialized stands for an action that has not run, as a dialog whose button was clicked
    // cannot be in that state.
    FS stateAtAction = FS::UnInitialized;
    auto second = Titled("second");
    auto first = Titled("first");
    first->ConfirmButtonData = std::make_shared<Btn>(
        "ok",
        [&] {
            // The state is read before the nested Open. As the dialog is already at Hide, the
            // second one is shown straight away and does not have to queue.
            stateAtAction = StateOf(ID);
            CommonDialogLogic::Open(second);
        },
        true, nullptr);
    auto logic = CommonDialogLogic::Open(first);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    orn::GUIFrame* frame = Frame(ID);
    Click("BottomButtons/Confirm");
    ASSERT_TRUE(th().StepUntil([&] { return stateAtAction != FS::UnInitialized; }, 30));
    EXPECT_EQ(stateAtAction, FS::Hide);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_EQ(Frame(ID), frame);
    EXPECT_EQ(TextAt("Title/Text"), "second");
    EXPECT_EQ(CommonDialogLogic::GetLogic(), logic);
    EXPECT_EQ(logic->Data(), second);
}

TEST_F(CommonDialogTest, ActionWithoutCloseRunsAtOnceAndTheDialogStays) {
    Use(false);
    int runs = 0;
    auto d = Titled("stay");
    d->ConfirmButtonData = std::make_shared<Btn>(
        "ok", [&] { ++runs; }, false, nullptr);
    // Neither an action nor a close: the click must be accepted and do nothing.
    d->CancelButtonData = std::make_shared<Btn>("nothing", nullptr, false, nullptr);
    CommonDialogLogic::Open(d);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    Click("BottomButtons/Confirm");
    Click("BottomButtons/Cancel");
    th().Step(3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(StateOf(ID), FS::Ready);
}

TEST_F(CommonDialogTest, ToggleHandlersBelongToTheShownDialog) {
    Use(false);
    std::vector<std::string> heard;
    auto a = Titled("a");
    a->Togglelabel = "remember a";
    a->ToggleValue = true;
    a->ToggleOnValueChanged = [&](bool v) { heard.push_back("a" + std::to_string(v)); };
    auto b = Titled("b");
    b->Togglelabel = "remember b";
    b->ToggleValue = false;
    b->ToggleOnValueChanged = [&](bool v) { heard.push_back("b" + std::to_string(v)); };

    CommonDialogLogic::Open(a);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    // The pointer stays good for both dialogs because they share the frame.
    auto* toggle = ui::FindComp<eng::Toggle>(Root(ID), "Body/ToggleWrapper/Toggle");
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(Active("Body/ToggleWrapper"));
    EXPECT_EQ(TextAt("Body/ToggleWrapper/Toggle/Label"), "remember a");
    CloseToHide();
    CommonDialogLogic::Open(b);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(heard.empty()) << "setting the initial value calls no handler";
    // Going from off to on calls the handler of b alone; a's must be gone by the time b is shown.
    // std::to_string(true) is 1, hence b1.
    toggle->SetIsOn(true);
    EXPECT_EQ(heard, std::vector<std::string>{"b1"});
    CloseToHide();

    CommonDialogLogic::Open(Titled("plain"));
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_FALSE(Active("Body/ToggleWrapper"));
}

TEST_F(CommonDialogTest, PlayAnimFliesTheShownRedeemersAndCompletesOnce) {
    Use(false);
    FakeFlight& fl = flight();
    int completions = 0;

    auto single = Titled("single");
    single->RedeemerData = R("resource_gold", 50);
    single->PlayAnim = true;
    auto logic = CommonDialogLogic::Open(single);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    // The flight gets the icon's x and y, with z set to 0: (12, 34, 56) becomes (12, 34, 0).
    Obj("Body/Redeemer/Image")->transform()->SetPosition({12.0f, 34.0f, 56.0f});
    ASSERT_TRUE(logic->PlayAnim);
    logic->PlayAnim([&] { ++completions; });
    ASSERT_EQ(fl.flights.size(), 1u);
    EXPECT_EQ(fl.flights[0].id, "resource_gold");
    EXPECT_EQ(fl.flights[0].point, eng::Vector3(12.0f, 34.0f, 0.0f));
    fl.flights[0].done();
    EXPECT_EQ(completions, 1);
    CloseToHide();

    fl.flights.clear();
    completions = 0;
    auto row = Titled("row");
    // Both the single redeemer and the row are set, and the row wins: no resource_xp flies. Four
    // icons meet three slots, so the fourth, a second resource_gold, has no flight either.
    row->RedeemerData = R("resource_xp", 1);
    row->RedeemerIcons = {R("resource_gold", 1), R("resource_diamond", 2), R("bp_t1", 3),
                          R("resource_gold", 4)};
    row->PlayAnim = true;
    CommonDialogLogic::Open(row);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    ASSERT_TRUE(logic->PlayAnim);
    logic->PlayAnim([&] { ++completions; });
    ASSERT_EQ(fl.flights.size(), 3u);
    EXPECT_EQ(fl.flights[0].id, "resource_gold");
    EXPECT_EQ(fl.flights[2].id, "bp_t1");
    for (auto& f : fl.flights)
        f.done();
    EXPECT_EQ(completions, 1);
    CloseToHide();

    auto none = Titled("none");
    none->PlayAnim = true;
    CommonDialogLogic::Open(none);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    // The data asks for the animation, but with nothing to fly the logic's function is empty, so a
    // caller has to test it before the call. The function left by the row must not survive.
    EXPECT_FALSE(logic->PlayAnim);
    CloseToHide();

    // The last data and its animation stay with the hidden dialog's logic.
    EXPECT_EQ(CommonDialogLogic::GetLogic(), logic);
    EXPECT_EQ(logic->Data(), none);
}

TEST_F(CommonDialogTest, WithoutFlightControllerTheCompletionRunsAtOnce) {
    Use(false);
    auto d = Titled("single");
    d->RedeemerData = R("resource_gold", 50);
    d->PlayAnim = true;
    auto logic = CommonDialogLogic::Open(d);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    int completions = 0;
    // This test does not call flight(), so there is no fake to take the flight. The completion
    // comes before PlayAnim returns, with no frame stepped.
    logic->PlayAnim([&] { ++completions; });
    EXPECT_EQ(completions, 1);
}

TEST_F(CommonDialogTest, OpensMeetingADisplayedDialogWaitInOrder) {
    Use(true);
    // A case brings dialog A to one state before B and C arrive. An empty reach leaves it loading,
    // as no frame has passed since Open.
    struct Case {
        const char* name;
        std::function<void()> reach;
    } cases[] = {
        {"loading", [] {}},
        {"transition in", [this] { ASSERT_TRUE(StepTo(ID, FS::TransitionIn)); }},
        {"ready", [this] { ASSERT_TRUE(StepTo(ID, FS::Ready)); }},
        {"closing",
         [this] {
             ASSERT_TRUE(StepTo(ID, FS::Ready));
             CommonDialogLogic::Close(nullptr);
             ASSERT_EQ(StateOf(ID), FS::TransitionOut);
         }},
    };
    std::vector<std::string> clicked;
    auto make = [&](const std::string& title) {
        auto d = Titled(title);
        // The title is captured by value, as make's argument may be gone when the click comes. The
        // button does not close, so a click just tells which dialog's data is behind it.
        d->ConfirmButtonData = std::make_shared<Btn>(
            "ok", [&clicked, title] { clicked.push_back(title); }, false, nullptr);
        return d;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicked.clear();
        CommonDialogLogic::Open(make("A"));
        c.reach();
        auto logic = CommonDialogLogic::Open(make("B"));
        CommonDialogLogic::Open(make("C"));
        ASSERT_TRUE(logic);
        EXPECT_EQ(logic->QueuedCount(), 2u);
        th().Step(2);
        if (StateOf(ID) == FS::Ready) {
            EXPECT_EQ(TextAt("Title/Text"), "A");
            Click("BottomButtons/Confirm");
            EXPECT_EQ(clicked, std::vector<std::string>{"A"});
        }
        for (const char* next : {"B", "C"}) {
            // In the closing case A is already on its way out and must not be closed again.
            // Otherwise the dialog shown has to reach Ready before Close.
            if (StateOf(ID) != FS::TransitionOut) {
                ASSERT_TRUE(StepTo(ID, FS::Ready));
                CommonDialogLogic::Close(nullptr);
            }
            // Between two dialogs the frame passes through Hide and comes back with the next data,
            // without another Open call from the test.
            ASSERT_TRUE(StepTo(ID, FS::Hide));
            ASSERT_TRUE(StepTo(ID, FS::Ready));
            EXPECT_EQ(TextAt("Title/Text"), next);
            Click("BottomButtons/Confirm");
            EXPECT_EQ(clicked.back(), next);
        }
        EXPECT_EQ(logic->QueuedCount(), 0u);
        CloseToHide();
        th().Step(2);
        EXPECT_EQ(StateOf(ID), FS::Hide);
    }
}

TEST_F(CommonDialogTest, NetworkingHookOpensTheDialog) {
    Use(false);
    CommonDialogNetHook hook;
    orn::NetHooks::SetCommonDialog(&hook);
    int retries = 0;
    orn::NetDialogData d;
    d.Title = "Network";
    d.Content = "lost";
    d.ConfirmLabel = "retry";
    d.ConfirmAction = [&] { ++retries; };
    orn::NetHooks::CommonDialog().Open(d);
    // The hook lives on this function's stack, so it is taken out before the test ends. The dialog
    // already opened does not need it, as the retry below works without it.
    orn::NetHooks::SetCommonDialog(nullptr);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_EQ(TextAt("Title/Text"), "Network");
    EXPECT_EQ(TextAt("BottomButtons/Confirm/IconText/Text"), "retry");
    Click("BottomButtons/Confirm");
    ASSERT_TRUE(StepTo(ID, FS::Hide));
    // StepTo can stop as soon as Hide is reached, and a closing button's action runs once the
    // dialog is hidden, so one more frame gives it time to run.
    th().Step();
    EXPECT_EQ(retries, 1);
}

} // namespace
} // namespace skarn::test
