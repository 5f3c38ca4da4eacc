// The block screen through the real frame manager and the authored layers: reference counts, the
// raycast switch, the delayed loading icon, main-panel transitions and the calls made while it loads.
#include <gtest/gtest.h>

#include <sstream>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/ui/screens/BlockScreen.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/CommonKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Drives a BlockScreenView by direct calls, by advancing game time and by switching main panels,
// then compares its two counters with what the loaded screen does. A test adds the view, steps
// frames until the screen's frame is Ready, makes its calls and reads the result as one short
// string. The counters come from the view, while the blocker and icon flags come from the frame's
// logic, so a mismatch between request and effect shows up. Tests that skip the wait for Ready
// cover calls made while the root is still loading or has failed to load.
class BlockScreenTest : public GuiFixture {
protected:
    BlockScreenTest() {
        Prepare(*GUIFrameLayerConfig::LoadBuiltin());
        AddScreen(guikit::BlockScreen());
        AddScreen(guikit::FullScreen("ui_panel_a", true));
        AddScreen(guikit::FullScreen("ui_panel_b", true));
    }

    // GameMgr takes ownership and the fixture keeps only a raw pointer, which is valid until
    // RemoveView. A test that removes the view must call this again before it uses the pointer.
    BlockScreenView* AddView() {
        view = App::GameMgr().AddView(std::make_unique<BlockScreenView>());
        return view;
    }
    // A missing frame counts as "not there yet", so this can be called before the frame exists or
    // while it is being replaced. It returns false if the state is not seen within the given
    // number of frames.
    bool StepTo(const std::string& id, FS state, int frames = 30) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; },
                              frames);
    }
    // Returns void because the ASSERT macros leave the function with a plain return. The lines
    // logged while loading are cleared at the end, so later log checks see only what the test
    // itself caused.
    void StartReady() {
        ASSERT_NE(AddView(), nullptr);
        ASSERT_TRUE(StepTo(BlockScreenView::RES_ID, FS::Ready));
        th().ClearLines();
    }
    // Looked up again on each call, because the frame can be destroyed and rebuilt during a test.
    // The result is null without a frame or when the frame carries another kind of logic.
    BlockScreenFrameLogic* Logic() {
        GUIFrame* f = fm().GetFrame(BlockScreenView::RES_ID);
        return f ? dynamic_cast<BlockScreenFrameLogic*>(f->Logic()) : nullptr;
    }
    // Any missing link, from the frame to the raycast component, reads as "not blocking". An "r"
    // in the observed string therefore also covers a screen that is not loaded.
    bool Raycast() {
        BlockScreenFrameLogic* l = Logic();
        return l && l->blockRaycast() && l->blockRaycast()->raycastTarget;
    }
    bool IconShown() {
        BlockScreenFrameLogic* l = Logic();
        return l && l->loading() && l->loading()->activeSelf();
    }
    // "<block>,<icon>,<R|r>,<L|->"
    std::string Observed() {
        std::ostringstream s;
        // The counts come straight from the view, so they are current even before the root loads.
        // One block with icon plus one without reads "2,1,R,-" until the icon delay has passed.
        s << view->blockReferenceCount() << "," << view->loadingIconReferenctCount() << ","
          << (Raycast() ? "R" : "r") << "," << (IconShown() ? "L" : "-");
        return s.str();
    }
    // Steps: "B+"/"B-" block with/without icon, "U+"/"U-" unblock, "t<ms>" advance game time,
    // "=<expected>" compare with Observed().
    void Run(const std::vector<std::string>& steps, const std::string& name) {
        // Total game time so far, used only to place a failed comparison on the timeline of its
        // case.
        double elapsed = 0.0;
        for (const std::string& s : steps) {
            if (s == "B+" || s == "B-") {
                view->BlockScreen(s[1] == '+');
            } else if (s == "U+" || s == "U-") {
                view->UnBlockScreen(s[1] == '+');
            } else if (s[0] == 't') {
                // Dividing by 1000.0 keeps the fraction: "t300" gives 0.3 s, where an integer
                // division would give 0 and advance nothing.
                const double sec = std::stoi(s.substr(1)) / 1000.0;
                th().StepFor(sec);
                elapsed += sec;
            } else if (s[0] == '=') {
                EXPECT_EQ(Observed(), s.substr(1)) << name << " at " << elapsed * 1000.0 << " ms";
            }
        }
    }

    BlockScreenView* view = nullptr;
    eng::PointerSim pointer;
};

