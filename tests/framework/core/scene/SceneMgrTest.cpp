/*
 * Drives the scene manager and compares the calls its parts receive with an expected sequence.
 * Recording doubles write entries such as "stage:s.Update" into the journal held by the fixture,
 * so a comparison covers both which calls came and in what order. A double can also run a hook on
 * a call, which the tests use to replace parts, add or remove actors, or throw in the middle of a
 * pass. The null stage and map are checked through the captured info lines instead. Installing a
 * part writes entries too, so tests clear the journal just before the step they check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "tests/framework/core/scene/SceneDoubles.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;

// The doubles keep writing to the journal for as long as they live. It is a fixture member, so it
// outlives the scene managers declared inside the test bodies.
class SceneMgrTest : public CoreFixture {
protected:
    // Info lines written so far, without the level prefix.
    Entries MsgLines() {
        Entries out;
        for (const auto& l : th().Lines(eng::LogKind::Info)) {
            // The text after the first line break is the message; a line without a break is kept
            // whole.
            const auto nl = l.find('\n');
            out.push_back(nl == std::string::npos ? l : l.substr(nl + 1));
        }
        return out;
    }
    Entries Only(const std::string& prefix) const {
        Entries out;
        for (const auto& e : j.entries) {
            // Searching backwards from position 0 can match at the start of the entry only, which
            // makes this a prefix test.
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        }
        return out;
    }
    // Compares whole entries, so counting "comp:a.Update" does not pick up "comp:a.LateUpdate".
    int Count(const std::string& e) const {
        return static_cast<int>(std::count(j.entries.begin(), j.entries.end(), e));
    }
    Journal j;
};

// Exists to be registered: the tests look at the handler count of a bus and need no effect from
// the call.
void NoopHandler(void*, const Event&) {}

TEST_F(SceneMgrTest, StartLogsNothingAndShutdownDestroysInOrder) {
    {
        SceneMgr sm;
        sm.Start();
        EXPECT_TRUE(th().Lines().empty());
        sm.Shutdown();
        EXPECT_EQ(MsgLines(), (Entries{"null stage destroy", "null terrain destroy"}));
    }
    th().ClearLines();

    SceneMgr sm;
    sm.Start();
    sm.SetOperationMgr(std::make_unique<RecOpMgr>(j, "o"));
    sm.SetStage(std::make_unique<RecStage>(j, "s"));
    sm.SetMap(std::make_unique<RecMap>(j, "m"));
    sm.SetRenderMgr(std::make_unique<RecRenderMgr>(j, "r"));
    sm.Camera().SetCameraAI(std::make_unique<RecCameraAI>(j, "c"));
    sm.AddActor(MakeRecActor(j, "a"));
    sm.AddActor(MakeRecActor(j, "b"));
    sm.EventMgr().RegisterHandler("x", EventMgr::EventHandler(nullptr, &NoopHandler));
    // One handler is registered, so the count can be 1 or 0. Starting from 99 shows that the hook
    // really ran when 0 is read later.
    std::size_t handlersAtClear = 99;
    // The hook runs while the entry is being written. The first actor's component is the first
    // thing the journal sees in the shutdown, so the count read here tells whether the bus was
    // emptied before it.
    j.onEntry = [&](const std::string& e) {
        if (e == "comp:a.OnDestroy") handlersAtClear = sm.EventMgr().HandlerCount("x");
    };
    j.Clear();
    sm.Shutdown();
    // The hook refers to locals of this test, while the journal lives on in the fixture, so it is
    // removed before those locals go.
    j.onEntry = nullptr;
    EXPECT_EQ(handlersAtClear, 0u); // the bus goes first
    // Actors go first, in the order they were added and with the component before its loader; then
    // stage, map, operation manager, camera and render manager.
    EXPECT_EQ(j.entries, (Entries{"comp:a.OnDestroy", "loader:a.OnDestroy", "comp:b.OnDestroy",
                                  "loader:b.OnDestroy", "stage:s.OnDestroy", "map:m.OnDestroy",
                                  "op:o.OnDestroy", "cam:c.OnDestroy", "render:r.OnDestroy"}));
    EXPECT_TRUE(sm.Actors().empty());
    EXPECT_FALSE(sm.Camera().IsCameraAlive());
    // The destroyed parts stay installed.
    EXPECT_NE(sm.GetStage<RecStage>(), nullptr);
}

TEST_F(SceneMgrTest, FramePassOrders) {
    SceneMgr sm;
    sm.Start();
    sm.SetOperationMgr(std::make_unique<RecOpMgr>(j, "o"));
    sm.SetStage(std::make_unique<RecStage>(j, "s"));
    sm.SetMap(std::make_unique<RecMap>(j, "m"));
    sm.SetRenderMgr(std::make_unique<RecRenderMgr>(j, "r"));
    sm.Camera().SetCameraAI(std::make_unique<RecCameraAI>(j, "c"));
    // Added as b, then a, so that insertion order and alphabetical order differ and the expected
    // lists can tell them apart.
    sm.AddActor(MakeRecActor(j, "b"));
    sm.AddActor(MakeRecActor(j, "a"));

    struct Case {
        const char* pass;
        std::function<void()> run;
        Entries expected;
    };
    // Update is the odd one out: it begins with the operation manager and calls an actor's loader
    // just before its component. The other three passes reach neither operation manager nor
    // loaders, and share the order stage, map, actors, camera, render manager.
    const Case cases[] = {
        {"Update",
         [&] { sm.Update(); },
         {"op:o.Update", "stage:s.Update", "map:m.Update", "loader:b.Update", "comp:b.Update",
          "loader:a.Update", "comp:a.Update", "cam:c.Update", "render:r.Update"}},
        {"LateUpdate",
         [&] { sm.LateUpdate(); },
         {"stage:s.LateUpdate", "map:m.LateUpdate", "comp:b.LateUpdate", "comp:a.LateUpdate",
          "cam:c.LateUpdate", "render:r.LateUpdate"}},
        {"FixedUpdate",
         [&] { sm.FixedUpdate(); },
         {"stage:s.FixedUpdate", "map:m.FixedUpdate", "comp:b.FixedUpdate", "comp:a.FixedUpdate",
          "cam:c.FixedUpdate", "render:r.FixedUpdate"}},
        {"OnGUI",
         [&] { sm.OnGUI(); },
         {"stage:s.OnGUI", "map:m.OnGUI", "comp:b.OnGUI", "comp:a.OnGUI", "cam:c.OnGUI", "render:r.OnGUI"}},
    };
    for (const auto& c : cases) {
        // The cases share one scene, so entries of the previous pass, or of the setup before the
        // first one, must go.
        j.Clear();
        c.run();
        EXPECT_EQ(j.entries, c.expected) << c.pass;
    }
}

TEST_F(SceneMgrTest, APartReplacedEarlierInAPassGetsItsLaterCalls) {
    SceneMgr sm;
    sm.Start();
    auto stage = std::make_unique<RecStage>(j, "s1");
    // The stage installs a new map and then replaces itself, as a battle stage does when it ends.
    stage->rec.on = [&](const std::string& call) {
        // The hook hears other calls too. Without this test, the OnDestroy that SetStage causes
        // below would enter the hook again and install another set of parts.
        if (call != "Update") return;
        sm.SetMap(std::make_unique<RecMap>(j, "m2"));
        sm.SetRenderMgr(std::make_unique<RecRenderMgr>(j, "r2"));
        // This runs inside s1's own Update, so s1 gets its OnDestroy while its code is still on
        // the call stack. It must therefore stay allocated until the hook has returned.
        sm.SetStage(std::make_unique<RecStage>(j, "s2"));
    };
    sm.SetStage(std::move(stage));
    th().ClearLines();
    j.Clear();
    sm.Update();
    // The pass looks a part up when its turn comes. Map and render manager come after the stage,
    // so m2 and r2 are updated in this very pass, while s2 is started but has missed the stage's
    // turn and gets its first Update in the next one.
    EXPECT_EQ(j.entries,
              (Entries{"stage:s1.Update", "map:m2.OnStart", "render:r2.OnStart", "stage:s1.OnDestroy",
                       "stage:s2.OnStart", "map:m2.Update", "render:r2.Update"}));
    // The null map was replaced during the pass and logs its end. The null stage left earlier,
    // before the lines were cleared, and the null render manager logs nothing here.
    EXPECT_EQ(MsgLines(), (Entries{"null terrain destroy"}));
    j.Clear();
    sm.Update();
    EXPECT_EQ(Only("stage:"), (Entries{"stage:s2.Update"}));
}

TEST_F(SceneMgrTest, ReplacementRuleForEveryPart) {
    // One row per replaceable part, so that all four are held to the same steps: install a double,
    // install that same object again, then install null. A new kind of part needs just another
    // row.
    struct Case {
        const char* part;
        // setInstalled wraps the part the manager already owns in a second unique_ptr. For the
        // length of the call two owners name one object, so the manager has to recognise its own
        // pointer or the part would be freed twice.
        std::function<void(SceneMgr&)> setRecorded, setNull, setInstalled;
        // The typed getters return null when the installed part has another type. Asking for both
        // the recording and the null type therefore shows which of the two is in place.
        std::function<bool(SceneMgr&)> typedIsRecorded, typedNullIsNull;
        std::string prefix;
        // Info lines expected when the null part starts. The list is empty for the render and
        // operation managers, whose null versions start silently.
        Entries nullStartLines;
    };
    const Case cases[] = {
        {"stage",
         [&](SceneMgr& sm) { sm.SetStage(std::make_unique<RecStage>(j, "x")); },
         [](SceneMgr& sm) { sm.SetStage(nullptr); },
         [](SceneMgr& sm) { sm.SetStage(std::unique_ptr<Stage>(&sm.Stage())); },
         [](SceneMgr& sm) { return sm.GetStage<RecStage>() != nullptr && sm.GetStage<Stage>() != nullptr; },
         [](SceneMgr& sm) {
             return sm.GetStage<RecStage>() == nullptr && sm.GetStage<NullStage>() != nullptr;
         },
         "stage:x",
         {"null stage start"}},
        {"map",
         [&](SceneMgr& sm) { sm.SetMap(std::make_unique<RecMap>(j, "x")); },
         [](SceneMgr& sm) { sm.SetMap(nullptr); },
         [](SceneMgr& sm) { sm.SetMap(std::unique_ptr<Map>(&sm.Map())); },
         [](SceneMgr& sm) { return sm.GetMap<RecMap>() != nullptr; },
         [](SceneMgr& sm) { return sm.GetMap<RecMap>() == nullptr && sm.GetMap<NullMap>() != nullptr; },
         "map:x",
         {"null terrain start"}},
        {"render",
         [&](SceneMgr& sm) { sm.SetRenderMgr(std::make_unique<RecRenderMgr>(j, "x")); },
         [](SceneMgr& sm) { sm.SetRenderMgr(nullptr); },
         [](SceneMgr& sm) { sm.SetRenderMgr(std::unique_ptr<RenderMgr>(&sm.RenderMgr())); },
         [](SceneMgr& sm) { return sm.GetRenderMgr<RecRenderMgr>() != nullptr; },
         [](SceneMgr& sm) {
             return sm.GetRenderMgr<RecRenderMgr>() == nullptr && sm.GetRenderMgr<NullRenderMgr>() != nullptr;
         },
         "render:x",
         {}},
        {"op",
         [&](SceneMgr& sm) { sm.SetOperationMgr(std::make_unique<RecOpMgr>(j, "x")); },
         [](SceneMgr& sm) { sm.SetOperationMgr(nullptr); },
         [](SceneMgr& sm) { sm.SetOperationMgr(std::unique_ptr<OperationMgr>(&sm.OperationMgr())); },
         [](SceneMgr& sm) { return sm.GetOperationMgr<RecOpMgr>() != nullptr; },
         [](SceneMgr& sm) {
             return sm.GetOperationMgr<RecOpMgr>() == nullptr &&
                    sm.GetOperationMgr<NullOperationMgr>() != nullptr;
         },
         "op:x",
         {}},
    };
    for (const auto& c : cases) {
        // A new manager per row keeps the parts of one case from adding entries to the next.
        SceneMgr sm;
        sm.Start();
        j.Clear();
        c.setRecorded(sm);
        EXPECT_EQ(j.entries, (Entries{c.prefix + ".OnStart"})) << c.part;
        EXPECT_TRUE(c.typedIsRecorded(sm)) << c.part;

        j.Clear();
        c.setInstalled(sm); // the installed part again: destroyed and started again
        EXPECT_EQ(j.entries, (Entries{c.prefix + ".OnDestroy", c.prefix + ".OnStart"})) << c.part;
        EXPECT_TRUE(c.typedIsRecorded(sm)) << c.part;

        j.Clear();
        // The null part replaced when the double was installed may have logged its end, and that
        // line must not count among those of the null part starting now.
        th().ClearLines();
        c.setNull(sm);
        EXPECT_EQ(j.entries, (Entries{c.prefix + ".OnDestroy"})) << c.part;
        EXPECT_EQ(MsgLines(), c.nullStartLines) << c.part;
        EXPECT_TRUE(c.typedNullIsNull(sm)) << c.part;
    }
}

// An operation manager receives the input manager's actions while installed; the null one swallows them.
TEST_F(SceneMgrTest, OperationManagersListenToTheApplicationsInput) {
    App::AppConfig conf;
    conf.LogLevel = Logger::LogLevel::Warning;
    App::Start(conf);
    SceneMgr& sm = App::GameMgr().SceneMgr();
    InputActionMgr& input = App::InputMgr().ActionMgr();
    // Other listeners may be registered already, so the checks below compare with this number and
    // do not expect a fixed total.
    const std::size_t before = input.ListenerCount();

    sm.SetOperationMgr(nullptr);
    ASSERT_NE(sm.GetOperationMgr<NullOperationMgr>(), nullptr);
    const InputActionListener& nullListener = sm.OperationMgr().IA_Listener();
    EXPECT_EQ(input.ListenerCount(), before + 1);
    EXPECT_EQ(nullListener.prior, InputActionPrior::INPUT_OP);
    EXPECT_TRUE(nullListener.active);
    input.AddInputAction(std::make_shared<InputAction>(5));
    input.Execute(); // swallowed
    EXPECT_EQ(input.QueuedCount(), 0u);

    sm.SetOperationMgr(std::make_unique<RecOpMgr>(j, "o"));
    EXPECT_EQ(input.ListenerCount(), before + 1); // the null one left
    j.Clear();
    // The number given to the action comes back in the journal entry, so Capture7 shows that this
    // action, not the earlier 5, reached the new manager.
    input.AddInputAction(std::make_shared<InputAction>(7));
    input.Execute();
    EXPECT_EQ(j.entries, (Entries{"op:o.Capture7"}));

    // The reinstalled manager is destroyed and started again. If leaving did not take its listener
    // out, the count would now be before + 2.
    sm.SetOperationMgr(std::unique_ptr<OperationMgr>(&sm.OperationMgr()));
    EXPECT_EQ(input.ListenerCount(), before + 1); // registered once
    // App is reached through static calls, so it is taken down here and not left running for the
    // next test.
    App::Destroy();
}

TEST_F(SceneMgrTest, ActorsRemovedDuringAPassAreDestroyedOnceAndOthersStillRun) {
    SceneMgr sm;
    sm.Start();
    // Ownership moves into the scene manager, so these plain pointers are the way back to the
    // components. They serve to set the hooks below, before either actor is removed.
    RecComp* a = nullptr;
    RecComp* b = nullptr;
    sm.AddActor(MakeRecActor(j, "a", &a));
    sm.AddActor(MakeRecActor(j, "b", &b));
    sm.AddActor(MakeRecActor(j, "c"));
    sm.AddActor(MakeRecActor(j, "d"));
    // b removes itself, a removes d (later in the pass).
    b->rec.on = [&](const std::string& call) {
        if (call == "Update") sm.RemoveActor("b");
    };
    a->rec.on = [&](const std::string& call) {
        if (call == "Update") sm.RemoveActor("d");
    };
    j.Clear();
    sm.Update();
    // Removal calls OnDestroy at once, in the middle of the pass: d ends during a's Update, and b
    // ends right after its own. The walk still reaches c, so taking actors out does not make it
    // skip a neighbour.
    EXPECT_EQ(j.entries,
              (Entries{"loader:a.Update", "comp:a.Update", "comp:d.OnDestroy", "loader:d.OnDestroy",
                       "loader:b.Update", "comp:b.Update", "comp:b.OnDestroy", "loader:b.OnDestroy",
                       "loader:c.Update", "comp:c.Update",
                       // d is inactive now: only its loader still hears this pass
                       "loader:d.Update"}));
    EXPECT_EQ(sm.ActorsToArray().size(), 2u);
    j.Clear();
    // A second frame shows that the loaders of b and d have stopped as well, and that a and c
    // carry on in their old order.
    sm.Update();
    sm.LateUpdate();
    EXPECT_EQ(j.entries, (Entries{"loader:a.Update", "comp:a.Update", "loader:c.Update", "comp:c.Update",
                                  "comp:a.LateUpdate", "comp:c.LateUpdate"}));
}

TEST_F(SceneMgrTest, AnActorAddedDuringAPassStartsAtOnceAndRunsNextFrame) {
    SceneMgr sm;
    RecComp* a = nullptr;
    sm.AddActor(MakeRecActor(j, "a", &a));
    Actor* added = nullptr;
    a->rec.on = [&](const std::string& call) {
        // The check on added limits this to the first frame; a second actor under the ID "n" would
        // be refused.
        if (call == "Update" && added == nullptr) {
            added = sm.AddActor(MakeRecActor(j, "n"));
            // A fatal assertion returns from the function it stands in. Here that is the hook, not
            // the test, and it compiles because the hook returns nothing.
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(added->Active()); // started
            EXPECT_EQ(sm.GetActor("n"), added);
        }
    };
    j.Clear();
    sm.Update();
    // The first pass keeps to the actors present when it began. Over the two frames a is updated
    // twice and n once.
    EXPECT_EQ(Count("comp:n.Update"), 0);
    sm.Update();
    EXPECT_EQ(Count("comp:n.Update"), 1);
    EXPECT_EQ(Count("comp:a.Update"), 2);
}

TEST_F(SceneMgrTest, RegistryRules) {
    SceneMgr sm;
    Actor* first = sm.AddActor(MakeRecActor(j, "7"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Active());

    // A second actor under a registered ID is neither started nor registered, and stays with the caller.
    auto dup = MakeRecActor(j, "7");
    // std::move is just a cast, and a refused actor must not be taken out of dup. A parameter
    // taken by value would leave dup empty, and the next assertion would fail.
    EXPECT_EQ(sm.AddActor(std::move(dup)), nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_FALSE(dup->Active());
    EXPECT_EQ(sm.GetActor("7"), first);
    EXPECT_EQ(sm.AddActor(std::unique_ptr<Actor>()), nullptr);
    // The same actor twice: started once, still one registration.
    j.Clear();
    // Wraps an actor the registry already owns in a second unique_ptr. The manager has to
    // recognise it and let that pointer go without deleting, or the registered actor would be
    // freed under it.
    EXPECT_EQ(sm.AddActor(std::unique_ptr<Actor>(first)), first);
    EXPECT_EQ(sm.ActorsToArray().size(), 1u);
    EXPECT_TRUE(j.entries.empty());

    // Adds an actor with the given type; nullopt leaves it without one. The type is set before the
    // actor is handed over, because the pointer is given away in the same call.
    auto typed = [&](const std::string& id, std::optional<std::string> type) {
        auto a = MakeRecActor(j, id);
        a->SetType(std::move(type));
        return sm.AddActor(std::move(a));
    };
    Actor* t1 = typed("-3", "tank");
    Actor* g = typed("g", "Tank");
    Actor* t2 = typed("t2", "tank");
    typed("none", std::nullopt);

    // Integer IDs are their decimal text.
    EXPECT_EQ(sm.GetActor(-3), t1);
    EXPECT_EQ(sm.GetActor(7), first);
    EXPECT_TRUE(sm.ContainsActor("g"));
    EXPECT_EQ(sm.GetActor(""), nullptr);

    // Types match exactly, including case, and results come in registry order: -3 was added before
    // t2.
    EXPECT_EQ(sm.GetActorsByType("tank"), (std::vector<Actor*>{t1, t2}));
    EXPECT_EQ(sm.GetActorsByType("Tank"), (std::vector<Actor*>{g}));
    EXPECT_TRUE(sm.GetActorsByType("").empty());
    EXPECT_TRUE(sm.GetActorsByType("ball").empty());

    j.Clear();
    sm.RemoveActor(7);
    EXPECT_EQ(j.entries, (Entries{"comp:7.OnDestroy", "loader:7.OnDestroy"}));
    EXPECT_FALSE(sm.ContainsActor("7"));
    sm.RemoveActor("7"); // gone: nothing happens
    sm.RemoveActor("nobody");
    EXPECT_EQ(j.entries.size(), 2u);

    j.Clear();
    // Takes out -3 and t2 together. The actor typed "Tank" stays because of its capital letter,
    // and the untyped one stays too.
    sm.RemoveActorsByType("tank");
    EXPECT_EQ(Only("comp:"), (Entries{"comp:-3.OnDestroy", "comp:t2.OnDestroy"}));
    std::vector<std::string> left;
    for (Actor* a : sm.ActorsToArray())
        left.push_back(a->ID());
    EXPECT_EQ(left, (std::vector<std::string>{"g", "none"}));

    // A freed ID can be used again; registry order is insertion order.
    Actor* again = sm.AddActor(MakeRecActor(j, "7"));
    // The ID 7 was first in the registry before its removal. Used again, it goes to the end and
    // does not get its old place back, which also sets the order of the clearing below.
    EXPECT_EQ(sm.ActorsToArray().back(), again);
    j.Clear();
    sm.ClearActors();
    EXPECT_EQ(Only("comp:"), (Entries{"comp:g.OnDestroy", "comp:none.OnDestroy", "comp:7.OnDestroy"}));
    EXPECT_TRUE(sm.Actors().empty());
}

// An actor destroyed during ClearActors that removes a neighbour does not see it destroyed twice.
TEST_F(SceneMgrTest, ClearActorsSurvivesRemovalsFromOnDestroy) {
    SceneMgr sm;
    RecComp* a = nullptr;
    sm.AddActor(MakeRecActor(j, "a", &a));
    sm.AddActor(MakeRecActor(j, "b"));
    // Removes b while ClearActors is still working through the registry. A clearing that walked a
    // list made beforehand without checking it again would destroy b a second time.
    a->rec.on = [&](const std::string& call) {
        if (call == "OnDestroy") sm.RemoveActor("b");
    };
    j.Clear();
    sm.ClearActors();
    EXPECT_EQ(Count("comp:b.OnDestroy"), 1);
    EXPECT_TRUE(sm.Actors().empty());
}

// The game manager drives the real scene manager: its passes reach the scene's parts.
TEST_F(SceneMgrTest, TheGameManagerDrivesTheScene) {
    GameMgr gm;
    gm.Start();
    gm.SceneMgr().SetStage(std::make_unique<RecStage>(j, "s"));
    j.Clear();
    gm.Update();
    gm.LateUpdate();
    gm.FixedUpdate();
    gm.OnGUI();
    // Filtered to the stage, because other parts of the scene may be written to the journal in the
    // same passes.
    EXPECT_EQ(Only("stage:"),
              (Entries{"stage:s.Update", "stage:s.LateUpdate", "stage:s.FixedUpdate", "stage:s.OnGUI"}));
    gm.Shutdown();
    EXPECT_EQ(Only("stage:").back(), "stage:s.OnDestroy");
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

// A part that replaces itself and then another part from a callback outside the passes stays alive until
// its code has returned (the sanitizer build catches a use after free).
class SelfReplacingStage : public RecStage {
public:
    SelfReplacingStage(Journal& j, SceneMgr& sm) : RecStage(j, "self"), sm_(sm) {}
    // The first call takes this stage out of the manager, yet the function goes on using its
    // members. That works only while the manager keeps replaced parts allocated, and installing a
    // second part must not release them either.
    void Finish() {
        sm_.SetStage(std::make_unique<RecStage>(rec.j, "next"));
        sm_.SetMap(std::make_unique<RecMap>(rec.j, "m"));
        rec("AfterReplace"); // touches this after both replacements
    }

private:
    // Not owned. The manager owns this stage once it is installed, so it is there for as long as
    // the stage can be called.
    SceneMgr& sm_;
};

TEST_F(SceneMgrTest, APartReplacingItselfOutsideAPassOutlivesItsCallback) {
    SceneMgr sm;
    auto stage = std::make_unique<SelfReplacingStage>(j, sm);
    SelfReplacingStage* s = stage.get();
    // Reads as null once the stage is freed, so the test can ask whether it is alive without
    // touching it.
    eng::Weak<Stage> weak(s);
    sm.SetStage(std::move(stage));
    j.Clear();
    s->Finish();
    EXPECT_EQ(j.entries, (Entries{"stage:self.OnDestroy", "stage:next.OnStart", "map:m.OnStart",
                                  "stage:self.AfterReplace"}));
    EXPECT_NE(weak.Get(), nullptr);
    sm.Update(); // freed once a pass has ended
    EXPECT_EQ(weak.Get(), nullptr);
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

// A stage that installs a fallback from its own OnDestroy while it is being replaced: it is destroyed once,
// the stage being installed starts and is destroyed in turn, and the fallback comes last.
TEST_F(SceneMgrTest, APartSetFromTheLeavingPartsOnDestroyWaitsForTheHandOver) {
    SceneMgr sm;
    auto* x = new RecStage(j, "x");
    sm.SetStage(std::unique_ptr<Stage>(x));
    x->rec.on = [&](const std::string& call) {
        if (call == "OnDestroy") sm.SetStage(std::make_unique<RecStage>(j, "fallback"));
    };
    j.Clear();
    sm.SetStage(std::make_unique<RecStage>(j, "b"));
    // The nested call waits until the running replacement is complete. So b is started and at once
    // destroyed to make room for the fallback, and x, whose hook would otherwise fire again, gets
    // a single OnDestroy.
    EXPECT_EQ(j.entries, (Entries{"stage:x.OnDestroy", "stage:b.OnStart", "stage:b.OnDestroy",
                                  "stage:fallback.OnStart"}));
    EXPECT_EQ(sm.Stage().ID(), "fallback");
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

// An exception from an actor ends the pass and reaches the caller; the registry stays, and the next pass
// runs whole.
TEST_F(SceneMgrTest, AThrowingActorEndsThePassOnly) {
    SceneMgr sm;
    RecComp* a = nullptr;
    sm.AddActor(MakeRecActor(j, "a", &a));
    sm.AddActor(MakeRecActor(j, "b"));
    bool fail = true;
    a->rec.on = [&](const std::string& call) {
        if (call == "Update" && fail) {
            // Removing b before the throw leaves the pass with a changed registry when it is cut
            // short. The removal has to hold, and the next pass must not stumble over what the
            // broken one left behind.
            sm.RemoveActor("b");
            throw std::runtime_error("actor broke");
        }
    };
    j.Clear();
    EXPECT_THROW(sm.Update(), std::runtime_error);
    EXPECT_EQ(Count("comp:b.Update"), 0);
    EXPECT_EQ(sm.ActorsToArray().size(), 1u);
    fail = false;
    j.Clear();
    sm.Update();
    // The second pass runs a in full and has no trace of b.
    EXPECT_EQ(j.entries, (Entries{"loader:a.Update", "comp:a.Update"}));
}

// The base stage drops its bus on destroy; the null stage only logs.
TEST_F(SceneMgrTest, StageBusesOnDestroy) {
    SceneMgr sm;
    auto stage = std::make_unique<RecStage>(j, "s");
    RecStage* s = stage.get();
    sm.SetStage(std::move(stage));
    s->EventMgr().RegisterHandler("x", EventMgr::EventHandler(nullptr, &NoopHandler));
    // Never installed in the manager; its OnDestroy is called directly, so its bus can be compared
    // with that of the replaced stage.
    NullStage null;
    null.EventMgr().RegisterHandler("x", EventMgr::EventHandler(nullptr, &NoopHandler));
    sm.SetStage(nullptr);
    EXPECT_EQ(s->EventMgr().HandlerCount("x"), 0u); // still alive until the next pass ends
    null.OnDestroy();
    EXPECT_EQ(null.EventMgr().HandlerCount("x"), 1u);
    sm.Update(); // the old stage is freed after this pass
}

} // namespace
} // namespace orn::testing
