// The common popup (actions as closing starts, dead buttons while closing, queued reopens) and the info
// popup.
#include <gtest/gtest.h>

#include "framework/ui/images/OrnImage.h"
#include "game/ui/CommonPopup.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using Btn = CommonPopupData::ButtonData;
constexpr const char* ID = CommonPopupLogic::RES_ID;
constexpr const char* INFO = CommonInfoPopupLogic::RES_ID;

// Paths given to these helpers are resolved from the root of the named screen, so a test must have
// opened that screen first.
class CommonPopupTest : public UiTest {
protected:
    std::string TextAt(const std::string& id, const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        return t ? t->text() : "<none>";
    }
    // Runs the button's handlers synchronously, with no frame step, so effects can be checked on
    // the next line. The button must exist, as the lookup result is used directly.
    void Click(const std::string& id, const std::string& path) {
        ui::FindComp<eng::Button>(Root(id), path)->onClick.Invoke();
    }
    // Looks only in the common popup and reads the object's own flag. A missing object counts as
    // inactive too.
    bool Active(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(Root(ID), path);
        return o != nullptr && o->activeSelf();
    }
    // With closes false, confirming runs the action but leaves the popup open. Cancel has no
    // action and just closes.
    CommonPopupDataPtr Data(const std::string& title, std::function<void()> confirm, bool closes = true) {
        auto d = std::make_shared<CommonPopupData>();
        d->Title = title;
        d->ConfirmButtonData = std::make_shared<Btn>("ok", std::move(confirm), closes, nullptr);
        d->CancelButtonData = std::make_shared<Btn>("no", nullptr, true, nullptr);
        return d;
    }
};

TEST_F(CommonPopupTest, ActionsRunAsClosingStartsAndOnlyOnce) {
    AddScreen(skarnkit::CommonPopup(true));
    // One entry per confirm action, holding the popup's state at that moment, so its size counts
    // the runs.
    std::vector<FS> states;
    CommonPopupLogic::Open(Data("A", [&] { states.push_back(StateOf(ID)); }));
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    Click(ID, "BottomButtons/Confirm");
    EXPECT_EQ(states, std::vector<FS>{FS::TransitionOut});
    // No frame is stepped since the first click, so the popup is still closing when these two
    // arrive.
    Click(ID, "BottomButtons/Confirm");
    Click(ID, "BottomButtons/Cancel");
    EXPECT_EQ(states.size(), 1u) << "buttons are dead while the popup closes";
    ASSERT_TRUE(StepTo(ID, FS::Hide));

    // The next show makes them live again.
    CommonPopupLogic::Open(Data(
        "B", [&] { states.push_back(StateOf(ID)); }, false));
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    Click(ID, "BottomButtons/Confirm");
    Click(ID, "BottomButtons/Confirm");
    // One run from A plus two from B: a button that doesn't close the popup stays live between
    // clicks.
    EXPECT_EQ(states.size(), 3u);
    EXPECT_EQ(StateOf(ID), FS::Ready);
}

