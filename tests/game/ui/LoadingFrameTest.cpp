// The fade loading frame and the reconnect notice.
#include <gtest/gtest.h>

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameTransition.h"
#include "game/ui/LoadingFrameLogic.h"
#include "platform/engine/ui/Canvas.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

constexpr const char* FADE = "ui_fade_loading";

// Each test loads the fade screen registered here, drives it with a LoadingFrameLogic and reads
// the result as root alpha and frame state. Alpha() dereferences Root(FADE) without a check, so
// call it only while the frame has its root.
class LoadingFrameTest : public UiTest {
protected:
    LoadingFrameTest() { AddScreen(skarnkit::FadeScreen(FADE)); }
    float Alpha() { return Root(FADE)->GetComponent<eng::CanvasGroup>()->alpha; }
    std::shared_ptr<LoadingFrameLogic> LoadFade() {
        auto logic = std::make_shared<LoadingFrameLogic>();
        fm().Load(Info(FADE, "ui_foreground", logic));
        // Stops at Loaded on purpose: StartLoading is what brings the frame to Ready. This has to
        // be an EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(StepTo(FADE, FS::Loaded));
        return logic;
    }
};

TEST_F(LoadingFrameTest, FadesInThenOutAndCloses) {
    auto logic = LoadFade();
    logic->StartLoading();
    // Twelve steps for 0.2 s means 60 steps a second. Alpha at one half here puts the whole fade
    // at about 24 steps, or 0.4 s, and the 0.05 tolerance allows for roughly one step of drift.
    th().Step(12); // 0.2 s
    EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
    EXPECT_EQ(StateOf(FADE), FS::Ready);
    th().Step(12);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    logic->EndLoading();
    th().Step(12);
    EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
    EXPECT_EQ(StateOf(FADE), FS::Ready);
    // About 12 steps of fade are left, so a limit of 15 also checks that the close follows
    // promptly once alpha reaches zero.
    ASSERT_TRUE(StepTo(FADE, FS::Hide, 15));
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
}

TEST_F(LoadingFrameTest, StartDuringFadeOutCancelsTheClose) {
    auto logic = LoadFade();
    logic->StartLoading();
    th().Step(30);
    logic->EndLoading();
    th().Step(12);
    // Alpha is near 0.5 at this point. The check comes before any further step, so it shows that
    // StartLoading itself resets alpha to 0 and does not carry on from the half-faded value.
    logic->StartLoading();
    EXPECT_FLOAT_EQ(Alpha(), 0.0f) << "fades in again from transparent";
    // The interrupted fade-out had about 12 steps left, so a close that had not been cancelled
    // would have hidden the frame well within these 60.
    th().Step(60);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_EQ(StateOf(FADE), FS::Ready);
}

// A transition the test ends by hand: the frame stays in TransitionIn (or TransitionOut) as long as needed.
uikit::Tpl HandDriven(uikit::Tpl t) {
    t.With([](eng::SceneObject& root) { root.AddComponent<orn::GUIFrameTransition>(); });
    return t;
}

