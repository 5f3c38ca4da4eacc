/*
 * Checks the frame clock against a fake time source whose monotonic and wall readings can be moved
 * separately. Start sets the reading point, and each Update measures from the previous one, moves
 * frame time and count on, then calls the listeners. Frame deltas depend on monotonic time alone,
 * while CurrentTime follows the local wall clock.
 */
#include <gtest/gtest.h>

#include "framework/core/time/Clock.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using ClockTest = CoreFixture;

TEST_F(ClockTest, DeltasFollowTheMonotonicClock) {
    Clock clock;
    clock.Start();
    // No frame has been measured yet, so Start supplies a delta of 30 ms instead of 0.
    EXPECT_EQ(clock.DeltaTime(), 30);
    EXPECT_EQ(clock.FrameCount(), 0);
    EXPECT_EQ(clock.FrameTime(), Clock::CurrentTime());

    th().clock().AdvanceSeconds(0.016);
    clock.Update();
    EXPECT_EQ(clock.DeltaTime(), 16);
    EXPECT_EQ(clock.FrameCount(), 1);

    // A wall-clock jump (back or forward, a daylight-saving change) moves no frame time.
    th().clock().JumpWall(-3600LL * eng::TICKS_PER_SECOND);
    th().clock().AdvanceSeconds(0.020);
    clock.Update();
    EXPECT_EQ(clock.DeltaTime(), 20);
    th().clock().JumpWall(7200LL * eng::TICKS_PER_SECOND);
    th().clock().AdvanceSeconds(0.010);
    clock.Update();
    EXPECT_EQ(clock.DeltaTime(), 10);
    EXPECT_GE(clock.DeltaTime(), 0);
    EXPECT_DOUBLE_EQ(clock.DeltaTimeSec(), 0.010);

    // 60 frames of 1/60 s add up to one second without rounding drift.
    std::int64_t before = clock.FrameTime();
    for (int i = 0; i < 60; ++i) {
        th().clock().Advance(16'666'667);
        clock.Update();
    }
    // 60 steps of 16,666,667 ns make 1,000,000,020 ns, so 1000 ms. Cutting each frame to 16 ms
    // before adding would give only 960.
    EXPECT_EQ(clock.FrameTime() - before, 1000);
}

TEST_F(ClockTest, SysDeltaTimeMovesTheReadingPoint) {
    Clock clock;
    clock.Start();
    th().clock().AdvanceSeconds(0.5);
    EXPECT_EQ(clock.SysDeltaTime(), 500);
    th().clock().AdvanceSeconds(0.1);
    clock.Update();
    // The delta is 100 and not 600, because SysDeltaTime has already consumed the first 500 ms.
    EXPECT_EQ(clock.DeltaTime(), 100);
}

TEST_F(ClockTest, CurrentTimeIsLocalWallMillisecondsAndElapsedTime) {
    th().clock().SetLocalOffsetMinutes(120);
    std::int64_t utcMs = (th().clock().UtcTicks()) / 10000;
    EXPECT_EQ(Clock::CurrentTime(), utcMs + 120 * 60 * 1000);
    Clock clock;
    clock.Start();
    th().clock().AdvanceSeconds(2);
    EXPECT_EQ(clock.ElapsedTime(), 2000);
}

TEST_F(ClockTest, OnUpdateListeners) {
    Clock clock;
    clock.Start();
    std::vector<int> calls;
    clock.AddOnUpdate([&] { calls.push_back(1); });
    clock.AddOnUpdate([] { throw std::runtime_error("listener broke"); });
    auto id = clock.AddOnUpdate([&] { calls.push_back(3); });
    // The second listener throws on purpose: Update has to log it and still reach the third.
    EXPECT_NO_THROW(clock.Update());
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "listener broke"));
    clock.RemoveOnUpdate(id);
    calls.clear();
    clock.Update();
    // The throwing listener is still registered and throws again here.
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

} // namespace
} // namespace orn::testing
