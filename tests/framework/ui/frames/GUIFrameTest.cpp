// The frame's life-cycle: the full open/close sequence, Close by state and force, show replays, load
// results that come late, transitions, guarded logic calls.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/ui/frames/GUIFrameTransition.h"
#include "framework/ui/frames/GUIMsgSender.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Follows a single frame through its life. A test opens a screen through the manager, steps the
// host to a wanted state and compares a journal in which state events and logic calls are mixed in
// the order they arrive. "ui_a" has no transition and "ui_t" has a scripted one, so the same
// sequence can be seen at once or spread over frames. Some tests then act on the frame itself, to
// see its own rules apart from the manager's. The journal is cleared between phases so a
// comparison covers one phase only.
class GUIFrameTest : public GuiFixture {
protected:
    GUIFrameTest() {
        PrepareTestLayers();
        AddScreen(guikit::FullScreen("ui_a"));
        AddScreen(guikit::FullScreen("ui_t", true));
    }
    // Steps until the frame of `id` is in `state` (at most 20 frames).
    bool StepTo(const std::string& id, FS state) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 20);
    }
    Journal j;
};

TEST_F(GUIFrameTest, FullSequenceWithoutTransitionThenDestroyClose) {
    // Subscribed before the open, because the first events are raised inside Open itself. The last
    // argument leaves the screen id out of the entries: "event:Loading" instead of
    // "event:ui_a:Loading".
    RecordStates(fm(), j, true);
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_a", "single", logic, GUIFrameClosedType::Destroy), [&] { j.push_back("open-cb"); });
    // On this empty "single" layer the open starts within the call, so the frame is already
    // Loading before the first step.
    EXPECT_EQ(j, (Journal{"event:UnInitialized", "OnInitialize", "event:Loading"}));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    // The open callback comes after the TransitionIn event but before OnTransitionInEnd and Ready,
    // so it must not count on Ready having been announced.
    EXPECT_EQ(j, (Journal{"event:UnInitialized", "OnInitialize", "event:Loading", "event:Loaded",
                          "OnRootLoaded:ui_a.prefab:0", "OnPreShow", "OnTransitionInBegin",
                          "event:TransitionIn", "open-cb", "OnTransitionInEnd", "event:Ready"}));
    GUIFrame* frame = fm().GetFrame("ui_a");
    // Held weakly so that the test can see the root disappear after the close without keeping it
    // in use.
    eng::Weak<eng::SceneObject> root(frame->Root());
    ASSERT_NE(root.Get(), nullptr);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(root->name(), "ui_a");
    EXPECT_EQ(root->transform()->parent(), Layer("single")->LayerTransform);
    EXPECT_NE(root->GetComponent<GUIMsgSender>(), nullptr);
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 1);

    // Calls may already have been made by the time Ready is seen, so only the growth over two
    // steps is compared.
    const int updates = logic->updates;
    const int guis = logic->guis;
    th().Step(2);
    EXPECT_EQ(logic->updates - updates, 2);
    EXPECT_EQ(logic->guis - guis, 2);

    j.clear();
    bool checked = false;
    // The resources are checked inside the callback to prove the order: root, descriptor and
    // prefab reference are already released when it runs. The frame pointer is still usable there
    // because the manager removes the frame in a later step.
    fm().Close("ui_a", [&] {
        j.push_back("close-cb");
        checked =
            frame->Root() == nullptr && frame->FrameInfo() == nullptr && res().RefCount("ui_a.prefab") == 0;
    });
    // Without a transition the whole close happens in one call. A Destroy close still passes
    // through Hide before Closed.
    EXPECT_EQ(j, (Journal{"OnTransitionOutBegin", "event:TransitionOut", "OnTransitionOutEnd", "event:Hide",
                          "event:Closed", "OnDestroy", "close-cb"}));
    EXPECT_TRUE(checked);
    th().Step();
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr);
}