// An end that comes before the frame is shown (its open still queued on a stack layer, or its transition in
// running) is kept: once the frame is Ready it fades out and closes. A start in between cancels it.
TEST_F(LoadingFrameTest, EndDuringTheWayInFadesOutAndClosesOnceShown) {
    // Registers the id a second time. The test relies on this screen replacing the constructor's,
    // which has no transition to hold open.
    AddScreen(HandDriven(skarnkit::FadeScreen(FADE)));
    for (const char* layer : {"ui_foreground", "ui_popup"}) {
        for (bool restart : {false, true}) {
            SCOPED_TRACE(std::string(layer) + (restart ? " restarted" : ""));
            auto logic = std::make_shared<LoadingFrameLogic>();
            fm().Load(Info(FADE, layer, logic));
            ASSERT_TRUE(StepTo(FADE, FS::Loaded));
            logic->StartLoading();
            // Called straight after the start with no step in between, so the frame cannot have
            // been shown yet and the end has to be remembered.
            logic->EndLoading();
            EXPECT_TRUE(logic->IsEndPending());
            ASSERT_TRUE(StepTo(FADE, FS::TransitionIn));
            if (restart) logic->StartLoading();
            th().Step(60); // the fade-in is long over; the transition in is not
            EXPECT_EQ(StateOf(FADE), FS::TransitionIn);
            EXPECT_FLOAT_EQ(Alpha(), 1.0f);
            Root(FADE)->GetComponent<orn::GUIFrameTransition>()->OnTransitionInEnd();
            ASSERT_TRUE(StepTo(FADE, FS::Ready, 2));
            // False in both variants for different reasons: the restart cancelled the pending end,
            // or reaching Ready turned it into a fade-out.
            EXPECT_FALSE(logic->IsEndPending());
            if (restart) {
                th().Step(60);
                EXPECT_EQ(StateOf(FADE), FS::Ready) << "the later start cancelled the end";
                EXPECT_FLOAT_EQ(Alpha(), 1.0f);
                fm().Destroy(FADE);
            } else {
                th().Step(12);
                EXPECT_NEAR(Alpha(), 0.5f, 0.05f) << "fades out once shown";
                ASSERT_TRUE(StepTo(FADE, FS::TransitionOut, 15)) << "then its close is taken";
                EXPECT_FLOAT_EQ(Alpha(), 0.0f);
                Root(FADE)->GetComponent<orn::GUIFrameTransition>()->OnTransitionOutEnd();
                ASSERT_TRUE(StepTo(FADE, FS::Hide, 2));
                // The warning would mean that the close was requested before the frame was Ready,
                // rather than held back until then.
                EXPECT_FALSE(Warned("frame is not ready,u should not close:" + std::string(FADE)));
                fm().Destroy(FADE);
            }
            // The next round loads the same id, so the old frame must be gone first. Clearing the
            // lines keeps one round's warnings out of the next round's check.
            ASSERT_TRUE(th().StepUntil([&] { return Frame(FADE) == nullptr; }, 5));
            th().Step(2);
            th().ClearLines();
        }
    }
}

TEST_F(LoadingFrameTest, CallsBeforeTheRootWarnAndDoNothing) {
    // This logic is never passed to fm().Load, so it has no root and both calls must return after
    // their warning.
    LoadingFrameLogic logic;
    logic.StartLoading();
    logic.EndLoading();
    EXPECT_TRUE(Warned("loading frame root not loaded, ignored: StartLoading"));
    EXPECT_TRUE(Warned("loading frame root not loaded, ignored: EndLoading"));
}

TEST_F(LoadingFrameTest, ReconnectNoticeLifeCycle) {
    AddScreen(skarnkit::FadeScreen(ReconnStageFrameLogic::RES_ID));
    const std::string id = ReconnStageFrameLogic::RES_ID;
    orn::GUIFrameInfoPtr info = ReconnStageFrameLogic::MakeInfo();
    EXPECT_TRUE(info->Persistent);
    EXPECT_TRUE(info->BackwardForbidden);
    EXPECT_EQ(info->ClosedType, orn::GUIFrameClosedType::Deactive);
    EXPECT_EQ(info->Layer, Layer("ui_foreground"));
    fm().Load(info);
    ASSERT_TRUE(StepTo(id, FS::Loaded));
    th().Step(3);
    EXPECT_EQ(StateOf(id), FS::Loaded) << "loading does not show it";
    fm().Open(id);
    ASSERT_TRUE(StepTo(id, FS::Ready));
    fm().Close(id, nullptr, true);
    ASSERT_TRUE(StepTo(id, FS::Hide));
    // The frame is hidden here, so only its Persistent flag keeps it through the collection. The
    // explicit Destroy below still removes it.
    fm().GCFrames();
    EXPECT_NE(Frame(id), nullptr) << "persistent";
    fm().Destroy(id);
    EXPECT_TRUE(th().StepUntil([&] { return Frame(id) == nullptr; }, 10));
}

} // namespace
} // namespace skarn::test