// The icon delay runs from the moment the icon count leaves zero. With overlapping requests at 0
// and 200 ms, the icon is absent at 460 and present at 520, so the second request does not restart
// the wait. With a block at 0, an unblock at 200 and a block at 300, it is absent at 560 and 760
// and present at 820, so the cancelled wait does not carry over.
TEST_F(BlockScreenTest, CallSequencesSwitchBlockerAndIcon) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases = {
        {"answered within 500 ms: no icon",
         {"=0,0,r,-", "B+", "=1,1,R,-", "t300", "=1,1,R,-", "U+", "=0,0,r,-", "t500", "=0,0,r,-"}},
        {"two overlapping requests",
         {"B+", "t200", "B+", "=2,2,R,-", "t260", "=2,2,R,-", "t60", "=2,2,R,L", "U+", "=1,1,R,L", "t600",
          "=1,1,R,L", "U+", "=0,0,r,-"}},
        {"block, unblock, block again within 500 ms",
         {"B+", "t200", "U+", "t100", "B+", "=1,1,R,-", "t260", "=1,1,R,-", "t200", "=1,1,R,-", "t60",
          "=1,1,R,L", "U+", "=0,0,r,-"}},
        {"unblock at 0/0 stays at 0",
         {"U+", "=0,0,r,-", "U-", "=0,0,r,-", "B-", "=1,0,R,-", "U-", "=0,0,r,-"}},
        {"icon block, plain unblock: input passes, icon stays",
         {"B+", "U-", "=0,1,r,-", "t520", "=0,1,r,L", "U+", "=0,0,r,-"}},
        {"plain block never shows the icon", {"B-", "t600", "=1,0,R,-", "U-", "=0,0,r,-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartReady();
        Run(c.steps, c.name);
        // Each case needs its own view, since the counters live in it. The two frames let the
        // removal take effect before the next case adds a view under the same frame id.
        App::GameMgr().RemoveView(view);
        th().Step(2);
        EXPECT_EQ(fm().GetFrame(BlockScreenView::RES_ID), nullptr) << "the view's end destroys its frame";
    }
}

TEST_F(BlockScreenTest, LogLinesCarryTheCountsAfterTheChange) {
    StartReady();
    // Nothing is blocked yet, so this shows that a clamped call is still logged, with zeros and
    // not negative counts.
    view->UnBlockScreen(true);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info,
                             "[BlockScreen] UnblockScreen called, current reference count is "
                             "0, loadingIcon reference count is 0"));
    view->BlockScreen(true);
    view->BlockScreen(false);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info,
                             "[BlockScreen] BlockScreen called, current reference count is 2, "
                             "loadingIcon reference count is 1"));
    EXPECT_TRUE(Raycast());

    th().ClearLines();
    // The level is set through a static call and would outlast this test, so it is put back at the
    // end. The checks in between are non-fatal EXPECTs, which means a failure there still reaches
    // the restoring line.
    Logger::SetLevel(Logger::LogLevel::Warning);
    view->UnBlockScreen(false);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Info, "[BlockScreen]")) << "message level off: no line";
    // Silencing the log must not skip the work: the count still drops from 2 to 1.
    EXPECT_EQ(view->blockReferenceCount(), 1);
    Logger::SetLevel(Logger::LogLevel::Msg);
}

