// Opening and closing through the per-layer stacks and pending-open slots.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Drives the frame manager through its per-layer stacks and the slot that holds a layer's pending
// open. Tests queue an open or close, step the host frame by frame, then compare frame states, the
// ids on the stack and the recorded state events. On the "stack" layer an open is carried out by a
// later update, so checks made before and after a step mean different things. Three screens have
// no transition; "ui_slow" has one, which leaves time to act while it is still on its way out.
class GUIFrameMgrStackTest : public GuiFixture {
protected:
    GUIFrameMgrStackTest() {
        PrepareTestLayers();
        for (const char* id : {"ui_a", "ui_b", "ui_c"})
            AddScreen(guikit::FullScreen(id));
        AddScreen(guikit::FullScreen("ui_slow", true));
    }
    bool StepTo(const std::string& id, FS state) {
        // The frame is looked up again on each poll and tested for null first: it may not exist
        // before the open runs, and a destroyed screen comes back as a different object. After 20
        // steps without a match the result is false, so a stuck open fails instead of hanging.
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 20);
    }
    std::vector<std::string> StackIds(const std::string& layer) {
        std::vector<std::string> ids;
        // The list runs from the oldest entry to the top: with ui_b opened over ui_a it gives
        // {"ui_a", "ui_b"}.
        for (const auto& info : fm().GetLayerGUIFrameInfos(Layer(layer)))
            ids.push_back(info->ID);
        return ids;
    }
    GUIFrameInfoPtr OpenReady(const std::string& id, const std::string& layer = "stack") {
        auto info = Info(id, layer);
        fm().Open(info);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. A failed open therefore does not stop the calling test.
        EXPECT_TRUE(StepTo(id, FS::Ready));
        return info;
    }
    Journal events;
};

TEST_F(GUIFrameMgrStackTest, OpeningOverAReadyTopClosesItFirstAndClosingReopensIt) {
    auto a = OpenReady("ui_a");
    // Recording begins once ui_a is Ready, so the journal holds the hand-over alone and none of
    // ui_a's own loading.
    RecordStates(fm(), events);
    bool bOpened = false;
    fm().Open(Info("ui_b", "stack"), [&] { bOpened = true; });
    EXPECT_TRUE(fm().HasOpeningFrame(Layer("stack")));
    EXPECT_TRUE(events.empty()) << "carried out by the next update";
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    EXPECT_TRUE(bOpened);
    // The out-transition of ui_a ends before the frame of ui_b is even created, so the two are not
    // shown together. ui_a stops at Hide with no Closed event: its frame survives and can be shown
    // again.
    EXPECT_EQ(events, (Journal{"event:ui_a:TransitionOut", "event:ui_a:Hide", "event:ui_b:UnInitialized",
                               "event:ui_b:Loading", "event:ui_b:Loaded", "event:ui_b:TransitionIn",
                               "event:ui_b:Ready"}));
    EXPECT_EQ(StackIds("stack"), (std::vector<std::string>{"ui_a", "ui_b"}));
    // Reaching Ready does not prove the slot is empty; the check comes after one more update.
    th().Step();
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack")));
    EXPECT_EQ(fm().GetTopFrame(Layer("stack")), fm().GetFrame("ui_b"));

    events.clear();
    bool closed = false;
    // The last argument asks for the previous entry to be reopened. ui_b has no transition, so it
    // reaches Hide and runs the callback inside this call; the reopening of ui_a still needs
    // steps.
    fm().Close(
        "ui_b", [&] { closed = true; }, true);
    EXPECT_TRUE(closed);
    EXPECT_EQ(events, (Journal{"event:ui_b:TransitionOut", "event:ui_b:Hide"}));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    // No Loading or Loaded for ui_a: the kept frame is shown again as it is.
    EXPECT_EQ(events, (Journal{"event:ui_b:TransitionOut", "event:ui_b:Hide", "event:ui_a:TransitionIn",
                               "event:ui_a:Ready"}));
    EXPECT_EQ(StackIds("stack"), (std::vector<std::string>{"ui_a"})) << "reopened without a second push";
    EXPECT_EQ(fm().GetStackCount(Layer("stack"), FS::Ready), 1);
}

TEST_F(GUIFrameMgrStackTest, ATopDestroyedByItsNormalCloseStillLetsTheWaitingOpenThrough) {
    // With Destroy, the close of ui_a ends in the loss of its frame, so the open waiting on it
    // cannot count on finding a hidden frame afterwards.
    fm().Open(Info("ui_a", "stack", nullptr, GUIFrameClosedType::Destroy));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    bool opened = false;
    fm().Open(Info("ui_b", "stack"), [&] { opened = true; });
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    EXPECT_TRUE(opened);
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr);
    // The stack holds descriptors, not frames, so the entry of ui_a outlives its frame. That entry
    // is what makes going back possible.
    EXPECT_EQ(StackIds("stack"), (std::vector<std::string>{"ui_a", "ui_b"}));
    // Going back makes a new frame for the destroyed screen.
    fm().Close("ui_b", nullptr, true);
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_EQ(StackIds("stack"), (std::vector<std::string>{"ui_a"}));
}

