// Toasts through the real frame manager on the authored layers: queue pacing in frames, the pool of
// items, the item tweens, reopening and collection of the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/pool/ObjectPool.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/CommonKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Sends texts through the static ShowToast call and watches, frame by frame, how many pooled items
// are in use. A text enters the logic's queue, waits for a Ready screen, a ready pool and the
// pacing interval, then takes an item that rises, fades and goes back to the pool. Tests about
// pacing or tweens first bring the screen to an idle state, so loading time does not enter their
// frame counts. The others start with no screen, or hide or collect it, to check that the next
// text brings it back.
class CommonToastTest : public GuiFixture {
protected:
    CommonToastTest() {
        Prepare(*GUIFrameLayerConfig::LoadBuiltin());
        AddScreen(guikit::ToastScreen());
        AddScreen(guikit::ToastItem());
    }
    GUIFrame* Frame() { return fm().GetFrame(CommonToastLogic::RES_ID); }
    // Frame, logic and pool are fetched anew on each call and may each be null. Used() then
    // reports 0, so a wait on it can begin before the screen exists.
    CommonToastLogic* Logic() {
        return Frame() ? dynamic_cast<CommonToastLogic*>(Frame()->Logic()) : nullptr;
    }
    ObjectPool* Pool() { return Logic() ? Logic()->toastPool() : nullptr; }
    std::size_t Used() { return Pool() ? Pool()->UsedCount() : 0; }
    // A Ready screen with a ready pool that has shown nothing for a while.
    void IdleScreen() {
        // An empty text opens the screen without queueing anything, so no item has to run out
        // before the test begins.
        CommonToastLogic::ShowToast("");
        ASSERT_TRUE(th().StepUntil([&] { return Pool() && Pool()->IsReady(); }, 30));
        // The pacing interval takes 23 updates, so after 30 frames it has passed and the next text
        // can start on the very next update.
        th().Step(30);
        ASSERT_EQ(Frame()->State(), FS::Ready);
    }
    // The texts of the items in use, in sibling order.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        eng::Transform* root = Frame()->Root()->transform();
        for (int i = 0; i < root->childCount(); ++i) {
            eng::SceneObject* c = root->GetChild(i)->sceneObject();
            // Unused pool items stay under the root but are inactive, hence the filter. An active
            // child is expected to carry a CommonToastItem, because its text is read directly.
            if (c->activeSelf()) out.push_back(c->GetComponent<CommonToastItem>()->contentTxt()->text());
        }
        return out;
    }
};

TEST_F(CommonToastTest, ThreeTextsInOneFrameStartAtTheNextUpdateThen23And46FramesLater) {
    IdleScreen();
    for (const char* t : {"one", "two", "three"})
        CommonToastLogic::ShowToast(t);
    std::vector<int> starts;
    std::size_t last = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        th().Step();
        // Each change is a start here: an item lives 1.4 s, about 84 frames, so none returns
        // within the 60 frames watched.
        if (Used() != last) starts.push_back(frame);
        last = Used();
    }
    EXPECT_EQ(starts, (std::vector<int>{1, 24, 47}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"one", "two", "three"})) << "the newest is the last sibling";
    EXPECT_FALSE(Logic()->StartToShowToast());
}

TEST_F(CommonToastTest, LongBurstKeepsAtMostFourItemsInUseAndEightInThePool) {
    IdleScreen();
    for (int i = 0; i < 20; ++i)
        CommonToastLogic::ShowToast("t" + std::to_string(i));
    std::size_t maxUsed = 0;
    // Twenty starts 23 frames apart put the last one near frame 438, and it ends about 84 frames
    // later, near 522. The 580 frames run here leave room for the queue and the pool to empty.
    for (int frame = 0; frame < 20 * 23 + 120; ++frame) {
        th().Step();
        maxUsed = std::max(maxUsed, Used());
        // Used and unused items must add up to 8 in every frame, which shows that the burst
        // neither grows the pool nor loses an item.
        ASSERT_EQ(Pool()->UsedCount() + Pool()->UnusedCount(), 8u);
    }
    // A life of about 84 frames with a start every 23 gives 84 / 23 = 3.7, so up to four items
    // overlap.
    EXPECT_EQ(maxUsed, 4u);
    EXPECT_EQ(Used(), 0u);
    EXPECT_EQ(Logic()->QueuedCount(), 0u);
    EXPECT_EQ(Pool()->capacity(), CommonToastLogic::PoolInitCapacity);

    // After the pause, the next text starts on the next update.
    th().Step(200);
    CommonToastLogic::ShowToast("late");
    th().Step();
    EXPECT_EQ(Used(), 1u);
}