TEST_F(GUIFrameTest, ScriptedTransitionEndsTwoFramesAfterItsTrigger) {
    RecordStates(fm(), j, true);
    auto logic = std::make_shared<RecLogic>(j);
    int inFrame = -1, readyFrame = -1, hideFrame = -1, outFrame = -1;
    // A second handler notes the frame number of each state, since the journal shows order but not
    // time.
    fm().AddStateChangedHandler([&](const GUIFrameInfoPtr&, FS s) {
        if (s == FS::TransitionIn) inFrame = eng::Time::frameCount();
        if (s == FS::Ready) readyFrame = eng::Time::frameCount();
        if (s == FS::TransitionOut) outFrame = eng::Time::frameCount();
        if (s == FS::Hide) hideFrame = eng::Time::frameCount();
    });
    fm().Open(Info("ui_t", "single", logic), [&] { j.push_back("open-cb"); });
    ASSERT_TRUE(StepTo("ui_t", FS::TransitionIn));
    GUIFrame* frame = fm().GetFrame("ui_t");
    EXPECT_EQ(logic->updates, 0);
    ASSERT_TRUE(StepTo("ui_t", FS::Ready));
    // If the transition begins in frame n, Ready follows in frame n + 2.
    EXPECT_EQ(readyFrame - inFrame, 2);
    EXPECT_EQ(logic->updates, 0) << "Update reaches the logic only once Ready";
    // The same sequence as for a screen without a transition; only the time between the entries
    // differs.
    EXPECT_EQ(j, (Journal{"event:UnInitialized", "OnInitialize", "event:Loading", "event:Loaded",
                          "OnRootLoaded:ui_t.prefab:0", "OnPreShow", "OnTransitionInBegin",
                          "event:TransitionIn", "open-cb", "OnTransitionInEnd", "event:Ready"}));
    auto* anim = frame->Root()->GetComponent<eng::Animator>();
    EXPECT_FALSE(anim->enabled()) << "the animator runs only during a transition";

    j.clear();
    bool closed = false;
    fm().Close("ui_t", [&] { closed = true; });
    EXPECT_EQ(j, (Journal{"OnTransitionOutBegin", "event:TransitionOut"}));
    EXPECT_TRUE(anim->enabled());
    // Begun between frames: the clip's end event comes in its third frame.
    th().Step(2);
    EXPECT_EQ(frame->State(), FS::TransitionOut);
    EXPECT_FALSE(closed);
    th().Step();
    EXPECT_EQ(frame->State(), FS::Hide);
    // One more than on the way in, because the close was requested between frames. If
    // TransitionOut is noted at count 10, the frame is still leaving at 11 and 12 and hides at 13.
    EXPECT_EQ(hideFrame - outFrame, 3);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(frame->Root()->activeSelf()) << "OutOfScreen keeps the root active";
}

TEST_F(GUIFrameTest, SecondTransitionRequestIsDropped) {
    fm().Open(Info("ui_t", "single"));
    ASSERT_TRUE(StepTo("ui_t", FS::TransitionIn));
    auto* tr = fm().GetFrame("ui_t")->Root()->GetComponent<GUIFrameTransition>();
    ASSERT_TRUE(tr->Transiting());
    bool ran = false;
    // The refused request is lost, not kept for later: its callback has still not run when the
    // first transition has finished.
    tr->BeginTransitionIn([&] { ran = true; });
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "is transiting!"));
    ASSERT_TRUE(StepTo("ui_t", FS::Ready));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(tr->Transiting());
}

// One row of the close table: the state the frame is brought to, the close type and force flag
// used, then the events, callback and root expected straight after the call. A row that expects no
// events and no callback describes a close that is ignored.
struct CloseCase {
    const char* name;
    FS start;
    GUIFrameClosedType type;
    bool force;
    Journal events; // state events after Close
    bool callback;
    int rootActive; // -1: no root, 0: inactive, 1: active
};

