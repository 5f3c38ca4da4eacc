// Match clock on the test host's manual clock: start, frame deltas, a wall clock set back, setting the
// time, stopping (also before any start).
#include <gtest/gtest.h>

#include "framework/core/time/Clock.h"
#include "game/battle/flow/MatchClock.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

class MatchClockTest : public orn::testing::CoreFixture {
protected:
    MatchClockTest() { sys.Start(); }
    void Frame(double seconds) {
        th().clock().AdvanceSeconds(seconds);
        sys.Update();
    }
    orn::Clock sys;
};

TEST_F(MatchClockTest, RunsOnlyBetweenStartAndStop) {
    MatchClock c(sys);
    EXPECT_FALSE(c.Running);
    EXPECT_EQ(c.TimeScale, 1);
    Frame(0.5);
    EXPECT_EQ(c.CurrentTime, 0) << "creating does not start it";
    EXPECT_FLOAT_EQ(c.DeltaTime(), 0.5f) << "the delta is there whether running or not";
    c.Start();
    EXPECT_TRUE(c.Running);
    c.CurrentTime = 10; // the stage overwrites it with the server value
    Frame(0.25);
    Frame(0.25);
    EXPECT_FLOAT_EQ(c.CurrentTime, 10.5f);
    EXPECT_EQ(c.FrameCount, 2);
    c.CurrentTime = 3;
    Frame(0.1);
    EXPECT_NEAR(c.CurrentTime, 3.1f, 1e-5);
    c.Stop();
    EXPECT_FALSE(c.Running);
    EXPECT_NEAR(c.TotalTime, 3.1f, 1e-5);
    Frame(1);
    EXPECT_NEAR(c.CurrentTime, 3.1f, 1e-5) << "unsubscribed";
}

TEST_F(MatchClockTest, AWallClockSetBackAddsNothing) {
    MatchClock c(sys);
    c.Start();
    th().clock().JumpWall(-10'000'000LL * 3600);
    sys.Update();
    EXPECT_EQ(c.CurrentTime, 0);
    Frame(0);
    EXPECT_EQ(c.CurrentTime, 0);
    EXPECT_EQ(c.FrameCount, 2);
}

TEST_F(MatchClockTest, StopBeforeStartAndDestroyWhileRunning) {
    {
        MatchClock c(sys);
        c.CurrentTime = 4;
        c.Stop();
        EXPECT_EQ(c.TotalTime, 4);
        EXPECT_FALSE(c.Running);
    }
    {
        MatchClock c(sys);
        c.Start();
    }
    Frame(0.5); // the destroyed clock is no longer called
    MatchClock twice(sys);
    twice.Start();
    twice.Start();
    Frame(0.5);
    EXPECT_EQ(twice.FrameCount, 2) << "a second start subscribes a second time";
}

} // namespace
} // namespace skarn::test
