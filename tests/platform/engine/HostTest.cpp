/*
 * Checks the host's frame loop: the order of phases within a frame, when a behaviour's hooks begin
 * and stop, and how game time, fixed steps and pauses relate to the clock. Behaviours and phase
 * hooks write short strings into one shared event list, and a test steps the host and compares the
 * list with the expected order. Several tests clear the list between steps, so that each
 * comparison covers just the calls since then. Objects and components are made through statics
 * that act on the current host, so a TestHost has to exist first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/engine/app/Application.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Time.h"

namespace {

using eng::Phase;

// Points to the running test's event list. It is null outside a test, and Rec then drops the
// event.
std::vector<std::string>* g_events = nullptr;

void Rec(const std::string& e)
{
    if (g_events)
        g_events->push_back(e);
}

// Records every hook it gets, with its name.
struct Recorder : eng::Behaviour {
    explicit Recorder(std::string i = "r") : id(std::move(i)) {}
    std::string id;
    void OnCreate() override { Rec(id + ".OnCreate"); }
    void OnEnable() override { Rec(id + ".OnEnable"); }
    void Start() override { Rec(id + ".Start"); }
    void FixedUpdate() override { Rec(id + ".FixedUpdate"); }
    void Update() override { Rec(id + ".Update"); }
    void LateUpdate() override { Rec(id + ".LateUpdate"); }
    void OnGUI() override { Rec(id + ".OnGUI"); }
    void OnDisable() override { Rec(id + ".OnDisable"); }
    void OnDestroy() override { Rec(id + ".OnDestroy"); }
    void OnPause(bool p) override { Rec(id + (p ? ".OnPause(1)" : ".OnPause(0)")); }
    void OnQuit() override { Rec(id + ".OnQuit"); }
};

// Overrides Update alone, which the hook mask test relies on, and counts the frames in which it
// had its turn.
struct UpdateOnly : eng::Behaviour {
    int updates = 0;
    void Update() override { ++updates; }
};

// Sets the shared list up before the test body and clears the pointer after it. A TestHost that is
// local to the body is destroyed before TearDown, so the hooks called while it shuts down are
// still recorded.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }
    std::vector<std::string> events;
};

TEST_F(HostTest, FrameRunsThePhasesInOrder)
{
    eng::TestHost th;
    auto* so = eng::SceneObject::Create("a");
    so->AddComponent<Recorder>();
    // These hooks mark the phases in which the Recorder has no method of its own. Each lambda
    // copies p, because it runs long after the loop variable is gone.
    for (Phase p : {Phase::Clocks, Phase::InputLatch, Phase::Audio, Phase::Routines, Phase::Animation, Phase::Render,
                    Phase::EndOfFrame, Phase::Destroy, Phase::SceneActivation})
        th.host().AddPhaseHook(p, [p] { Rec(std::string("phase:") + eng::PHASE_NAMES[static_cast<int>(p)]); });
    // OnCreate and OnEnable run inside AddComponent, before any frame. Start waits for the first
    // step.
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnCreate", "r.OnEnable"}));
    events.clear();

    // Two frames of 1/60 s: the second crosses the first 0.02 s fixed step.
    th.Step(2);
    const std::vector<std::string> frame1 = {
        "phase:clocks", "phase:input latch", "phase:audio", "r.Start", "r.Update", "phase:routines",
        "phase:animation", "r.LateUpdate", "phase:render", "r.OnGUI", "phase:end of frame", "phase:destroy",
        "phase:scene activation"};
    // Start has had its single run, and the fixed step now comes before Update. The first frame
    // had none, as its 0.0167 s is short of 0.02 s.
    const std::vector<std::string> frame2 = {
        "phase:clocks", "phase:input latch", "phase:audio", "r.FixedUpdate", "r.Update", "phase:routines",
        "phase:animation", "r.LateUpdate", "phase:render", "r.OnGUI", "phase:end of frame", "phase:destroy",
        "phase:scene activation"};
    std::vector<std::string> want = frame1;
    want.insert(want.end(), frame2.begin(), frame2.end());
    EXPECT_EQ(events, want);
}

TEST_F(HostTest, SixtyFramesGiveFiftyFixedSteps)
{
    eng::TestHost th;
    th.Step(60);
    EXPECT_EQ(th.host().FixedStepCount(), 50);
    // Exact, though 1/60 s is no whole number of nanoseconds: adding a rounded 16,666,667 sixty
    // times would give 1,000,000,020, so rounding must not build up from frame to frame.
    EXPECT_EQ(th.host().GameTimeNs(), 1'000'000'000);
    EXPECT_EQ(eng::Time::frameCount(), 60);
    th.Step(540);
    EXPECT_EQ(th.host().FixedStepCount(), 500);
    EXPECT_EQ(th.host().GameTimeNs(), 10'000'000'000);
}

TEST_F(HostTest, FixedUpdateSeesFixedTime)
{
    struct FixedProbe : eng::Behaviour {
        std::vector<float> deltas, times;
        void FixedUpdate() override
        {
            // Inside FixedUpdate the ordinary time calls report the fixed step. The first step
            // runs in the frame that ends at 0.033 s, yet it must see a delta of 0.02 and a time
            // of 0.02.
            deltas.push_back(eng::Time::deltaTime());
            times.push_back(eng::Time::time());
        }
    };
    eng::TestHost th;
    auto* p = eng::SceneObject::Create("p")->AddComponent<FixedProbe>();
    th.Step(6); // 0.1 s: five fixed steps
    ASSERT_EQ(p->times.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(p->deltas[i], 0.02f);
        EXPECT_NEAR(p->times[i], 0.02f * static_cast<float>(i + 1), 1e-6f);
    }
}

TEST_F(HostTest, BehaviourAddedInUpdateStartsNextFrame)
{
    struct Spawner : eng::Behaviour {
        bool done = false;
        void Update() override
        {
            // Without this guard every frame would add another recorder.
            if (done)
                return;
            done = true;
            Rec("spawned");
            sceneObject()->AddComponent<Recorder>("late");
        }
    };
    eng::TestHost th;
    eng::SceneObject::Create("s")->AddComponent<Spawner>();
    th.Step(); // the spawner's Update adds the recorder
    // The new behaviour is created and enabled at once, but gets no Start, LateUpdate or OnGUI in
    // the frame that added it, although those last two phases were still to come.
    EXPECT_EQ(events, (std::vector<std::string>{"spawned", "late.OnCreate", "late.OnEnable"}));
    events.clear();
    th.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate",
                                                "late.OnGUI"}));
}

TEST_F(HostTest, BehavioursAddedInStartStartNextFrame)
{
    struct Spawner : eng::Behaviour {
        void Start() override
        {
            Rec("spawner.Start");
            sceneObject()->AddComponent<Recorder>("a");
            sceneObject()->AddComponent<Recorder>("b");
        }
    };
    eng::TestHost th;
    eng::SceneObject::Create("s")->AddComponent<Spawner>();
    th.Step();
    // Both are created and enabled inside the running Start, and neither joins the Start pass
    // already under way.
    EXPECT_EQ(events, (std::vector<std::string>{"spawner.Start", "a.OnCreate", "a.OnEnable", "b.OnCreate",
                                                "b.OnEnable"}));
    events.clear();
    th.Step();
    // Each phase goes through all behaviours before the next phase begins, so the calls alternate
    // between a and b.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                                                "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnGUI", "b.OnGUI"}));
}

// Stepped through a batch function as the tweeners are: entries by index, so an entry shifted under the walk
// would be stepped twice.
struct Batched : eng::Behaviour {
    // Set in the constructor, so the batch function is known before the behaviour can join an
    // update list.
    Batched() { SetUpdateBatch(&Batched::Batch); }
    int steps = 0;
    std::function<void()> onStep;
    void Update() override
    {
        ++steps;
        if (onStep)
            onStep();
    }
    // Static, so both counters carry over between tests and have to be reset by the test that uses
    // them.
    static inline int calls = 0;
    static inline int throwsLeft = 0; // a bound, so a host that calls it again and again still ends the frame
    // Steps the entries from run.begin on and returns the index of the first one it did not
    // handle, from which the host goes on. It stops at run.end, or earlier at an entry that has
    // another batch function or none, since the cast below is valid only for Batched.
    static std::size_t Batch(const eng::UpdateRun& run)
    {
        ++calls;
        // Throws before the first entry is stepped, so a failed call leaves every step count as it
        // was.
        if (throwsLeft > 0) {
            --throwsLeft;
            throw std::runtime_error("batch");
        }
        std::size_t i = run.begin;
        for (; i < run.end; ++i) {
            // An entry can be null within a run. It is passed over and still counts as handled.
            eng::Behaviour* b = run.at(i);
            if (!b)
                continue;
            if (UpdateBatchOf(b) != &Batched::Batch)
                break;
            // Asked for each entry just before its turn, because the Update of an earlier entry
            // may have switched this one off.
            if (ShouldUpdate(b))
                static_cast<Batched*>(b)->Update();
        }
        return i;
    }
};

TEST_F(HostTest, ABatchStepsEachEntryOnceAFrameAndAThrowEndsOnlyItsTurn)
{
    eng::TestHost th;
    Batched::calls = 0;
    Batched::throwsLeft = 0;
    auto* early = eng::SceneObject::Create("early")->AddComponent<UpdateOnly>();
    auto* a = eng::SceneObject::Create("a")->AddComponent<Batched>();
    auto* b = eng::SceneObject::Create("b")->AddComponent<Batched>();
    auto* after = eng::SceneObject::Create("after")->AddComponent<UpdateOnly>();
    th.Step();
    // The two batched behaviours lie next to each other in creation order, so one call serves
    // both.
    EXPECT_EQ(Batched::calls, 1);
    EXPECT_EQ(a->steps, 1);
    EXPECT_EQ(b->steps, 1);

    // A behaviour ahead of the run joins the list while the batch steps it: nothing shifts under the batch.
    early->SetEnabled(false);
    th.Step();
    bool woken = false;
    // Wakes early from inside the batch, in the third frame. Its place lies ahead of a, so putting
    // it into the list at once would move a and b up by one, and the walk by index would meet a
    // again.
    a->onStep = [&] {
        if (!woken)
            early->SetEnabled(true);
        woken = true;
    };
    th.Step();
    EXPECT_EQ(a->steps, 3);
    EXPECT_EQ(b->steps, 3);
    th.Step();
    EXPECT_EQ(a->steps, 4);
    // It ran in the first frame and the fourth: it was off in the second, and in the third it woke
    // after its turn had passed.
    EXPECT_EQ(early->updates, 2) << "back in the list from the frame after";

    // A batch that throws costs its entry's turn: the host goes on past it (to the next entry, which throws
    // too) and the frame ends.
    Batched::calls = 0;
    // Far more than the two throws expected. A host that retried the same entry would call the
    // batch again and again, and the count below would exceed 2.
    Batched::throwsLeft = 100;
    th.Step();
    EXPECT_EQ(Batched::calls, 2);
    EXPECT_EQ(a->steps, 4);
    EXPECT_EQ(b->steps, 4);
    // Five frames, five updates: the entry after the failed batch still had its turn.
    EXPECT_EQ(after->updates, 5);
    EXPECT_EQ(th.Lines(eng::LogKind::Exception).size(), 2u);
    Batched::throwsLeft = 0;
}

TEST_F(HostTest, OnlyOverriddenHooksJoinPhaseLists)
{
    // The mask comes from the type alone, without an instance. It must hold nothing but the update
    // bit, or the behaviour would sit in lists where it has nothing to do.
    EXPECT_EQ(eng::HookMaskOf<UpdateOnly>(), static_cast<std::uint32_t>(eng::HOOK_UPDATE));
    EXPECT_EQ(eng::HookMaskOf<Recorder>() & eng::HOOK_FIXED_UPDATE, eng::HOOK_FIXED_UPDATE);
    struct Derived : UpdateOnly {
        void LateUpdate() override {}
    };
    // An override inherited from the base counts as well as the class's own.
    EXPECT_EQ(eng::HookMaskOf<Derived>(), static_cast<std::uint32_t>(eng::HOOK_UPDATE | eng::HOOK_LATE_UPDATE));
}

TEST_F(HostTest, UpdateRunsInCreationOrderAndSkipsDisabled)
{
    struct Named : eng::Behaviour {
        std::string id;
        void Update() override { Rec(id); }
    };
    eng::TestHost th;
    auto* a = eng::SceneObject::Create("a");
    auto* b = eng::SceneObject::Create("b");
    // The components are made on b, then a, then b again. Going by objects would give 2, 1, 3 or
    // 1, 3, 2, so only the components' own creation order gives 1, 2, 3.
    auto* n1 = b->AddComponent<Named>();
    n1->id = "1";
    auto* n2 = a->AddComponent<Named>();
    n2->id = "2";
    auto* n3 = b->AddComponent<Named>();
    n3->id = "3";
    th.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"1", "2", "3"}));
    events.clear();
    // Two ways of being off: n2 is disabled itself while its object stays active, and the other
    // two stop because their object is inactive.
    n2->SetEnabled(false);
    a->SetActive(true);
    b->SetActive(false);
    th.Step();
    EXPECT_TRUE(events.empty());
    n2->SetEnabled(true);
    th.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"2"}));
}

// A phase whose list is empty when the frame begins still runs what joins the list before the phase: here
// enabled from an earlier phase's behaviour, and from a hook that runs after the late list's turn.
TEST_F(HostTest, APhaseEmptyAtTheFrameStartRunsWhatJoinsBeforeIt)
{
    struct Enabler : eng::Behaviour {
        eng::Behaviour* target = nullptr;
        void Update() override
        {
            // Clearing the target afterwards makes this a single wake-up, in the frame for which
            // the test sets it.
            if (target != nullptr)
                target->SetEnabled(true);
            target = nullptr;
        }
    };
    eng::TestHost th;
    auto* r = eng::SceneObject::Create("r")->AddComponent<Recorder>("r");
    auto* q = eng::SceneObject::Create("q")->AddComponent<Recorder>("q");
    auto* e = eng::SceneObject::Create("e")->AddComponent<Enabler>();
    th.Step();
    r->SetEnabled(false);
    q->SetEnabled(false);
    bool armed = false;
    // This hook runs after the behaviours of its phase, so q is enabled when the LateUpdate list
    // has had its turn and OnGUI is still to come.
    th.host().AddPhaseHook(Phase::LateUpdate, [&] {
        if (armed)
            q->SetEnabled(true);
        armed = false;
    });
    th.Step(); // every list but the update list is empty now
    events.clear();
    e->target = r;
    armed = true;
    th.Step();
    // r was created before the enabler, so its Update turn is past and it joins at LateUpdate. q
    // joins at OnGUI. Neither gets a second Start, as both started in the first frame.
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnEnable", "r.LateUpdate", "q.OnEnable", "r.OnGUI", "q.OnGUI"}));
}

// Behaviours whose objects were inactive run in their creation order, whatever order the objects
// activated in; one activated during a phase by an earlier one still gets that phase if its turn is to come.
TEST_F(HostTest, ActivationOrderNeverChangesTheCallOrder) {
    struct Named : eng::Behaviour {
        std::string id;
        std::vector<eng::SceneObject*> wake; // activated by this one's Update, in this order
        void Start() override { Rec("S" + id); }
        void Update() override {
            Rec("U" + id);
            // Activates the objects from inside the running Update phase, which may put them
            // before or after the current place in the list.
            for (eng::SceneObject* o : wake)
                o->SetActive(true);
            wake.clear();
        }
        void LateUpdate() override { Rec("L" + id); }
    };
    const std::vector<std::vector<int>> orders = {{3, 1, 0, 2}, {0, 1, 2, 3}, {3, 2, 1, 0}};
    for (const auto& order : orders) {
        eng::TestHost th;
        std::vector<eng::SceneObject*> objects;
        std::vector<Named*> named;
        for (int i = 0; i < 4; ++i) {
            objects.push_back(eng::SceneObject::Create("o" + std::to_string(i)));
            objects.back()->SetActive(false);
            named.push_back(objects.back()->AddComponent<Named>());
            named.back()->id = std::to_string(i);
        }
        th.Step();
        // Inactive objects get no Start, so none of the recorded hooks has run yet.
        EXPECT_TRUE(events.empty());
        for (int i : order)
            objects[static_cast<size_t>(i)]->SetActive(true);
        th.Step();
        EXPECT_EQ(events, (std::vector<std::string>{"S0", "S1", "S2", "S3", "U0", "U1", "U2", "U3", "L0",
                                                    "L1", "L2", "L3"}));
        events.clear();
        for (int i : order)
            objects[static_cast<size_t>(i)]->SetActive(false);
        // Switched off in one order and on again in the reverse. Start does not run a second time,
        // and the calls still follow creation order.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            objects[static_cast<size_t>(*it)]->SetActive(true);
        th.Step();
        EXPECT_EQ(events, (std::vector<std::string>{"U0", "U1", "U2", "U3", "L0", "L1", "L2", "L3"}));
        events.clear();

        // 1 wakes 3 (still to come) and 0 (already past) in its Update.
        objects[0]->SetActive(false);
        objects[3]->SetActive(false);
        named[1]->wake = {objects[3], objects[0]};
        th.Step();
        // 3 comes after 1, so it still gets this Update. The turn of 0 is past, so it has no U0,
        // but it is back in time for LateUpdate.
        EXPECT_EQ(events, (std::vector<std::string>{"U1", "U2", "U3", "L0", "L1", "L2", "L3"}));
        events.clear();
        // 2 sleeps and wakes again within 1's Update: its place holds.
        named[1]->wake = {objects[2]};
        objects[2]->SetActive(false);
        th.Step();
        EXPECT_EQ(events, (std::vector<std::string>{"U0", "U1", "U2", "U3", "L0", "L1", "L2", "L3"}));
        events.clear();
    }
}

// A Start that activates another object: one created later starts in the same phase, one created earlier
// and already passed waits for the next frame; neither runs out of order.
TEST_F(HostTest, ActivationDuringStartKeepsCreationOrder) {
    struct Waker : eng::Behaviour {
        std::string id;
        std::vector<eng::SceneObject*> wake;
        void Start() override {
            Rec("S" + id);
            for (eng::SceneObject* o : wake)
                o->SetActive(true);
        }
        void Update() override { Rec("U" + id); }
    };
    eng::TestHost th;
    std::vector<eng::SceneObject*> objects;
    std::vector<Waker*> w;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(eng::SceneObject::Create("o" + std::to_string(i)));
        w.push_back(objects.back()->AddComponent<Waker>());
        w.back()->id = std::to_string(i);
    }
    objects[0]->SetActive(false);
    objects[2]->SetActive(false);
    // The wake list names the later object first. Object 2 can still start in this pass, while the
    // place of object 0 is already behind.
    w[1]->wake = {objects[2], objects[0]};
    th.Step();
    // Object 0 is active by the time Update runs but has not started, so it gets no Update in this
    // frame either.
    EXPECT_EQ(events, (std::vector<std::string>{"S1", "S2", "U1", "U2"}));
    events.clear();
    th.Step();
    // The late starter takes its place at the front, ahead of 1 and 2.
    EXPECT_EQ(events, (std::vector<std::string>{"S0", "U0", "U1", "U2"}));
}

TEST_F(HostTest, HookExceptionBecomesALineAndTheFrameGoesOn)
{
    struct Thrower : eng::Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    eng::TestHost th;
    // Created before the counter, so the throw comes first in each frame and the counter shows
    // whether the rest of the phase still runs.
    eng::SceneObject::Create("t")->AddComponent<Thrower>();
    auto* after = eng::SceneObject::Create("u")->AddComponent<UpdateOnly>();
    th.Step(2);
    EXPECT_EQ(after->updates, 2);
    const auto lines = th.Lines(eng::LogKind::Exception);
    // One line for each of the two frames: a behaviour that throws stays in the list and is called
    // again.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "std::runtime_error: boom");
}

TEST_F(HostTest, PhaseHooksAddedOrRemovedDuringThePhase)
{
    eng::TestHost th;
    eng::Host& h = th.host();
    // Captured by reference. The first hook runs only in Step, by which time the id has been
    // assigned below.
    eng::PhaseHookId second = 0;
    int firstRuns = 0, secondRuns = 0, addedRuns = 0;
    h.AddPhaseHook(Phase::Render, [&] {
        ++firstRuns;
        if (firstRuns == 1) {
            h.RemovePhaseHook(second); // tombstoned: not run this time either
            h.AddPhaseHook(Phase::Render, [&] { ++addedRuns; }); // from the next run on
        }
    });
    second = h.AddPhaseHook(Phase::Render, [&] { ++secondRuns; });
    th.Step();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(addedRuns, 0);
    th.Step();
    EXPECT_EQ(firstRuns, 2);
    EXPECT_EQ(addedRuns, 1);
}

TEST_F(HostTest, PauseSendsOnPauseAndFreezesFrames)
{
    eng::TestHost th;
    eng::SceneObject::Create("a")->AddComponent<Recorder>();
    th.Step();
    const auto t0 = th.host().GameTimeNs();
    events.clear();
    th.SetPaused(true);
    // The call comes straight from SetPaused, without waiting for a frame.
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnPause(1)"}));
    th.SetPaused(true); // no change, no call
    events.clear();
    th.Step(10);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(th.host().GameTimeNs(), t0);
    th.SetPaused(false);
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnPause(0)"}));
    th.Step();
    // The paused wall time is not frame time: one frame delta only.
    EXPECT_EQ(th.host().GameTimeNs() - t0, 16'666'667);
}

TEST_F(HostTest, QuitEndsAfterTheFrame)
{
    struct Quitter : eng::Behaviour {
        void Update() override
        {
            Rec("quit asked");
            eng::Application::Quit();
        }
    };
    eng::TestHost th;
    auto* so = eng::SceneObject::Create("a");
    so->AddComponent<Recorder>();
    so->AddComponent<Quitter>();
    // A weak reference, so the test can ask after the quit whether the object is gone without
    // holding a pointer to it.
    eng::Weak<eng::SceneObject> w(so);
    th.Step();
    // The frame finishes (LateUpdate, OnGUI), then OnQuit, then every object goes.
    const std::vector<std::string> tail(events.end() - 6, events.end());
    // Just the last six events are compared. The recorder was added before the quitter, so its
    // Update comes ahead of "quit asked" and falls outside the tail.
    EXPECT_EQ(tail, (std::vector<std::string>{"quit asked", "r.LateUpdate", "r.OnGUI", "r.OnQuit", "r.OnDisable",
                                              "r.OnDestroy"}));
    EXPECT_TRUE(th.host().IsStopped());
    EXPECT_EQ(w.Get(), nullptr);
    events.clear();
    // Stepping a stopped host does nothing, so no hook is called.
    th.Step();
    EXPECT_TRUE(events.empty());
}

TEST_F(HostTest, FrameDeltaIsClampedAndWallJumpsAreIgnored)
{
    eng::TestHost th;
    th.Step();
    // An hour on the wall clock only. Frame time is taken from the monotonic clock, so the next
    // delta is that of an ordinary frame.
    th.clock().JumpWall(3600LL * eng::TICKS_PER_SECOND);
    const auto t0 = th.host().GameTimeNs();
    th.Step();
    EXPECT_EQ(th.host().GameTimeNs() - t0, 16'666'667 - 1); // 2/60 s rounds to 33'333'333
    th.clock().Advance(5'000'000'000LL); // a five-second hitch
    const auto t1 = th.host().GameTimeNs();
    th.Step();
    // Five seconds passed on the clock, but a frame counts for a third of a second at most. The
    // tolerance of 1 ns covers the rounding of 1e9 / 3.
    EXPECT_NEAR(static_cast<double>(th.host().GameTimeNs() - t1), 1e9 / 3, 1.0);
    // The unscaled delta is held to the same limit.
    EXPECT_NEAR(eng::Time::unscaledDeltaTime(), 1.0f / 3, 1e-6f);
}

TEST_F(HostTest, TimeScaleScalesGameTimeOnly)
{
    eng::TestHost th;
    eng::Time::SetTimeScale(0.5f);
    th.Step(60);
    EXPECT_NEAR(eng::Time::time(), 0.5f, 1e-6f);
    EXPECT_NEAR(eng::Time::unscaledTime(), 1.0f, 1e-6f);
    // Fixed steps follow scaled time: 0.5 s divided by 0.02 s is 25.
    EXPECT_EQ(th.host().FixedStepCount(), 25);
}

TEST_F(HostTest, OneHostAtATime)
{
    eng::TestHost th;
    eng::HostConfig c;
    c.rootDir = th.root();
    EXPECT_THROW(eng::Host second(c), std::logic_error);
    // The failed constructor must leave the first host in place as the current one.
    EXPECT_EQ(&eng::Host::Current(), &th.host());
}

// A module's state that hangs on the host. The constructor registers a hook that holds this, so
// the destructor has to remove it, or the host would keep a hook into a destroyed object. For that
// it needs the host reference to be still valid when it runs.
struct ModuleState : eng::HostExtensionBase {
    explicit ModuleState(eng::Host& h) : host(h)
    {
        ++made;
        hook = h.AddPhaseHook(Phase::InputLatch, [this] { ++latches; });
    }
    ~ModuleState() override
    {
        host.RemovePhaseHook(hook);
        Rec("module gone");
    }
    eng::Host& host;
    eng::PhaseHookId hook;
    int latches = 0;
    static inline int made = 0;
};

TEST_F(HostTest, ExtensionsLiveOncePerHostAndOutliveObjects)
{
    ModuleState::made = 0;
    {
        eng::TestHost th;
        auto& m = th.host().Extension<ModuleState>();
        // The first Extension call builds the object and later ones return the same one.
        // FindExtension only looks and gives null when there is none.
        EXPECT_EQ(&th.host().Extension<ModuleState>(), &m);
        EXPECT_EQ(th.host().FindExtension<ModuleState>(), &m);
        eng::SceneObject::Create("a")->AddComponent<Recorder>();
        th.Step(3);
        EXPECT_EQ(m.latches, 3);
        // Cleared at the end of the block, so that what follows is the shutdown alone.
        events.clear();
    }
    EXPECT_EQ(ModuleState::made, 1);
    // Objects go before the extensions, so a component's OnDestroy can still use a module. No
    // OnQuit appears, because nothing asked the host to quit.
    EXPECT_EQ(events, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy", "module gone"}));
    eng::TestHost again; // a new host starts without it
    EXPECT_EQ(again.host().FindExtension<ModuleState>(), nullptr);
}

TEST_F(HostTest, StepUntilStopsWhenTrue)
{
    eng::TestHost th;
    // The condition turns true at frame 5, half of the 10 frames allowed, and stepping stops
    // there.
    EXPECT_TRUE(th.StepUntil([] { return eng::Time::frameCount() >= 5; }, 10));
    EXPECT_EQ(eng::Time::frameCount(), 5);
    th.StepFor(1.0);
    // One second is 60 more frames, and 5 + 60 = 65.
    EXPECT_EQ(eng::Time::frameCount(), 65);
}

} // namespace
