// The frame registry: deferred additions and removals with their warnings, lookups, the Update walk,
// preloading, GCFrames, and the fixes for frames that would otherwise be stranded.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/engine/assets/Assets.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Prepares the test layers and registers three screens, so a test can open them straight away.
// Frames are queued for addition and removal and the queues are applied by a later step, which is
// why tests step between an action and the FrameCount they expect from it.
class GUIFrameMgrRegistryTest : public GuiFixture {
protected:
    GUIFrameMgrRegistryTest() {
        PrepareTestLayers();
        for (const char* id : {"ui_a", "ui_b", "ui_c"})
            AddScreen(guikit::FullScreen(id));
    }
    bool StepTo(const std::string& id, FS state) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 20);
    }
    // Screens a and b on the multi layer, in that order, both Ready and walked once; none when they did not
    // get there.
    std::pair<std::shared_ptr<RecLogic>, std::shared_ptr<RecLogic>> TwoReady() {
        auto a = std::make_shared<RecLogic>(j, "a");
        auto b = std::make_shared<RecLogic>(j, "b");
        fm().Open(Info("ui_a", "multi", a));
        fm().Open(Info("ui_b", "multi", b));
        // An empty pair tells the caller that ui_b did not become Ready; callers assert on both
        // pointers before use.
        if (!StepTo("ui_b", FS::Ready)) return {};
        th().Step();
        return {a, b};
    }
    // Compares whole lines, so the expected text must match the warning exactly, including the id.
    bool Warned(const std::string& line) const {
        auto w = Warnings();
        return std::find(w.begin(), w.end(), line) != w.end();
    }
    // Shared by the logics of a test: a named logic puts its name before the entry, as in
    // "a.OnDestroy", and an unnamed one writes the bare call.
    Journal j;
    Journal events; // outlives the handlers, which live until the application shuts down
};

struct WarningCase {
    const char* name;
    std::function<void()> script;
    const char* warning;
};

TEST_F(GUIFrameMgrRegistryTest, WarningsOfScriptedSequences) {
    // Each script runs on a clean registry (every screen closed and removed) and must log its warning.
    const WarningCase cases[] = {
        {"opened and destroyed in one frame",
         [this] {
             // The frame is still queued for addition when Destroy runs, so there is no registered
             // frame to remove.
             fm().Open(Info("ui_a", "single"));
             fm().Destroy("ui_a");
         },
         "no frame to pre remove:ui_a"},
        {"reopened in the frame of its destruction",
         [this] {
             fm().Open(Info("ui_a", "single"));
             // A failed ASSERT_TRUE leaves only this lambda, so the case then goes on to the
             // warning check.
             ASSERT_TRUE(StepTo("ui_a", FS::Ready));
             fm().Destroy("ui_a");
             fm().Open(Info("ui_a", "single"));
         },
         "why pre-add a frame which will be removed immediately:ui_a"},
        {"second removal before it is applied",
         [this] {
             fm().Open(Info("ui_a", "single"));
             ASSERT_TRUE(StepTo("ui_a", FS::Ready));
             GUIFrame* f = fm().GetFrame("ui_a");
             // The first call queues the removal and the second finds it still waiting, as no step
             // runs in between.
             fm().PreRemove(*f);
             fm().PreRemove(*f);
         },
         "rm duplicate gui frame:ui_a"},
        {"preload of a live screen",
         [this] {
             // The second request is refused while the first is still loading, and its callback is
             // dropped: three frames later it still has not run.
             fm().Load(Info("ui_a", "single"));
             bool ran = false;
             fm().Load(Info("ui_a", "single"), [&] { ran = true; });
             th().Step(3);
             EXPECT_FALSE(ran);
         },
         "load exist frame:ui_a"},
        {"open by id of nothing", [this] { fm().Open("ui_none"); }, "no exist frame:ui_none"},
        {"close of a screen not ready",
         [this] {
             // A preload stops at Loaded, and Close wants a Ready screen.
             fm().Load(Info("ui_a", "single"));
             th().Step(3);
             fm().Close("ui_a");
         },
         "frame is not ready,u should not close:ui_a"},
        {"open of a screen that is showing",
         [this] {
             fm().Open(Info("ui_a", "single"));
             ASSERT_TRUE(StepTo("ui_a", FS::Ready));
             fm().Open("ui_a");
         },
         "frame is existed and not in proper state,u should not open:ui_a"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a warning from an earlier case cannot satisfy this one.
        th().ClearLines();
        c.script();
        EXPECT_TRUE(Warned(c.warning)) << c.warning;
        // The first steps apply what the script queued, GCFrames destroys what is left, and the
        // last steps apply those removals. The count must be 0 before the next script uses the
        // same id.
        th().Step(3);
        fm().GCFrames();
        th().Step(3);
        ASSERT_EQ(fm().FrameCount(), 0u);
    }
}

TEST_F(GUIFrameMgrRegistryTest, ReopenInTheFrameOfDestructionFailsToShowAndLeavesNothingBehind) {
    fm().Open(Info("ui_a", "single"));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    fm().Destroy("ui_a");
    // Recording starts after Destroy, so the journal holds only the new frame's events and not the
    // old one's closing.
    RecordStates(fm(), events);
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_a", "single", logic));
    th().Step(4);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "frame is null to show"));
    // The refused frame raised its construction events, then nothing more, and kept nothing.
    EXPECT_EQ(events, (Journal{"event:ui_a:UnInitialized", "event:ui_a:Loading"}));
    EXPECT_EQ(j, (Journal{"OnInitialize"}));
    // Neither the destroyed frame nor the refused one may still hold a reference to the prefab.
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 0);
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr);
    EXPECT_EQ(logic->Owner(), nullptr);
    // The id is free again.
    fm().Open(Info("ui_a", "single"));
    EXPECT_TRUE(StepTo("ui_a", FS::Ready));
}