TEST_F(BlockScreenTest, CallsBeforeTheRootLoadsAreCountedAndAppliedWhenReady) {
    ASSERT_NE(AddView(), nullptr);
    // The frame exists at once although its root is not loaded, which is the state the next two
    // calls are meant to hit.
    ASSERT_NE(fm().GetFrame(BlockScreenView::RES_ID), nullptr);
    view->BlockScreen(true);
    view->BlockScreen(false);
    EXPECT_EQ(view->blockReferenceCount(), 2);
    EXPECT_EQ(view->loadingIconReferenctCount(), 1);
    ASSERT_TRUE(StepTo(BlockScreenView::RES_ID, FS::Ready));
    EXPECT_TRUE(Raycast()) << "the pending blocks hold input as soon as the root is there";
    // The wait for the icon starts when the pending counts are applied, so time spent loading does
    // not count towards the 500 ms.
    EXPECT_FALSE(IconShown());
    th().StepFor(0.52);
    EXPECT_TRUE(IconShown()) << "the icon follows 500 ms after the counts were applied";

    // Releasing the plain block first leaves the counts at 1 and 1, and the icon request alone
    // must keep input blocked.
    view->UnBlockScreen(false);
    EXPECT_TRUE(Raycast()) << "one request still open";
    view->UnBlockScreen(true);
    EXPECT_EQ(Observed(), "0,0,r,-");
}

TEST_F(BlockScreenTest, UnblockBeforeTheRootLoadsKeepsCountsBalanced) {
    ASSERT_NE(AddView(), nullptr);
    view->BlockScreen(true);
    view->UnBlockScreen(true);
    ASSERT_TRUE(StepTo(BlockScreenView::RES_ID, FS::Ready));
    // Waits past the 500 ms delay, so an icon wait left behind by the cancelled request would show
    // itself.
    th().StepFor(0.6);
    EXPECT_EQ(Observed(), "0,0,r,-");
}

TEST_F(BlockScreenTest, ViewOverAFrameThatIsAlreadyShownDrivesIt) {
    auto info = Info(BlockScreenView::RES_ID, "ui_foreground", std::make_shared<BlockScreenFrameLogic>(),
                     GUIFrameClosedType::Deactive);
    info->Persistent = true;
    // The frame is opened directly and reaches Ready before any view exists, so the view cannot
    // rely on seeing that Ready. The later comparison of info pointers proves that it adopted this
    // very frame.
    fm().Open(info);
    ASSERT_TRUE(StepTo(BlockScreenView::RES_ID, FS::Ready));
    ASSERT_NE(AddView(), nullptr);
    EXPECT_EQ(fm().GetFrame(BlockScreenView::RES_ID)->FrameInfo(), info) << "the view opens no second frame";
    view->BlockScreen(true);
    EXPECT_TRUE(Raycast());
    th().StepFor(0.52);
    EXPECT_EQ(Observed(), "1,1,R,L");
}

TEST_F(BlockScreenTest, RootThatFailsToLoadLeavesCountsHarmless) {
    // The forced load failure removes the frame, so there is no logic to apply anything to.
    // Counting must go on regardless, and the second unblock must stop at zero.
    res().Fail("ui_block_screen.prefab", -3);
    ASSERT_NE(AddView(), nullptr);
    view->BlockScreen(true);
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(BlockScreenView::RES_ID), nullptr);
    EXPECT_EQ(view->ReadyLogic(), nullptr);
    view->UnBlockScreen(true);
    view->UnBlockScreen(true);
    EXPECT_EQ(view->blockReferenceCount(), 0);
    EXPECT_EQ(view->loadingIconReferenctCount(), 0);
}

