/*
 * Checks when coroutine routines resume and when their frames are freed. A behaviour starts a
 * routine, whose body runs at once up to its first wait; after that, stepping the TestHost resumes
 * it in the phase its wait belongs to. Tests observe this through logs, step counters and Guard, a
 * local in the coroutine frame that raises a flag when the frame is destroyed. Routines write
 * through pointers to locals of the test, so those locals must live for as long as a routine may
 * still run or be torn down.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Time.h"

namespace {

using eng::Phase;
using eng::Routine;

// The defaults stand for a wait that never ended; the table row for a frozen clock expects exactly
// these values.
struct Resume {
    int frame = -1;
    Phase phase = Phase::Count;
};

Resume Now() { return {eng::Time::frameCount(), eng::Host::Current().CurrentPhase()}; }

// The awaiter is taken by value so that it lives in the coroutine frame, as the caller's temporary
// is gone once the wait begins. The two pointers are written after the wait and must still be
// valid then.
Routine AwaitOnce(eng::WaitAwaiter w, Resume* out, bool* pastAwait)
{
    co_await std::move(w);
    *pastAwait = true;
    *out = Now();
}

// Starts a routine from its Update in frame 1 (so frame 1 is the frame its wait begins).
struct Starter : eng::Behaviour {
    std::function<Routine()> make;
    bool startedOnce = false;
    bool resumedInsideCall = false;
    // Must be set before the first Update, which reads it right after starting the routine.
    bool* past = nullptr;
    void Update() override
    {
        if (startedOnce)
            return;
        startedOnce = true;
        StartRoutine(make());
        // Read as soon as StartRoutine returns: a wait that completed without suspending would
        // already have set the flag.
        resumedInsideCall = *past;
    }
};

TEST(RoutineTest, WaitsResumeWhereTheyShould)
{
    struct Case {
        const char* name;
        std::function<eng::WaitAwaiter(int* predCalls)> wait;
        float timeScale;
        int frame;   // -1: not within 60 frames
        Phase phase;
        int predCalls; // -1: not counted
    };
    // Counting starts in frame 1, the frame of the wait. Predicates are first asked in the
    // following frame and then once per frame: "until" is asked in frames 2 to 5, so 4 times, and
    // "while" in frames 2 to 7, so 6 times. A realtime wait of 0.1 s is 6 frames at 1/60 s, which
    // ends in frame 7 even with game time stopped.
    const Case cases[] = {
        {"next frame", [](int*) { return eng::NextFrame(); }, 1, 2, Phase::Routines, -1},
        {"zero seconds", [](int*) { return eng::WaitSeconds(0); }, 1, 2, Phase::Routines, -1},
        // started at 1/60 s: first frame with time >= 0.51667 s is frame 31
        {"half a second", [](int*) { return eng::WaitSeconds(0.5); }, 1, 31, Phase::Routines, -1},
        {"realtime half a second", [](int*) { return eng::WaitRealtime(0.5); }, 1, 31, Phase::Routines, -1},
        {"end of frame", [](int*) { return eng::EndOfFrame(); }, 1, 1, Phase::EndOfFrame, -1},
        {"fixed", [](int*) { return eng::WaitFixed(); }, 1, 2, Phase::FixedUpdate, -1},
        {"until", [](int* n) { return eng::WaitUntil([n] { ++*n; return eng::Time::frameCount() >= 5; }); }, 1, 5,
         Phase::Routines, 4},
        {"while", [](int* n) { return eng::WaitWhile([n] { ++*n; return eng::Time::frameCount() < 7; }); }, 1, 7,
         Phase::Routines, 6},
        {"time scale 0 freezes game time", [](int*) { return eng::WaitSeconds(0.1); }, 0, -1, Phase::Count, -1},
        {"time scale 0 spares realtime", [](int*) { return eng::WaitRealtime(0.1); }, 0, 7, Phase::Routines, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TestHost th;
        // Set before the first step, so that the wait begins under this scale.
        eng::Time::SetTimeScale(c.timeScale);
        Resume got;
        bool past = false;
        int predCalls = 0;
        auto* s = eng::SceneObject::Create("host")->AddComponent<Starter>();
        s->past = &past;
        s->make = [&] { return AwaitOnce(c.wait(&predCalls), &got, &past); };
        th.Step(60);
        EXPECT_FALSE(s->resumedInsideCall);
        EXPECT_EQ(got.frame, c.frame);
        EXPECT_EQ(got.phase, c.phase);
        if (c.predCalls >= 0)
            EXPECT_EQ(predCalls, c.predCalls);
    }
}

TEST(RoutineTest, FirstStepRunsInsideStartRoutine)
{
    struct B : eng::Behaviour {};
    eng::TestHost th;
    auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
    std::vector<int> seen;
    // The vector is passed as an argument and not captured: arguments are copied into the
    // coroutine frame, while captures stay in the lambda object.
    auto body = [](std::vector<int>* out) -> Routine {
        out->push_back(1);
        co_await eng::NextFrame();
        out->push_back(2);
    };
    b->StartRoutine(body(&seen));
    // No frame has run yet, so the 1 can only come from the call itself.
    EXPECT_EQ(seen, std::vector<int>{1});
    th.Step();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

// With frames == 0 the body runs to its end without suspending, which gives the parent a child
// that is finished at once.
Routine Child(std::vector<std::string>* log, int frames)
{
    log->push_back("child start");
    for (int i = 0; i < frames; ++i)
        co_await eng::NextFrame();
    log->push_back("child end f" + std::to_string(eng::Time::frameCount()));
}

Routine Parent(std::vector<std::string>* log)
{
    co_await Child(log, 3);
    log->push_back("parent resumed f" + std::to_string(eng::Time::frameCount()));
    co_await Child(log, 0); // ends at once: no wait
    log->push_back("parent after instant child");
}

TEST(RoutineTest, AwaitingARoutineResumesWhenItEnds)
{
    struct B : eng::Behaviour {};
    eng::TestHost th;
    auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
    std::vector<std::string> log;
    b->StartRoutine(Parent(&log));
    th.Step(5);
    // The start is outside any frame, so the three waits end in frames 1, 2 and 3. The parent goes
    // on in the same frame its child ends, and the instant child costs no frame either. The two
    // further steps would expose a line logged twice.
    EXPECT_EQ(log, (std::vector<std::string>{"child start", "child end f3", "parent resumed f3", "child start",
                                             "child end f3", "parent after instant child"}));
}

TEST(RoutineTest, AwaitingAHandleWaitsForThatRoutine)
{
    struct B : eng::Behaviour {};
    eng::TestHost th;
    auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
    std::vector<std::string> log;
    const eng::RoutineHandle h = b->StartRoutine(Child(&log, 2));
    auto waiter = [](eng::RoutineHandle other, std::vector<std::string>* out) -> Routine {
        co_await other;
        out->push_back("waiter f" + std::to_string(eng::Time::frameCount()));
    };
    b->StartRoutine(waiter(h, &log));
    th.Step(4);
    // An assertion and not an expectation, because the lines below index into the log.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], "child end f2");
    EXPECT_EQ(log[2], "waiter f3"); // checked once per frame, after the other ended
}

// Set up as a local in a routine's body, so its destructor runs when the coroutine frame goes,
// whether the body finished or was dropped at a wait. If the body never starts, no Guard exists
// and the flag stays false.
struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
};

// Never ends by itself. The counter goes up once inside StartRoutine and once per resumed frame,
// so after n frames it stands at n + 1.
Routine Guarded(bool* destroyed, int* steps)
{
    Guard g{destroyed};
    for (;;) {
        ++*steps;
        co_await eng::NextFrame();
    }
}

TEST(RoutineTest, StopFromInsideEndsAfterTheStep)
{
    struct B : eng::Behaviour {
        eng::RoutineHandle self;
    };
    eng::TestHost th;
    auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
    bool destroyed = false;
    int steps = 0;
    auto body = [](B* owner, bool* destroyedFlag, int* n) -> Routine {
        Guard g{destroyedFlag};
        // Needed so that the handle is there: self is assigned only after StartRoutine returns,
        // which is after this first part of the body has run.
        co_await eng::NextFrame();
        ++*n;
        owner->StopRoutine(owner->self);
        ++*n; // still inside the step: the frame is alive
        EXPECT_FALSE(*destroyedFlag);
        co_await eng::NextFrame();
        ++*n; // never reached
    };
    b->self = b->StartRoutine(body(b, &destroyed, &steps));
    // The stop happens in the first frame; the other two would resume the routine if the stop had
    // been lost.
    th.Step(3);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(destroyed);
}

TEST(RoutineTest, DestroyOrDeactivateEndsTheObjectsRoutines)
{
    struct B : eng::Behaviour {};
    struct Case {
        const char* name;
        bool deactivate;
    };
    for (const Case c : {Case{"destroy", false}, Case{"deactivate", true}}) {
        SCOPED_TRACE(c.name);
        eng::TestHost th;
        auto* so = eng::SceneObject::Create("b");
        auto* b = so->AddComponent<B>();
        bool destroyed = false;
        int steps = 0;
        b->StartRoutine(Guarded(&destroyed, &steps));
        th.Step(2);
        EXPECT_EQ(steps, 3);
        if (c.deactivate) {
            // Deactivating from outside a step frees the routine's frame during the call, unlike
            // Destroy, which only marks the object.
            so->SetActive(false);
            EXPECT_TRUE(destroyed);
        } else {
            eng::Destroy(so);
            EXPECT_FALSE(destroyed); // until the destroy phase
            th.Step();
            EXPECT_TRUE(destroyed);
        }
        th.Step(2);
        // In the destroy case the routine may step once more before the destroy phase, so 4 is
        // allowed; after deactivation it stays at 3.
        EXPECT_LE(steps, 4);
    }
}

TEST(RoutineTest, EndingTheOwnerFromInsideAStepWaitsForTheStep)
{
    struct B : eng::Behaviour {};
    for (const bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "deactivate" : "destroy immediately");
        eng::TestHost th;
        auto* so = eng::SceneObject::Create("b");
        auto* b = so->AddComponent<B>();
        bool destroyed = false;
        // Works with the object itself, since ending it takes the behaviour along. In the destroy
        // case, so and b are dangling after the first step, and the test does not touch them
        // again.
        auto body = [](eng::SceneObject* owner, bool off, bool* flag) -> Routine {
            Guard g{flag};
            co_await eng::NextFrame();
            if (off)
                owner->SetActive(false);
            else
                eng::DestroyImmediate(owner);
            EXPECT_FALSE(*flag); // frame still running
            co_await eng::NextFrame();
            ADD_FAILURE() << "resumed after its owner ended";
        };
        b->StartRoutine(body(so, deactivate, &destroyed));
        th.Step(3);
        EXPECT_TRUE(destroyed);
    }
}

TEST(RoutineTest, PauseFreezesWaits)
{
    struct B : eng::Behaviour {};
    for (const bool realtime : {false, true}) {
        eng::TestHost th;
        auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
        Resume got;
        bool past = false;
        b->StartRoutine(AwaitOnce(realtime ? eng::WaitRealtime(0.5) : eng::WaitSeconds(0.5), &got, &past));
        th.Step(10);
        th.SetPaused(true);
        // 100 steps are about 1.67 s of clock time. If that reached the realtime wait, it would be
        // over in the first frame after the pause.
        th.Step(100); // the clock moves, no frame runs
        th.SetPaused(false);
        // 10 + 19 makes frame 29, one short of the 30 frames that 0.5 s takes when the wait starts
        // before frame 1. The two steps after that pass frame 30.
        th.Step(19);
        EXPECT_FALSE(past) << realtime;
        th.Step(2);
        EXPECT_TRUE(past) << realtime;
        EXPECT_EQ(got.frame, 30) << realtime;
    }
}

TEST(RoutineTest, ExceptionEndsOnlyThatRoutine)
{
    struct B : eng::Behaviour {};
    bool destroyed = false; // outlives the host: the guarded routine ends at teardown
    int steps = 0;
    eng::TestHost th;
    auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
    auto bad = []() -> Routine {
        co_await eng::NextFrame();
        throw std::out_of_range("index 7");
    };
    b->StartRoutine(bad());
    b->StartRoutine(Guarded(&destroyed, &steps));
    th.Step(3);
    // One step at the start and one in each of the three frames: the exception in frame 1 did not
    // keep its neighbour from running, in that frame or later.
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(destroyed);
    // The logged line holds the exception's type as well as its message.
    EXPECT_EQ(th.Lines(eng::LogKind::Exception), std::vector<std::string>{"std::out_of_range: index 7"});
}

TEST(RoutineTest, StartOnInactiveObjectIsRefused)
{
    struct B : eng::Behaviour {};
    eng::TestHost th;
    auto* so = eng::SceneObject::Create("b");
    auto* b = so->AddComponent<B>();
    so->SetActive(false);
    bool destroyed = false;
    int steps = 0;
    // A refused start returns a handle that converts to false, so callers can tell.
    EXPECT_FALSE(b->StartRoutine(Guarded(&destroyed, &steps)));
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(destroyed); // the body never ran; its frame was freed unstarted
    EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, "routine not started"));
}

TEST(RoutineTest, ResumesKeepWaitingOrder)
{
    struct B : eng::Behaviour {};
    eng::TestHost th;
    auto* b = eng::SceneObject::Create("b")->AddComponent<B>();
    std::string order;
    // Writes its letter once per frame after the first waits, so the string records the order of
    // resumes within a frame.
    auto body = [](char id, int firstWait, std::string* out) -> Routine {
        for (int i = 0; i < firstWait; ++i)
            co_await eng::NextFrame();
        for (;;) {
            *out += id;
            co_await eng::NextFrame();
        }
    };
    b->StartRoutine(body('a', 2, &order)); // waits two frames
    b->StartRoutine(body('b', 1, &order)); // re-waits after its first resume: goes behind 'a'
    th.Step(3);
    // Frame 1 adds "b" while a is still waiting. By then a has queued its second wait ahead of b,
    // so frames 2 and 3 add "ab" each.
    EXPECT_EQ(order, "babab");
}

// However its routines ended before (stopped from another routine, from inside their own step, by their owner
// ending during the step, by an exception, in their first step), a behaviour's routines still end with it:
// a routine that outlived its owner would step on a freed object.
TEST(RoutineTest, RoutinesEndWithTheirOwnerWhateverEndedTheEarlierOnes)
{
    struct B : eng::Behaviour {
        eng::RoutineHandle self;
    };
    // The two behaviours sit on separate objects, so a can be stopped or destroyed while a routine
    // of b is running.
    struct World {
        eng::SceneObject* aObj;
        B* a;
        B* b;
    };
    struct Case {
        const char* name;
        // Runs against a fresh world (a and b on objects of their own), stepping as it needs.
        void (*before)(World& w, eng::TestHost& th);
    };
    static const Case cases[] = {
        {"none", [](World&, eng::TestHost&) {}},
        {"b's routine stops a's waiting routines",
         [](World& w, eng::TestHost& th) {
             w.a->StartRoutine([]() -> Routine {
                 for (;;)
                     co_await eng::NextFrame();
             }());
             // The lambda is a temporary that is gone after this statement, while its routine
             // lives on. It therefore captures nothing and gets the behaviour as a parameter,
             // which is kept in the coroutine frame.
             w.b->StartRoutine([](B* other) -> Routine {
                 co_await eng::NextFrame();
                 other->StopAllRoutines();
             }(w.a));
             th.Step(2);
         }},
        {"a's routine stops all of a's routines from inside its step",
         [](World& w, eng::TestHost& th) {
             w.a->StartRoutine([]() -> Routine {
                 for (;;)
                     co_await eng::NextFrame();
             }());
             // One of the routines being stopped is the one running: it still finishes its step up
             // to the next wait and must not come back from there, while its sibling is stopped as
             // it waits.
             w.a->StartRoutine([](B* self) -> Routine {
                 co_await eng::NextFrame();
                 self->StopAllRoutines();
                 co_await eng::NextFrame();
                 ADD_FAILURE() << "resumed after it was stopped";
             }(w.a));
             th.Step(3);
         }},
        {"a's routine stops itself by its handle",
         [](World& w, eng::TestHost& th) {
             // The first step ends at the wait, so the handle is stored before the body reads it
             // in the next frame.
             w.a->self = w.a->StartRoutine([](B* self) -> Routine {
                 co_await eng::NextFrame();
                 self->StopRoutine(self->self);
                 co_await eng::NextFrame();
             }(w.a));
             th.Step(3);
         }},
        {"a's routine deactivates a's object during its step, which comes back",
         [](World& w, eng::TestHost& th) {
             w.a->StartRoutine([](eng::SceneObject* so) -> Routine {
                 co_await eng::NextFrame();
                 so->SetActive(false);
                 co_await eng::NextFrame();
                 ADD_FAILURE() << "resumed after its owner was deactivated";
             }(w.aObj));
             th.Step(2);
             // Active again, as a start on an inactive object would be refused below. The routine
             // that ended with the deactivation must not come back to life, which its ADD_FAILURE
             // checks.
             w.aObj->SetActive(true);
             th.Step();
         }},
        {"a's routine throws",
         [](World& w, eng::TestHost& th) {
             w.a->StartRoutine([]() -> Routine {
                 co_await eng::NextFrame();
                 throw std::runtime_error("step failed");
             }());
             th.Step(2);
         }},
        {"a's routine ends in its first step",
         [](World& w, eng::TestHost&) {
             // Has already ended when StartRoutine returns, so the behaviour must not be left
             // tracking a routine that is gone.
             w.a->StartRoutine([]() -> Routine { co_return; }());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::TestHost th;
        World w{};
        w.aObj = eng::SceneObject::Create("a");
        w.a = w.aObj->AddComponent<B>();
        w.b = eng::SceneObject::Create("b")->AddComponent<B>();
        c.before(w, th);
        // Then a guarded routine on a, and a destroys with its object.
        bool destroyed = false;
        int steps = 0;
        // A refused start would leave the flag false for the wrong reason, so the case stops here
        // if that happens.
        ASSERT_TRUE(w.a->StartRoutine(Guarded(&destroyed, &steps)));
        th.Step(2);
        EXPECT_EQ(steps, 3);
        // Called from outside any step, so nothing delays the end of the routine and the flag must
        // be up as soon as this returns.
        eng::DestroyImmediate(w.aObj);
        EXPECT_TRUE(destroyed) << "a routine outlived its behaviour";
        // Two more frames with the owner gone: a routine still in a waiting list would raise the
        // counter past 3.
        th.Step(2);
        EXPECT_EQ(steps, 3);
    }
}

} // namespace