TEST_F(GUIFrameMgrRegistryTest, DestroyedBeforeItsAdditionTheIdStaysFree) {
    fm().Open(Info("ui_a", "single"));
    fm().Destroy("ui_a");
    th().Step();
    EXPECT_EQ(fm().FrameCount(), 0u);
    th().ClearLines();
    fm().Open(Info("ui_a", "single"));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "duplicate gui frame"));
}

TEST_F(GUIFrameMgrRegistryTest, LookupSeesQueuedFramesAndIgnoresClosedOrLeavingOnes) {
    fm().Load(Info("ui_a", "single"));
    // FrameCount counts registered frames only, while GetFrame also finds one waiting for
    // addition.
    EXPECT_EQ(fm().FrameCount(), 0u);
    ASSERT_NE(fm().GetFrame("ui_a"), nullptr) << "waiting for addition";
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Loading);
    th().Step(3);
    EXPECT_EQ(fm().FrameCount(), 1u);
    EXPECT_TRUE(fm().GetFrame("ui_a")->IsRootLoaded());
    fm().Destroy("ui_a");
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr) << "waiting for removal";
    // The frame is out of reach for lookups at once but is still counted until the next step
    // removes it.
    EXPECT_EQ(fm().FrameCount(), 1u);
    th().Step();
    EXPECT_EQ(fm().FrameCount(), 0u);
}

TEST_F(GUIFrameMgrRegistryTest, AFrameDestroyedDuringTheUpdateWalkIsSkipped) {
    std::shared_ptr<RecLogic> a, b;
    std::tie(a, b) = TwoReady();
    ASSERT_TRUE(a && b);
    const int bUpdates = b->updates;
    // a was opened first and is walked first, so ui_b is destroyed before the walk reaches it. The
    // hook clears itself last, because that ends the closure.
    a->onUpdate = [&] {
        fm().Destroy("ui_b");
        a->onUpdate = nullptr;
    };
    th().Step();
    EXPECT_EQ(b->updates, bUpdates);
    EXPECT_EQ(fm().GetFrame("ui_b"), nullptr);
}