TEST_F(CommonToastTest, TextQueuedWhileLoadingWaitsForReadyPoolAndInterval) {
    int readyFrame = -1;
    int frame = 0;
    fm().AddStateChangedHandler([&](const GUIFrameInfoPtr& info, FS s) {
        // The counter is raised before each step, so a handler running inside that step stores the
        // number of the current frame. Only the first Ready is kept.
        if (info->ID == CommonToastLogic::RES_ID && s == FS::Ready && readyFrame < 0) readyFrame = frame;
    });
    CommonToastLogic::ShowToast("first");
    ASSERT_NE(Logic(), nullptr);
    EXPECT_EQ(Logic()->QueuedCount(), 1u);
    while (Used() == 0 && frame < 120) {
        ++frame;
        th().Step();
    }
    ASSERT_EQ(Used(), 1u);
    ASSERT_GE(readyFrame, 0);
    // The frame that turned Ready updates too: 23 updates of 1/60 s reach 0.38 s.
    EXPECT_GE(frame - readyFrame + 1, 23) << "0.38 s of Ready updates first";
    // Both end frames are counted: Ready in frame 5 and a start in frame 27 give 23. The upper
    // bound allows two frames more.
    EXPECT_LE(frame - readyFrame + 1, 25);
    EXPECT_EQ(Shown(), std::vector<std::string>{"first"});
}

TEST_F(CommonToastTest, EmptyTextCreatesTheScreenAndShowsNothing) {
    CommonToastLogic::ShowToast("");
    ASSERT_NE(Frame(), nullptr);
    th().Step(60);
    EXPECT_EQ(Frame()->State(), FS::Ready);
    EXPECT_EQ(Logic()->QueuedCount(), 0u);
    EXPECT_EQ(Used(), 0u);
    EXPECT_FALSE(Logic()->StartToShowToast());
}