TEST_F(CommonPopupTest, ReopenFromAnActionShowsAfterHide) {
    AddScreen(skarnkit::CommonPopup(true));
    std::vector<std::string> ran;
    // The first action captures this by reference, so it must outlive the click that runs it.
    auto second = Data("second", [&] { ran.push_back("second"); });
    CommonPopupLogic::Open(Data("first", [&] {
        ran.push_back("first");
        CommonPopupLogic::Open(second);
    }));
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    // Kept to check below that the reopen reuses this frame rather than building another.
    orn::GUIFrame* frame = Frame(ID);
    Click(ID, "BottomButtons/Confirm");
    auto logic = CommonPopupLogic::GetLogic();
    ASSERT_TRUE(logic);
    EXPECT_EQ(logic->QueuedCount(), 1u);
    EXPECT_EQ(logic->Data()->Title, "first") << "the closing view and its handlers keep their data";
    ASSERT_TRUE(StepTo(ID, FS::Hide));
    // Nothing calls Open again here; the queued data brings the popup back by itself once it has
    // hidden.
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_EQ(Frame(ID), frame);
    EXPECT_EQ(TextAt(ID, "Title/Text"), "second");
    Click(ID, "BottomButtons/Confirm");
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST_F(CommonPopupTest, HiddenPopupTakesNewDataAtOnceAndShowsIt) {
    AddScreen(skarnkit::CommonPopup(false));
    CommonPopupLogic::Open("Hello", "World");
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_EQ(TextAt(ID, "BottomButtons/Confirm/IconText/Text"), "T:ID_COMMON_OK");
    EXPECT_FALSE(Active("BottomButtons/Cancel"));
    EXPECT_FALSE(Active("Body/Redeemer"));
    Click(ID, "BottomButtons/Confirm");
    // The popup must be fully hidden before the next Open, or the data would be queued as in the
    // reopen test.
    ASSERT_TRUE(StepTo(ID, FS::Hide));

    // No content or buttons are set, so those parts, used by the previous show, must be switched
    // off.
    auto d = std::make_shared<CommonPopupData>();
    d->Title = "Reward";
    d->RedeemerData = R("resource_diamond", 9);
    CommonPopupLogic::Open(d);
    // Checked before any step: Open itself swaps the data, and keeps the caller's object, not a
    // copy.
    EXPECT_EQ(CommonPopupLogic::GetLogic()->Data(), d);
    ASSERT_TRUE(StepTo(ID, FS::Ready));
    EXPECT_TRUE(Active("Body/Redeemer"));
    EXPECT_EQ(TextAt(ID, "Body/Redeemer/Text"), "9");
    EXPECT_EQ(ui::Icon(ui::FindObj(Root(ID), "Body/Redeemer/Image"))->AssetName(), "dia_s");
    EXPECT_FALSE(Active("Body/Content"));
    EXPECT_FALSE(Active("BottomButtons/Confirm"));
    // Without buttons the close button still closes it.
    Click(ID, "Title/CloseButton");
    EXPECT_TRUE(StepTo(ID, FS::Hide));
}

TEST_F(CommonPopupTest, InfoPopupShowsItsTextsAndIsDestroyedOnClose) {
    AddScreen(skarnkit::InfoPopup(false));
    CommonInfoPopupLogic::Open("Terms", "long text");
    ASSERT_TRUE(StepTo(INFO, FS::Ready));
    EXPECT_EQ(TextAt(INFO, "Title/Text"), "Terms");
    EXPECT_EQ(TextAt(INFO, "Body/Scroll View/Viewport/Content/TextWrapper/Text"), "long text");
    Click(INFO, "Title/CloseButton");
    // Unlike the common popup, which stays at Hide, this one's frame goes away, so the wait is for
    // a null lookup.
    EXPECT_TRUE(th().StepUntil([&] { return Frame(INFO) == nullptr; }, 30));
}

TEST_F(CommonPopupTest, TwoInfoPopupsInOneFrameShowOneAfterTheOther) {
    AddScreen(skarnkit::InfoPopup(false));
    CommonInfoPopupLogic::Open("first", "1");
    CommonInfoPopupLogic::Open("second", "2");
    ASSERT_TRUE(StepTo(INFO, FS::Ready));
    // Extra frames give the second popup a chance to replace the first, if it did not wait.
    th().Step(3);
    EXPECT_EQ(TextAt(INFO, "Title/Text"), "first");
    EXPECT_FALSE(Warned("Opening,u should not open another frame."));
    // The second waits for the first to go, then shows.
    Click(INFO, "Title/CloseButton");
    ASSERT_TRUE(th().StepUntil(
        [&] {
            // No frame may exist between the two popups, hence the null check. The title is needed
            // as well, since the first popup also matches Ready.
            return Frame(INFO) != nullptr && Frame(INFO)->State() == FS::Ready &&
                   TextAt(INFO, "Title/Text") == "second";
        },
        60));
    EXPECT_EQ(frames::WaitingOpens(), 0u);
}

} // namespace
} // namespace skarn::test