// Each walk calls the logics of the frames Ready when it reaches them: a change made before the walk or by an
// earlier logic during it (also inside a nested walk) holds for every frame after it.
TEST_F(GUIFrameMgrRegistryTest, EachWalkCallsTheLogicsOfTheFramesReadyWhenItReachesThem) {
    struct Case {
        const char* name;
        // Run once, before the measured step (`between`) or inside a's next update.
        std::function<void(GUIFrameMgr&)> between, inA;
        // Calls expected from one Update and one OnGUI. Closing c gives it 0 and 0. A nested OnGUI
        // inside a's update adds one to the regular one, so c's count is 2. When a destroys its
        // own frame or throws, b and c still get their calls.
        int aUpdates, bUpdates, cUpdates, cGuis;
    };
    const std::vector<Case> cases = {
        {"steady", nullptr, nullptr, 1, 1, 1, 1},
        {"c closed before the step", [](GUIFrameMgr& m) { m.Close("ui_c"); }, nullptr, 1, 1, 0, 0},
        {"c closed by a", nullptr, [](GUIFrameMgr& m) { m.Close("ui_c"); }, 1, 1, 0, 0},
        {"c closed by a, then a nested walk", nullptr,
         [](GUIFrameMgr& m) {
             m.Close("ui_c");
             m.OnGUI();
         },
         1, 1, 0, 0},
        {"a nested walk with nothing changed", nullptr, [](GUIFrameMgr& m) { m.OnGUI(); }, 1, 1, 1, 2},
        {"a destroys its own frame", nullptr, [](GUIFrameMgr& m) { m.Destroy("ui_a"); }, 1, 1, 1, 1},
        {"a throws", nullptr, [](GUIFrameMgr&) { throw std::runtime_error("a broke"); }, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = std::make_shared<RecLogic>(j, "a");
        auto b = std::make_shared<RecLogic>(j, "b");
        auto cl = std::make_shared<RecLogic>(j, "c");
        fm().Open(Info("ui_a", "multi", a));
        fm().Open(Info("ui_b", "multi", b));
        fm().Open(Info("ui_c", "multi", cl));
        ASSERT_TRUE(StepTo("ui_c", FS::Ready));
        // The counters are read after two more frames, so calls made while the screens came up
        // stay out of the measured difference.
        th().Step();
        th().Step();
        ASSERT_EQ(fm().GetFrame("ui_c")->State(), FS::Ready);
        const int a0 = a->updates, b0 = b->updates, c0 = cl->updates, g0 = cl->guis;
        if (c.between) c.between(fm());
        if (c.inA) {
            a->onUpdate = [&] {
                // Taken first: the step may throw, and clearing frees this closure.
                auto step = c.inA;
                a->onUpdate = nullptr;
                step(fm());
            };
        }
        // Called directly instead of through Step, so exactly one outer walk of each kind lies
        // between the two readings.
        fm().Update();
        fm().OnGUI();
        EXPECT_EQ(a->updates - a0, c.aUpdates);
        EXPECT_EQ(b->updates - b0, c.bUpdates);
        EXPECT_EQ(cl->updates - c0, c.cUpdates);
        EXPECT_EQ(cl->guis - g0, c.cGuis);
        EXPECT_EQ(th().HasLine(eng::LogKind::Exception, "gui frame logic failed: [id]ui_a, [call]Update"),
                  std::string(c.name) == "a throws");
        th().ClearLines();
        // Frees the three ids, since the next case opens the same screens; the steps after it
        // apply the removals.
        for (const char* id : {"ui_a", "ui_b", "ui_c"})
            fm().Destroy(id);
        th().Step();
        th().Step();
    }
}

// A logic that shuts the manager down ends both walks there: the frames after it are freed, never called.
TEST_F(GUIFrameMgrRegistryTest, ALogicThatShutsTheManagerDownEndsTheWalk) {
    std::shared_ptr<RecLogic> a, b;
    std::tie(a, b) = TwoReady();
    ASSERT_TRUE(a && b);
    const int bUpdates = b->updates, bGuis = b->guis;
    a->onUpdate = [&] {
        a->onUpdate = nullptr;
        fm().Shutdown();
    };
    fm().Update();
    // This walk starts on a manager that is already shut down and must find no frame to call.
    fm().OnGUI();
    // The test's own pointer keeps b alive, so its counters can be read after its frame is gone.
    EXPECT_EQ(b->updates, bUpdates);
    EXPECT_EQ(b->guis, bGuis);
    EXPECT_EQ(fm().FrameCount(), 0u);
}

// A frame held before its show sits registered and not Ready through many walks; once shown it is walked.
TEST_F(GUIFrameMgrRegistryTest, AFrameThatTurnsReadyWhileRegisteredIsWalkedFromThen) {
    auto a = std::make_shared<RecLogic>(j, "a");
    auto held = std::make_shared<RecLogic>(j, "held");
    // Makes the logic keep the continuation of its show in held instead of running it, until the
    // test calls it.
    held->holdPreShow = true;
    fm().Open(Info("ui_a", "multi", a));
    fm().Open(Info("ui_b", "multi", held));
    ASSERT_TRUE(th().StepUntil([&] { return held->held != nullptr; }, 20));
    for (int i = 0; i < 3; ++i)
        th().Step();
    EXPECT_EQ(held->updates, 0);
    auto show = std::move(held->held);
    show();
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    const int before = held->updates;
    fm().Update();
    EXPECT_EQ(held->updates, before + 1);
}

TEST_F(GUIFrameMgrRegistryTest, GCFramesDestroysNonPersistentScreensAtOnce) {
    auto shown = std::make_shared<RecLogic>(j, "shown");
    auto kept = std::make_shared<RecLogic>(j, "kept");
    fm().Open(Info("ui_a", "stack", shown));
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    auto persistent = Info("ui_b", "multi", kept);
    // Persistent is what spares ui_b from the collection.
    persistent->Persistent = true;
    fm().Open(persistent);
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    ASSERT_EQ(fm().GetStackCount(Layer("stack")), 1);
    // Recording begins and the journal is emptied after both screens are up, so what follows comes
    // from the collection alone.
    RecordStates(fm(), events);
    j.clear();
    eng::Weak<eng::SceneObject> root(fm().GetFrame("ui_a")->Root());
    fm().GCFrames();
    // The event, the callback, the asset reference and the stack entry are all settled inside
    // GCFrames. The scene object and the registry count are checked only after the next step.
    EXPECT_EQ(events, (Journal{"event:ui_a:Closed"}));
    EXPECT_EQ(j, (Journal{"shown.OnDestroy"}));
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 0);
    EXPECT_EQ(fm().GetStackCount(Layer("stack")), 0);
    EXPECT_EQ(fm().GetFrame("ui_b")->State(), FS::Ready);
    EXPECT_TRUE(fm().GetFrame("ui_b")->Root()->activeInHierarchy());
    th().Step();
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_EQ(fm().FrameCount(), 1u);
}