TEST_F(GUIFrameTest, CloseByStateAndForce) {
    // Force overrides the close type: even OutOfScreen goes straight to Closed, without the
    // callback. Without force, a Ready frame passes TransitionOut and Hide first, while a Loaded
    // one was never shown and skips both. Frames that are Loading or in TransitionIn ignore the
    // request. For Loading, -1 simply means that the root has not arrived yet.
    const CloseCase cases[] = {
        {"ready forced", FS::Ready, GUIFrameClosedType::OutOfScreen, true, {"event:Closed"}, false, -1},
        {"ready out of screen",
         FS::Ready,
         GUIFrameClosedType::OutOfScreen,
         false,
         {"event:TransitionOut", "event:Hide"},
         true,
         1},
        {"ready deactive",
         FS::Ready,
         GUIFrameClosedType::Deactive,
         false,
         {"event:TransitionOut", "event:Hide"},
         true,
         0},
        {"ready destroy",
         FS::Ready,
         GUIFrameClosedType::Destroy,
         false,
         {"event:TransitionOut", "event:Hide", "event:Closed"},
         true,
         -1},
        {"loaded destroy", FS::Loaded, GUIFrameClosedType::Destroy, false, {"event:Closed"}, true, -1},
        {"loaded deactive", FS::Loaded, GUIFrameClosedType::Deactive, false, {}, true, 0},
        {"hide deactive", FS::Hide, GUIFrameClosedType::Deactive, false, {}, true, 0},
        {"hide forced", FS::Hide, GUIFrameClosedType::OutOfScreen, true, {"event:Closed"}, false, -1},
        {"loading", FS::Loading, GUIFrameClosedType::Destroy, false, {}, false, -1},
        {"transition in", FS::TransitionIn, GUIFrameClosedType::Destroy, false, {}, false, 1},
    };
    int n = 0;
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per row, "ui_case0", "ui_case1" and so on, so no row meets a frame left by an
        // earlier one.
        const std::string id = "ui_case" + std::to_string(n++);
        // Only the TransitionIn row needs a scripted transition; otherwise that state would be
        // passed within a step and StepTo could not catch it.
        AddScreen(guikit::FullScreen(id, c.start == FS::TransitionIn));
        auto info = Info(id, "single", nullptr, c.type);
        if (c.start == FS::Loaded || c.start == FS::Loading) {
            // Load stops at Loaded, whereas Open would go on to show the frame.
            fm().Load(info);
        } else {
            fm().Open(info);
        }
        // Loading is already reached when Load returns. A Hide row goes to Ready first and is
        // closed below.
        if (c.start != FS::Loading) ASSERT_TRUE(StepTo(id, c.start == FS::Hide ? FS::Ready : c.start));
        GUIFrame* frame = fm().GetFrame(id);
        if (c.start == FS::Hide) {
            fm().Close(id);
            ASSERT_EQ(frame->State(), FS::Hide);
            frame->Root()->SetActive(true); // so that Deactive shows
        }
        Journal events;
        // Attached after the set-up, so the list holds only what the tested close raises.
        auto h = RecordStates(fm(), events, true);
        bool called = false;
        // Called on the frame, not through the manager, so that stack and slot rules play no part
        // in the result.
        frame->Close(c.force, [&] { called = true; });
        // The recorder writes into a list local to this row, so it must be removed before that
        // list goes out of scope, and before the Destroy below adds events.
        fm().RemoveStateChangedHandler(h);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(called, c.callback);
        eng::SceneObject* root = frame->Root();
        EXPECT_EQ(root == nullptr ? -1 : (root->activeSelf() ? 1 : 0), c.rootActive);
        // Rows whose close was ignored or ended in Hide still own a frame; it is removed and given
        // time to go before the next row uses the layer.
        fm().Destroy(id);
        th().Step(6);
    }
}

TEST_F(GUIFrameTest, ShowingAHiddenFrameReplaysPreShowAndTransition) {
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_t", "single", logic, GUIFrameClosedType::Deactive));
    ASSERT_TRUE(StepTo("ui_t", FS::Ready));
    fm().Close("ui_t");
    ASSERT_TRUE(StepTo("ui_t", FS::Hide));
    EXPECT_FALSE(fm().GetFrame("ui_t")->Root()->activeSelf());
    j.clear();
    fm().Open("ui_t");
    // The hidden frame is reused: no OnInitialize and no OnRootLoaded, and the replay starts
    // inside Open. The root, switched off by the Deactive close, is active again.
    EXPECT_EQ(j, (Journal{"OnPreShow", "OnTransitionInBegin"}));
    EXPECT_TRUE(fm().GetFrame("ui_t")->Root()->activeSelf());
    ASSERT_TRUE(StepTo("ui_t", FS::Ready));
    EXPECT_EQ(j.back(), "OnTransitionInEnd");
}