TEST_F(BlockScreenTest, MainPanelSwitchBlocksWithoutIconUntilTheNewPanelIsReady) {
    StartReady();
    // The first panel's Ready has no transition out before it: a held block stays held.
    view->BlockScreen(false);
    fm().Open(Info("ui_panel_a", "ui_panel"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::Ready));
    th().Step(); // the layer's open slot is released after the Ready frame
    EXPECT_EQ(view->blockReferenceCount(), 1) << "a first Ready removes nothing";
    view->UnBlockScreen(false);
    ASSERT_EQ(Observed(), "0,0,r,-");

    std::vector<std::string> seen;
    // This handler is added after the view, and it records the screen from inside the state
    // change. The expected strings therefore require the view's block or release to be in place
    // already when the handler runs, not a frame later.
    fm().AddStateChangedHandler([&](const GUIFrameInfoPtr& info, FS s) {
        if (info->ID == "ui_panel_a" && s == FS::TransitionOut) seen.push_back("A out:" + Observed());
        if (info->ID == "ui_panel_b" && s == FS::Ready) seen.push_back("B ready:" + Observed());
    });
    fm().Open(Info("ui_panel_b", "ui_panel"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::TransitionOut));
    EXPECT_EQ(Observed(), "1,0,R,-");
    // The raycast blocker on the foreground layer swallows the click aimed at the panel.
    auto* button = fm().GetFrame("ui_panel_a")
                       ->Root()
                       ->transform()
                       ->Find("Button")
                       ->sceneObject()
                       ->GetComponent<eng::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    pointer.Click({640.0f, 360.0f});
    EXPECT_EQ(clicks, 0);
    ASSERT_TRUE(StepTo("ui_panel_b", FS::Ready));
    // Comparing the whole list checks order and number as well: one block as the old panel leaves,
    // one release as the new one becomes Ready, and no repeats.
    EXPECT_EQ(seen, (std::vector<std::string>{"A out:1,0,R,-", "B ready:0,0,r,-"}));
    auto* buttonB = fm().GetFrame("ui_panel_b")
                        ->Root()
                        ->transform()
                        ->Find("Button")
                        ->sceneObject()
                        ->GetComponent<eng::Button>();
    int clicksB = 0;
    buttonB->onClick.AddListener([&] { ++clicksB; });
    // Same point as the first click. Since it gets through here, the earlier zero came from the
    // blocker and not from a click that missed the button.
    pointer.Click({640.0f, 360.0f});
    EXPECT_EQ(clicksB, 1) << "input passes once the new panel is ready";
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "Block screen, frame transition out."));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "Unblock screen, new frame ready."));
}

// The battle's unpaired unblock during a panel switch clears the switch's block for good: the next panel's
// Ready must not take the block of a request sent afterwards.
TEST_F(BlockScreenTest, UnpairedUnblockDuringAPanelSwitchLeavesALaterRequestBlocked) {
    StartReady();
    fm().Open(Info("ui_panel_a", "ui_panel"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::Ready));
    // Lets the layer release its open slot after the Ready frame, before the next panel is opened
    // on it.
    th().Step();
    ASSERT_EQ(Observed(), "0,0,r,-");
    fm().Open(Info("ui_panel_b", "ui_panel"));
    ASSERT_TRUE(StepTo("ui_panel_a", FS::TransitionOut));
    EXPECT_EQ(Observed(), "1,0,R,-");
    // The switch raised only the block count, so this call takes it from 1 to 0 while the icon
    // count stays clamped at 0. The panel's Ready then has no block of its own left to release.
    view->UnBlockScreen(true); // unpaired, clamped
    EXPECT_EQ(Observed(), "0,0,r,-");
    view->BlockScreen(true); // a request in flight
    ASSERT_TRUE(StepTo("ui_panel_b", FS::Ready));
    // One more frame, so that a release arriving just after Ready would also be caught.
    th().Step();
    EXPECT_EQ(view->blockReferenceCount(), 1) << "the panel's Ready leaves the request's block";
    EXPECT_TRUE(Raycast());
    view->UnBlockScreen(true); // the response
    EXPECT_EQ(Observed(), "0,0,r,-");
}

TEST_F(BlockScreenTest, ToastAndTooltipLeaveTheBlockScreenReady) {
    // These screens are registered here because the fixture only knows the block screen and the
    // two panels. Registration has to come before the calls that open them.
    AddScreen(guikit::ToastScreen());
    AddScreen(guikit::ToastItem());
    AddScreen(guikit::Tooltip());
    StartReady();
    CommonToastLogic::ShowToast("hello");
    auto cfg = std::make_shared<CommonTooltipLogic::Config>();
    cfg->message = "tip";
    cfg->screenPoint = {600.0f, 300.0f};
    CommonTooltipLogic::Open(cfg);
    ASSERT_TRUE(StepTo(CommonToastLogic::RES_ID, FS::Ready));
    ASSERT_TRUE(StepTo(CommonTooltipLogic::RES_ID, FS::Ready));
    // Checked only after both others are Ready, so opening them has had its full effect on the
    // block screen's frame.
    EXPECT_EQ(fm().GetFrame(BlockScreenView::RES_ID)->State(), FS::Ready);
}

} // namespace
} // namespace orn::testing