TEST_F(GUIFrameMgrRegistryTest, AThrowingOnDestroyDoesNotStopTheCollection) {
    auto a = std::make_shared<RecLogic>(j, "a");
    auto b = std::make_shared<RecLogic>(j, "b");
    a->throwOn = "OnDestroy";
    fm().Open(Info("ui_a", "multi", a));
    fm().Open(Info("ui_b", "multi", b));
    ASSERT_TRUE(StepTo("ui_b", FS::Ready));
    j.clear();
    fm().GCFrames();
    // The throwing call is journaled before it throws, b is still destroyed after it, and a's
    // asset reference is released as well.
    EXPECT_EQ(j, (Journal{"a.OnDestroy", "b.OnDestroy"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "ui_a"));
    th().Step();
    EXPECT_EQ(fm().FrameCount(), 0u);
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 0);
}

// An asset that loads but is no scene object: the screen has nothing to show and ends as a failed load.
TEST_F(GUIFrameMgrRegistryTest, AnAssetThatIsNoSceneObjectEndsTheFrame) {
    // An asset source that answers for one prefab name with a layer configuration, so the load
    // succeeds but the result is not a scene object.
    struct ConfigSource : eng::AssetSource {
        bool Knows(std::string_view bundle, std::string_view name) const override {
            return bundle == "data" && name == "ui_data.prefab";
        }
        eng::AssetAnswer Load(std::string_view, std::string_view) override {
            eng::AssetAnswer a;
            // The answer points into the source itself, so the source has to outlive every use of
            // the asset.
            a.asset = &config;
            return a;
        }
        GUIFrameLayerConfig config;
    };
    auto src = std::make_shared<ConfigSource>();
    eng::Assets::RegisterSource(src);
    // The bundle name must be the one Knows accepts, or this source would not answer for the
    // asset.
    res().AddAsset("ui_data.prefab", "data");
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_data", "single", logic));
    th().Step(3);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "loaded asset is not game obj: ui_data.prefab"));
    // The logic gets -1 here, as it does for an asset without a bundle, whereas a failed load
    // passes its own code through.
    EXPECT_EQ(j, (Journal{"OnInitialize", "OnRootLoaded:ui_data.prefab:-1", "OnDestroy"}));
    EXPECT_EQ(fm().GetFrame("ui_data"), nullptr);
    EXPECT_EQ(res().RefCount("ui_data.prefab"), 0);
}