TEST_F(GUIFrameMgrStackTest, ClosingTheOnlyEntryWithOpenPreviousReopensNothing) {
    OpenReady("ui_b");
    fm().Close("ui_b", nullptr, true);
    // Three updates give a wrongly queued reopen time to show itself before the checks.
    th().Step(3);
    EXPECT_EQ(fm().GetStackCount(Layer("stack")), 0);
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack")));
    EXPECT_EQ(fm().GetFrame("ui_b")->State(), FS::Hide);
}

TEST_F(GUIFrameMgrStackTest, BackwardForbiddenEmptiesTheStackFirst) {
    OpenReady("ui_a");
    OpenReady("ui_b");
    auto c = Info("ui_c", "stack");
    c->BackwardForbidden = true;
    // Opening ui_c throws away {"ui_a", "ui_b"} before its own push, which leaves {"ui_c"}. The
    // later close with reopening then finds nothing underneath, and both older screens stay
    // hidden.
    fm().Open(c);
    ASSERT_TRUE(StepTo("ui_c", FS::Ready));
    EXPECT_EQ(StackIds("stack"), (std::vector<std::string>{"ui_c"}));
    fm().Close("ui_c", nullptr, true);
    th().Step(3);
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Hide);
    EXPECT_EQ(fm().GetFrame("ui_b")->State(), FS::Hide);
}

TEST_F(GUIFrameMgrStackTest, SecondOpenInOneFrameIsRefused) {
    bool second = false;
    fm().Open(Info("ui_a", "stack"));
    // No step lies between the two opens, so the first still occupies the slot. The second is
    // refused, not queued: its callback stays uncalled and no frame is built even after ui_a is
    // Ready.
    fm().Open(Info("ui_b", "stack"), [&] { second = true; });
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "Opening,u should not open another frame."));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    th().Step(3);
    EXPECT_FALSE(second);
    EXPECT_EQ(fm().GetFrame("ui_b"), nullptr);
}

TEST_F(GUIFrameMgrStackTest, OnlyTheTopMayBeClosedWithOrWithoutForce) {
    // A Ready screen that is not the stack top: its stack was emptied after it opened.
    OpenReady("ui_b");
    // This drops the stack entries but leaves the frame itself on screen and Ready.
    fm().ClearOpenFrameInfoStack("stack");
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "Destroy" : "Close");
        // Without this, the warning from the Close pass would also satisfy the check in the
        // Destroy pass.
        th().ClearLines();
        if (force) {
            fm().Destroy("ui_b");
        } else {
            fm().Close("ui_b");
        }
        EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "u are trying to close non-top frame:ui_b"));
        // Still Ready means the request was refused, and it also gives the second pass the same
        // starting point.
        EXPECT_EQ(fm().GetFrame("ui_b")->State(), FS::Ready);
    }
}

TEST_F(GUIFrameMgrStackTest, DestroyOfTheTopPopsButReopensNothing) {
    OpenReady("ui_a");
    OpenReady("ui_b");
    bool called = false;
    // Destroy takes the same arguments as Close but honours neither here: the callback is not run
    // and ui_a is not reopened, although the entry of ui_b is popped.
    fm().Destroy(
        "ui_b", [&] { called = true; }, true);
    th().Step(3);
    EXPECT_FALSE(called);
    EXPECT_EQ(StackIds("stack"), (std::vector<std::string>{"ui_a"}));
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Hide);
    EXPECT_EQ(fm().GetFrame("ui_b"), nullptr);
}

TEST_F(GUIFrameMgrStackTest, AllowMultiShowsSideBySideAndRecordsNothing) {
    OpenReady("ui_a", "multi");
    OpenReady("ui_b", "multi");
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Ready);
    // This layer keeps no stack, so there is no top frame to report and the top-only rule does not
    // stand in the way of the Close below.
    EXPECT_EQ(fm().GetStackCount(Layer("multi")), 0);
    EXPECT_EQ(fm().GetTopFrame(Layer("multi")), nullptr);
    fm().Close("ui_b", nullptr, true);
    EXPECT_EQ(fm().GetFrame("ui_b")->State(), FS::Hide);
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Ready);
}

TEST_F(GUIFrameMgrStackTest, SingleLayerClosesItsReadyScreenBeforeTheNextAndNeverPops) {
    OpenReady("ui_a", "single");
    OpenReady("ui_b", "single");
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Hide);
    // The layer hides ui_a for ui_b yet still records both. Closing ui_b leaves its entry in
    // place, so here the list is a history rather than the set of open screens.
    EXPECT_EQ(StackIds("single"), (std::vector<std::string>{"ui_a", "ui_b"}));
    fm().Close("ui_b", nullptr, true);
    th().Step(3);
    EXPECT_EQ(StackIds("single"), (std::vector<std::string>{"ui_a", "ui_b"}));
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Hide);
}