TEST_F(GUIFrameTest, PreShowThatNeverContinuesKeepsTheFrameLoaded) {
    auto logic = std::make_shared<RecLogic>(j);
    // The logic keeps the continuation handed to its pre-show instead of calling it, so the show
    // halts there.
    logic->holdPreShow = true;
    bool opened = false;
    fm().Open(Info("ui_a", "single", logic), [&] { opened = true; });
    th().Step(5);
    GUIFrame* frame = fm().GetFrame("ui_a");
    EXPECT_EQ(frame->State(), FS::Loaded);
    EXPECT_FALSE(frame->Root()->activeSelf());
    EXPECT_FALSE(opened);
    EXPECT_EQ(logic->updates, 0);
    // Nothing is left to wait for on a screen without a transition, so this call alone carries the
    // frame from Loaded to Ready.
    logic->held(); // the screen continues later
    EXPECT_EQ(frame->State(), FS::Ready);
    EXPECT_TRUE(opened);
    j.clear();
    logic->held(); // a second call of the same continuation changes nothing
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(frame->State(), FS::Ready);
}

TEST_F(GUIFrameTest, LoadResultAfterDestructionIsIgnored) {
    store().SetLatency(2);
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_a", "single", logic));
    // One step of a two-step latency leaves the load under way, so its result comes after the
    // Destroy below.
    th().Step(); // registered, still loading
    ASSERT_EQ(fm().GetFrame("ui_a")->State(), FS::Loading);
    fm().Destroy("ui_a");
    th().Step(3);
    EXPECT_TRUE(
        th().HasLine(eng::LogKind::Info, "frame is not in loading state, omit the root assets:Closed"));
    // The late prefab is not left referenced, and the logic is not told about it either.
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "OnRootLoaded:ui_a.prefab:0"), 0);
}

TEST_F(GUIFrameTest, LogicExceptionsAreLoggedWithTheIdAndTheFrameGoesOn) {
    auto logic = std::make_shared<RecLogic>(j);
    // The exception is raised in the middle of the show, where letting it escape would leave the
    // frame short of Ready.
    logic->throwOn = "OnTransitionInBegin";
    bool opened = false;
    fm().Open(Info("ui_a", "single", logic), [&] { opened = true; });
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "ui_a"));

    // The same guard for state handlers: one that throws on every event must not keep the close
    // from reaching Hide.
    auto h =
        fm().AddStateChangedHandler([](const GUIFrameInfoPtr&, FS) { throw std::runtime_error("handler"); });
    fm().Close("ui_a");
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Hide);
    fm().RemoveStateChangedHandler(h);
}

TEST_F(GUIFrameTest, LogicOwnerPointsToTheNewestFrameAndReadsNullOnceFreed) {
    auto logic = std::make_shared<RecLogic>(j);
    // The same descriptor, and with it the same logic object, is opened twice, so the logic
    // outlives its first frame.
    auto info = Info("ui_a", "single", logic, GUIFrameClosedType::Destroy);
    fm().Open(info);
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    GUIFrame* first = logic->Owner();
    EXPECT_EQ(first, fm().GetFrame("ui_a"));
    fm().Close("ui_a");
    EXPECT_EQ(logic->Owner(), first) << "still alive until its removal is applied";
    th().Step(2);
    // Null rather than a dangling pointer: between two openings the logic must expect to have no
    // owner.
    EXPECT_EQ(logic->Owner(), nullptr);
    fm().Open(info);
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_EQ(logic->Owner(), fm().GetFrame("ui_a"));
}

} // namespace
} // namespace orn::testing