TEST_F(GUIFrameMgrRegistryTest, FailedLoadDestroysTheFrameAndFreesItsId) {
    res().Fail("ui_a.prefab", 4);
    auto logic = std::make_shared<RecLogic>(j);
    RecordStates(fm(), events);
    bool opened = false;
    fm().Open(Info("ui_a", "single", logic), [&] { opened = true; });
    th().Step(3);
    EXPECT_EQ(j, (Journal{"OnInitialize", "OnRootLoaded:ui_a.prefab:4", "OnDestroy"}));
    EXPECT_EQ(events, (Journal{"event:ui_a:UnInitialized", "event:ui_a:Loading", "event:ui_a:Closed"}));
    // The open callback reports success only: it stays silent for the failed load and runs for the
    // second open, once the id is free.
    EXPECT_FALSE(opened);
    EXPECT_EQ(fm().GetFrame("ui_a"), nullptr);
    res().ClearFailures();
    fm().Open(Info("ui_a", "single"), [&] { opened = true; });
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_TRUE(opened);
}

TEST_F(GUIFrameMgrRegistryTest, AssetWithoutBundleFailsAtOnce) {
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_unknown", "single", logic));
    // All three calls are there before any step, because with no bundle to load from the failure
    // happens inside Open itself.
    EXPECT_EQ(j, (Journal{"OnInitialize", "OnRootLoaded:ui_unknown.prefab:-1", "OnDestroy"}));
    EXPECT_EQ(fm().GetFrame("ui_unknown"), nullptr);
    th().Step(2);
    EXPECT_EQ(fm().FrameCount(), 0u);
}

TEST_F(GUIFrameMgrRegistryTest, NothingArrivesWhileTheResourceManagerIsNotReady) {
    res().SetReady(false);
    fm().Open(Info("ui_a", "single"));
    th().Step(5);
    EXPECT_EQ(fm().GetFrame("ui_a")->State(), FS::Loading);
    // The request is not even sent, so the frame waits in Loading rather than failing.
    EXPECT_EQ(res().RequestCount("ui_a.prefab"), 0);
}

TEST_F(GUIFrameMgrRegistryTest, OpensStillLoadingWhenTheApplicationShutsDownGoWithoutAWarning) {
    // A run that ends right after asking for a screen: the shutdown takes every frame, and no open is lost
    // by anyone's fault. A destroy before the show outside a shutdown still says so.
    res().SetReady(false);
    // An ordinary destroy of a loading screen has to warn. This half proves that the warning
    // exists, so its absence after the shutdown means something.
    fm().Open(Info("ui_b", "stack"));
    th().Step(5);
    fm().Destroy("ui_b");
    th().Step(2);
    EXPECT_TRUE(Warned("open dropped, its frame destroyed before its show:ui_b"));
    fm().Open(Info("ui_a", "stack"));
    th().Step(5);
    ASSERT_EQ(fm().GetFrame("ui_a")->State(), FS::Loading);
    // The application goes down inside the test body, so only the log is read from here on.
    App::Destroy();
    EXPECT_FALSE(Warned("open dropped, its frame destroyed before its show:ui_a"));
}

TEST_F(GUIFrameMgrRegistryTest, PreloadRegistersWithoutShowing) {
    bool loaded = false;
    fm().Load(Info("ui_a", "stack"), [&] { loaded = true; });
    ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 10));
    GUIFrame* f = fm().GetFrame("ui_a");
    // Loaded but not shown: the root stays inactive and the layer's stack is untouched until Open
    // by id shows the screen.
    EXPECT_EQ(f->State(), FS::Loaded);
    EXPECT_FALSE(f->Root()->activeSelf());
    EXPECT_EQ(fm().GetStackCount(Layer("stack")), 0);
    fm().Open("ui_a");
    ASSERT_TRUE(StepTo("ui_a", FS::Ready));
    EXPECT_EQ(fm().GetStackCount(Layer("stack")), 1);
}

TEST(GUIFrameWithoutRoot, StateChangesLogOneErrorEachAndGoOn) {
    eng::TestHost th;
    auto info = std::make_shared<GUIFrameInfo>();
    info->ID = "ui_lonely";
    info->Logic = std::make_shared<NullGUIFrameLogic>();
    GUIFrame frame(info);
    frame.Initialize(nullptr);
    EXPECT_EQ(frame.State(), FS::Loading);
    // Initialize goes through UnInitialized and Loading, and each change logs one error, which
    // makes two. The frame still reaches Loading, and Destroy still closes it.
    EXPECT_EQ(th.CountLines(eng::LogKind::Error), 2);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Error, "ui_lonely"));
    frame.Destroy();
    EXPECT_EQ(frame.State(), FS::Closed);
}

} // namespace
} // namespace orn::testing