TEST_F(CommonToastTest, ItemRisesFadesAndReturnsToThePool) {
    IdleScreen();
    const float w = static_cast<float>(eng::Screen::width());
    const float h = static_cast<float>(eng::Screen::height());
    CommonToastLogic::ShowToast("rise");
    th().Step();
    ASSERT_EQ(Used(), 1u);
    eng::SceneObject* go = nullptr;
    eng::Transform* root = Frame()->Root()->transform();
    // Exactly one item is in use, so the only active child is the toast just started.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->GetChild(i)->sceneObject()->activeSelf()) go = root->GetChild(i)->sceneObject();
    ASSERT_NE(go, nullptr);
    auto* item = go->GetComponent<CommonToastItem>();
    eng::TweenPosition* pos = item->tweenPos();
    eng::TweenAlpha* alpha = item->tweenAlpha();
    eng::TweenAlpha* textAlpha = item->textTweenAlpha();
    ASSERT_TRUE(pos && alpha && textAlpha);
    EXPECT_EQ(pos->from, (eng::Vector3{w * 0.5f, h * 0.5f, 0.0f}));
    EXPECT_EQ(pos->to, (eng::Vector3{w * 0.5f, h * 0.8f, 0.0f}));
    EXPECT_FLOAT_EQ(pos->duration, 1.4f);
    struct Fade {
        eng::TweenAlpha* t;
        float from, to;
    };
    // Delay and duration add up to 0.7 + 0.7 = 1.4 s, so both fades end together with the rise.
    for (const Fade& f : {Fade{alpha, 0.8f, 0.1f}, Fade{textAlpha, 1.0f, 0.1f}}) {
        EXPECT_FLOAT_EQ(f.t->from, f.from);
        EXPECT_FLOAT_EQ(f.t->to, f.to);
        EXPECT_FLOAT_EQ(f.t->duration, 0.7f);
        EXPECT_FLOAT_EQ(f.t->delay, 0.7f);
    }

    th().StepFor(0.6);
    EXPECT_FLOAT_EQ(alpha->tweenFactor(), 0.0f) << "the fades wait for their delay";
    EXPECT_FLOAT_EQ(textAlpha->tweenFactor(), 0.0f);
    EXPECT_GT(pos->value().y, h * 0.5f);
    EXPECT_LT(pos->value().y, h * 0.8f);
    th().StepFor(0.5);
    // About 1.117 s have passed, counting the first single step. The fade is then (1.117 - 0.7) /
    // 0.7 = 0.6 of the way, and the item's alpha is near 0.8 - 0.7 * 0.6 = 0.38.
    const float f = alpha->tweenFactor();
    EXPECT_GT(f, 0.3f);
    EXPECT_LT(f, 0.8f);
    EXPECT_NEAR(textAlpha->tweenFactor(), f, 1e-4f) << "both fades run together";
    EXPECT_NEAR(alpha->value(), 0.8f - 0.7f * f, 1e-4f);
    EXPECT_NEAR(textAlpha->value(), 1.0f - 0.9f * f, 1e-4f);
    EXPECT_NEAR(pos->tweenFactor(), (1.1f + 1.0f / 60.0f) / 1.4f, 0.02f);

    // Brings the total to about 1.52 s, past the 1.4 s end. The item is deactivated and not
    // destroyed, so the pointers taken above can still be read.
    th().StepFor(0.4);
    EXPECT_EQ(Used(), 0u) << "back in the pool at the end";
    EXPECT_FALSE(go->activeSelf());
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (eng::Tweener* t : {static_cast<eng::Tweener*>(pos), static_cast<eng::Tweener*>(alpha),
                            static_cast<eng::Tweener*>(textAlpha)})
        EXPECT_FLOAT_EQ(t->tweenFactor(), 0.0f) << "reset to the beginning";
    EXPECT_NEAR(alpha->value(), 0.8f, 1e-4f);
}

TEST_F(CommonToastTest, HiddenScreenIsReopenedByTheNextToast) {
    IdleScreen();
    fm().Close(CommonToastLogic::RES_ID);
    // Closing only hides this frame, so Frame() stays valid and the next toast reopens it.
    ASSERT_TRUE(th().StepUntil([&] { return Frame()->State() == FS::Hide; }, 30));
    CommonToastLogic::ShowToast("again");
    ASSERT_TRUE(th().StepUntil([&] { return Frame()->State() == FS::Ready; }, 30));
    // The limit of 40 frames leaves room for a full pacing interval of 23 updates after the
    // reopening.
    ASSERT_TRUE(th().StepUntil([&] { return Used() == 1u; }, 40));
    EXPECT_EQ(Shown(), std::vector<std::string>{"again"});
}

TEST_F(CommonToastTest, CollectionDestroysTheScreenAndTheNextToastBuildsANewOne) {
    IdleScreen();
    CommonToastLogic::ShowToast("in flight");
    th().Step(10);
    ASSERT_EQ(Used(), 1u);
    // A weak handle shows whether the object is destroyed without keeping it alive.
    eng::Weak<eng::SceneObject> clone(Frame()->Root()->transform()->GetChild(0)->sceneObject());
    // The pool holds several clones but counts as one reference to the prefab, which must be given
    // back when the screen goes.
    EXPECT_EQ(res().RefCount(CommonToastItem::RedeemerToastPath), 1);

    fm().GCFrames();
    th().Step(120); // the running toast's end would come now; its logic is gone
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(clone.Get(), nullptr);
    EXPECT_EQ(res().RefCount(CommonToastItem::RedeemerToastPath), 0);
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 0);
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);

    CommonToastLogic::ShowToast("new screen");
    ASSERT_NE(Frame(), nullptr);
    // The wait covers loading the new screen and its pool as well as the first pacing interval.
    ASSERT_TRUE(th().StepUntil([&] { return Used() == 1u; }, 60));
    EXPECT_EQ(res().RefCount(CommonToastItem::RedeemerToastPath), 1);
}

} // namespace
} // namespace orn::testing