TEST_F(GUIFrameMgrStackTest, ClosingAScreenWhoseOpenIsPendingEmptiesTheSlot) {
    OpenReady("ui_a");
    fm().Open("ui_a"); // queued; the pass will warn that it is showing
    EXPECT_TRUE(fm().HasOpeningFrame(Layer("stack")));
    // The slot is emptied inside this call; no update is needed before the next check.
    fm().Close("ui_a");
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack")));
}

TEST_F(GUIFrameMgrStackTest, QueriesOnNullOrForeignLayers) {
    GUIFrameLayer foreign;
    // Both elements are cast to one pointer type because a braced list in a range-for needs a
    // single element type; a bare nullptr would not match.
    for (const GUIFrameLayer* l :
         {static_cast<const GUIFrameLayer*>(nullptr), &static_cast<const GUIFrameLayer&>(foreign)}) {
        EXPECT_EQ(fm().GetTopFrame(l), nullptr);
        EXPECT_FALSE(fm().HasOpeningFrame(l));
        EXPECT_EQ(fm().GetStackCount(l), 0);
        EXPECT_EQ(fm().GetStackCount(l, FS::Ready), 0);
        EXPECT_TRUE(fm().GetLayerGUIFrameInfos(l).empty());
    }
    auto info = Info("ui_a", "stack");
    // The descriptor is valid except for its layer, which the manager does not own, so the missing
    // frame below can only come from that.
    info->Layer = &foreign;
    fm().Open(info); // ignored silently
    th().Step(3);
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr);
    OpenReady("ui_a", "modal");
    EXPECT_EQ(fm().GetTopLayerName(), "modal");
    EXPECT_EQ(fm().GetTopFrameInReady("modal"), fm().GetFrame("ui_a"));
}

// Pending slots must not hold a layer once their open cannot reach Ready.
TEST_F(GUIFrameMgrStackTest, SlotOfAnOpenThatCannotReachReadyIsReleased) {
    // Failed load.
    res().Fail("ui_b.prefab", 4);
    fm().Open(Info("ui_b", "stack"));
    th().Step(4);
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack")));
    res().ClearFailures();

    // Destroyed while loading.
    store().SetLatency(3);
    fm().Open(Info("ui_b", "stack"));
    // With a latency of 3, one step starts the load but does not finish it, so the slot is still
    // taken when Destroy arrives.
    th().Step();
    ASSERT_TRUE(fm().HasOpeningFrame(Layer("stack")));
    fm().Destroy("ui_b");
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack")));
    store().SetLatency(1);

    // The top it waits on is destroyed before its out-transition ends: the open is carried out anew, and
    // the slot empties once it is Ready.
    fm().Open(Info("ui_slow", "stack"));
    ASSERT_TRUE(StepTo("ui_slow", FS::Ready));
    th().Step(); // Ready at the end of a frame: the slot empties in the next pass
    fm().Open(Info("ui_c", "stack"));
    ASSERT_TRUE(StepTo("ui_slow", FS::TransitionOut));
    ASSERT_TRUE(fm().HasOpeningFrame(Layer("stack")));
    fm().GCFrames();
    // The open had been started and was waiting for ui_slow to leave. With ui_slow gone that wait
    // cannot end, so the wrap is back to not executed and the next pass starts it afresh.
    EXPECT_FALSE(fm().GetOpenFrameWrap(Layer("stack"))->Executed);
    EXPECT_TRUE(StepTo("ui_c", FS::Ready));
    th().Step();
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack")));
    fm().GCFrames();
    th().Step(2);

    // The layer is free again.
    fm().Open(Info("ui_a", "stack"));
    EXPECT_TRUE(StepTo("ui_a", FS::Ready));
}

TEST_F(GUIFrameMgrStackTest, AQueuedOpenWhoseFrameIsDestroyedBeforeItRunsIsDroppedWithAWarning) {
    auto info = OpenReady("ui_a", "stack");
    fm().Close("ui_a", nullptr, false);
    ASSERT_TRUE(StepTo("ui_a", FS::Hide));
    th().Step();
    // A weak handle reads null once the frame is freed, where a raw pointer would dangle at the
    // check below.
    eng::Weak<GUIFrame> old(fm().GetFrame("ui_a"));
    bool shown = false;
    fm().Open(info, [&] { shown = true; }); // queued in the slot, not run yet
    fm().Destroy("ui_a");                   // its own frame goes before the open runs
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "open dropped, its frame destroyed before its show:ui_a"));
    EXPECT_FALSE(fm().HasOpeningFrame(Layer("stack"))) << "the layer is free for the next open";
    th().Step(3);
    // A dropped open does not run its callback, so a caller that waits for it gets no other sign
    // than the warning.
    EXPECT_FALSE(shown);
    EXPECT_EQ(old.Get(), nullptr) << "the old frame is gone";
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr) << "no frame of the stale descriptor is built";
    fm().Open(Info("ui_b", "stack"));
    EXPECT_TRUE(StepTo("ui_b", FS::Ready));
}

} // namespace
} // namespace orn::testing
