/*
 * Checks calendar arithmetic on ticks of 100 ns, the conversion between UTC and local time, and
 * the split between wall time and monotonic time. A ManualClock takes its offset, daylight periods
 * and wall jumps from the test, so the expected hours are fixed wherever the test runs. Just one
 * test reads the machine's own clock, and it asks for no more than plausible values.
 */
#include <gtest/gtest.h>

#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Clock.h"
#include "platform/engine/time/ManualClock.h"
#include "platform/engine/time/Time.h"

namespace {

using eng::DateTime;
using eng::DateTimeKind;
using eng::TICKS_PER_SECOND;

TEST(ClockTest, CalendarAndUnixEpoch)
{
    EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).ticks, 621355968000000000LL);
    EXPECT_EQ(eng::UNIX_EPOCH_TICKS, 621355968000000000LL);
    EXPECT_EQ(DateTime(1, 1, 1).ticks, 0);
    struct Case {
        int y, mo, d, h, mi, s;
        double unix;
        eng::DayOfWeek dow;
    };
    // The second row is a leap day in a century year that is divisible by 400. The last lies one
    // second before the epoch, so negative seconds must still split into the right date and time.
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0, eng::DayOfWeek::Thursday},
        {2000, 2, 29, 12, 30, 15, 951827415, eng::DayOfWeek::Tuesday},
        {2026, 12, 18, 14, 0, 0, 1797602400, eng::DayOfWeek::Friday},
        {1969, 12, 31, 23, 59, 59, -1, eng::DayOfWeek::Wednesday},
    };
    for (const Case& c : cases) {
        const DateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s, 0, DateTimeKind::Utc);
        EXPECT_DOUBLE_EQ(t.ToUnixSeconds(), c.unix) << c.y;
        EXPECT_EQ(t.Year(), c.y);
        EXPECT_EQ(t.Month(), c.mo);
        EXPECT_EQ(t.Day(), c.d);
        EXPECT_EQ(t.Hour(), c.h);
        EXPECT_EQ(t.Minute(), c.mi);
        EXPECT_EQ(t.Second(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.dow);
        EXPECT_EQ(DateTime::FromUnixSeconds(c.unix), t);
    }
    // 31 days of January, 29 of February in a leap year, and the first of March make 61.
    EXPECT_EQ(DateTime(2024, 3, 1).DayOfYear(), 61);
    // The fraction has seven digits, one tick each: 250 ms are 2,500,000 ticks.
    EXPECT_EQ(DateTime(2000, 2, 29, 12, 30, 15, 250, DateTimeKind::Utc).ToIsoString(), "2000-02-29T12:30:15.2500000Z");
}

TEST(ClockTest, LocalTimeFollowsOffsetAndDaylightSaving)
{
    eng::ManualClock clock;
    clock.SetLocalOffsetMinutes(60); // UTC+1
    // Daylight saving from 2026-03-29 01:00Z to 2026-10-25 01:00Z, one more hour.
    const DateTime dstStart(2026, 3, 29, 1, 0, 0, 0, DateTimeKind::Utc);
    const DateTime dstEnd(2026, 10, 25, 1, 0, 0, 0, DateTimeKind::Utc);
    // The extra 60 minutes add to the base offset, so 12:00Z in July is 14:00 local and in
    // December 13:00.
    clock.AddDaylightPeriod(dstStart.ticks, dstEnd.ticks, 60);
    struct Case {
        DateTime utc;
        int localHour;
        bool unique; // the repeated hour after the change back has two UTC instants
    };
    const Case cases[] = {
        {dstStart.AddSeconds(-1), 1, true},  // 00:59:59Z -> 01:59:59 local
        {dstStart, 3, true},                 // clocks jump to 03:00
        {DateTime(2026, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc), 14, true},
        {dstEnd.AddSeconds(-1), 2, false},   // 00:59:59Z -> 02:59:59
        {dstEnd, 2, true},                   // back to 02:00
        {DateTime(2026, 12, 1, 12, 0, 0, 0, DateTimeKind::Utc), 13, true},
    };
    for (const Case& c : cases) {
        const DateTime local = c.utc.ToLocalTime(clock);
        EXPECT_EQ(local.kind, DateTimeKind::Local);
        EXPECT_EQ(local.Hour(), c.localHour) << c.utc.ToIsoString();
        // Local times from 02:00 to 03:00 occur twice on the October day. For 02:00 the way back
        // picks the later instant, 01:00Z, so dstEnd returns to itself, while the second before it
        // is left out of this check.
        if (c.unique)
            EXPECT_EQ(local.ToUniversalTime(clock), c.utc) << c.utc.ToIsoString();
    }
}

TEST(ClockTest, WallJumpMovesNeitherMonotonicNorGameTime)
{
    eng::TestHost th;
    th.Step(10);
    const auto mono = th.clock().MonotonicNs();
    const auto game = eng::Time::timeNs();
    const DateTime before = DateTime::UtcNow();
    // UtcNow reads the host's clock, so the jump shows there and must show nowhere else.
    th.clock().JumpWall(-86400LL * TICKS_PER_SECOND); // a day back
    EXPECT_EQ(th.clock().MonotonicNs(), mono);
    th.Step();
    const auto frameNs = th.clock().MonotonicNs() - mono; // one frame delta, 1/60 s to the nanosecond
    EXPECT_NEAR(static_cast<double>(frameNs), 1e9 / 60, 1.0);
    EXPECT_EQ(eng::Time::timeNs() - game, frameNs);
    // Ticks are 100 ns, so a frame of about 16,666,667 ns adds 166,666 whole ticks to the wall
    // time.
    EXPECT_EQ(DateTime::UtcNow().ticks, before.ticks - 86400LL * TICKS_PER_SECOND + frameNs / 100);
}

TEST(ClockTest, SystemClockIsSane)
{
    eng::SystemClock& c = eng::SystemClock::Instance();
    const auto a = c.MonotonicNs();
    // Two readings may be equal, but the later one must not be smaller.
    EXPECT_LE(a, c.MonotonicNs());
    EXPECT_GT(c.UtcTicks(), DateTime(2020, 1, 1).ticks);
    const auto off = c.LocalOffsetTicks(c.UtcTicks());
    // Offsets in real use reach 14 hours, so 15 leaves room for any time zone on the machine.
    EXPECT_LE(std::llabs(off), 15LL * 3600 * TICKS_PER_SECOND);
}

} // namespace
