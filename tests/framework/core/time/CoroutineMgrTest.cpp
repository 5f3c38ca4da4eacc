/*
 * Drives the timers, frame waits and coroutines of CoroutineMgr by stepping the fixture's fake
 * time, so no test really waits. Init creates one host object that carries the pending work, and
 * DeInit ends that work together with the host. Between the two, calls return handles that can
 * cancel their work; without a host the same calls do nothing and return empty handles.
 */
#include <gtest/gtest.h>

#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using Co = CoroutineMgr;

class CoroutineMgrTest : public CoreFixture {
protected:
    // Runs before each test body, so every test starts with a live host.
    CoroutineMgrTest() { Co::Init(); }
};

TEST_F(CoroutineMgrTest, InitTwiceMakesOneHostObject) {
    Co* first = Co::Instance();
    ASSERT_NE(first, nullptr);
    Co::Init();
    EXPECT_EQ(Co::Instance(), first);
    EXPECT_EQ(first->sceneObject()->name(), "CoroutineMgr");
}

TEST_F(CoroutineMgrTest, TimeoutRunsInALaterStepAndImmediatelyDuringTheCall) {
    int zero = 0, immediate = 0, half = 0;
    auto h = Co::SetTimeout([&] { ++zero; }, 0);
    Co::SetImmediately([&] { ++immediate; });
    // Even a delay of 0 waits for the next step, while SetImmediately has already run its action
    // when it returns.
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(immediate, 1);
    EXPECT_TRUE(h.IsRunning());
    th().Step();
    EXPECT_EQ(zero, 1);

    Co::SetTimeout([&] { ++half; }, 500);
    // Stops at 450 ms, short of the 500 ms delay; the next 100 ms cross it. The further second
    // shows that a timeout fires once.
    th().StepFor(0.45);
    EXPECT_EQ(half, 0);
    th().StepFor(0.1);
    EXPECT_EQ(half, 1);
    th().StepFor(1);
    EXPECT_EQ(half, 1);
}

TEST_F(CoroutineMgrTest, ClearingHandles) {
    int n = 0;
    auto h = Co::SetTimeout([&] { ++n; }, 100);
    Co::ClearTimeout(h);
    EXPECT_FALSE(h.IsRunning());
    th().StepFor(0.5);
    EXPECT_EQ(n, 0);

    auto done = Co::SetTimeout([&] { ++n; }, 0);
    th().Step();
    Co::ClearTimeout(done); // after the action: no change
    EXPECT_EQ(n, 1);
    Co::ClearTimeout(Co::TimeoutHandle()); // empty: ignored
}

TEST_F(CoroutineMgrTest, IntervalReArmsAndStopsWhenClearedInItsOwnAction) {
    int n = 0;
    // Declared before the call so that the action can capture it by reference and see the handle
    // assigned afterwards.
    Co::TimeoutHandle h;
    h = Co::SetInterval(
        [&] {
            ++n;
            if (n == 3) Co::ClearInterval(h);
        },
        100);
    th().StepFor(1.0);
    // One second has room for more ticks at 100 ms, so stopping at 3 is due to the clear alone.
    EXPECT_EQ(n, 3);

    int bad = 0;
    Co::SetInterval(
        [&] {
            ++bad;
            throw std::runtime_error("tick broke");
        },
        100);
    th().StepFor(1.0);
    EXPECT_EQ(bad, 1); // a failing interval is not re-armed
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "tick broke"));
}

TEST_F(CoroutineMgrTest, FrameWaits) {
    std::vector<std::string> log;
    Co::NextFrame([&] { log.push_back("next1"); });
    Co::NextFrame([&] { log.push_back("next2"); });
    Co::EndOfFrame([&] { log.push_back("eof"); });
    int frames = 0;
    auto fi = Co::SetFrameInterval([&] { ++frames; });
    bool flag = false;
    Co::Until([&] { log.push_back("until"); }, [&] { return flag; });
    EXPECT_TRUE(log.empty());
    th().Step();
    // Both NextFrame actions run in the order they were queued, and EndOfFrame follows them within
    // the same step. Until is absent because its condition is still false.
    EXPECT_EQ(log, (std::vector<std::string>{"next1", "next2", "eof"}));
    EXPECT_EQ(frames, 1);
    th().Step(2);
    EXPECT_EQ(frames, 3);
    Co::ClearFrameInterval(fi);
    flag = true;
    th().Step(2);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(log.back(), "until");
}

TEST_F(CoroutineMgrTest, RunCoAndStopCo) {
    int steps = 0;
    // The counter is passed as a parameter because parameters are copied into the coroutine frame,
    // while captures would stay in the lambda object. The pointed-to int must outlive the routine.
    auto job = [](int* s) -> eng::Routine {
        for (;;) {
            ++*s;
            co_await eng::NextFrame();
        }
    };
    eng::RoutineHandle h = Co::RunCo(job(&steps));
    EXPECT_TRUE(static_cast<bool>(h));
    EXPECT_EQ(steps, 1); // first step at once
    th().Step();
    EXPECT_EQ(steps, 2);
    Co::StopCo(h);
    th().Step(3);
    EXPECT_EQ(steps, 2);
}

TEST_F(CoroutineMgrTest, DeInitEndsPendingTimersAndLaterCallsDoNothing) {
    int n = 0;
    Co::SetTimeout([&] { ++n; }, 100);
    Co::SetInterval([&] { ++n; }, 50);
    Co::DeInit();
    EXPECT_EQ(Co::Instance(), nullptr);
    th().StepFor(1);
    EXPECT_EQ(n, 0);
    auto h = Co::SetTimeout([&] { ++n; }, 0);
    EXPECT_FALSE(static_cast<bool>(h));
    Co::SetImmediately([&] { ++n; });
    EXPECT_FALSE(static_cast<bool>(Co::RunCo(eng::Routine())));
    th().Step(3);
    EXPECT_EQ(n, 0);
}

TEST_F(CoroutineMgrTest, DeInitFromInsideATimerStep) {
    int n = 0;
    Co::SetInterval(
        [&] {
            ++n;
            Co::DeInit();
        },
        100);
    // Would add 100 if it survived. The interval shuts the host down at its first tick, near 100
    // ms, so n stays 1 until the new host adds 10.
    Co::SetTimeout([&] { n += 100; }, 500);
    th().StepFor(1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Co::Instance(), nullptr);
    Co::Init(); // a fresh host works again
    Co::SetTimeout([&] { n += 10; }, 0);
    th().Step();
    EXPECT_EQ(n, 11);
}

} // namespace
} // namespace orn::testing
