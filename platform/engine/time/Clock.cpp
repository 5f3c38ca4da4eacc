/*
 * Converts between tick counts and calendar dates, and reads the system's clocks. A date is a day
 * number since 0001-01-01 times TICKS_PER_DAY plus the time of day; the constructor builds it
 * through DaysFromCivil, and the year, month and day getters take it apart through CivilFromDays.
 * Conversions between UTC and local time ask a ClockSource for the offset: the one passed in, else
 * the current host's, else the system's.
 */
#include "platform/engine/time/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include "platform/engine/host/Host.h"

namespace eng {

namespace {

// Days since 0001-01-01 of a proleptic Gregorian date (civil-from-days, shifted to year 1).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March = 0 to February = 11, and (153 * month + 2) / 5 is the number of days
    // before each: 0 for March, 31 for April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days. For 1970-01-01, era 4 and doe 135080 add up to 719468, so
    // unixDays is 0.
    const std::int64_t unixDays = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return unixDays + 719162; // 0001-01-01 is 719162 days before 1970-01-01
}

// Inverse of DaysFromCivil. Day 0 gives z = 306, yoe 0, doy 306 and mp 10, which is 1 January; the
// year then goes up by one to 1.
void CivilFromDays(std::int64_t days, int& y, int& m, int& d)
{
    std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365, so the last day of a leap year does not
    // spill into the next.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; the constructor clamps the month before calling.
int DaysInMonth(int y, int m)
{
    static const int D[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : D[m - 1];
}

const ClockSource& CurrentClock()
{
    if (Host* h = Host::CurrentOrNull())
        return h->clock();
    return SystemClock::Instance();
}

template <class T>
T ClampV(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

std::int64_t SystemClock::UtcTicks() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return UNIX_EPOCH_TICKS + ns / 100;
}

std::int64_t SystemClock::LocalOffsetTicks(std::int64_t utcTicks) const
{
    // The offset is looked up for a whole second; the fraction is dropped.
    const std::time_t t = static_cast<std::time_t>((utcTicks - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND);
    std::tm lt{};
    // A failed conversion counts as UTC.
    if (!localtime_r(&t, &lt))
        return 0;
    return static_cast<std::int64_t>(lt.tm_gmtoff) * TICKS_PER_SECOND;
}

// The starting point of steady_clock is unspecified, so only differences between readings mean
// anything.
std::int64_t SystemClock::MonotonicNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SystemClock& SystemClock::Instance()
{
    static SystemClock c;
    return c;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind k)
    : kind(k)
{
    year = ClampV(year, 1, 9999);
    month = ClampV(month, 1, 12);
    // Needs year and month clamped already, since they set the limit: 2023-02-31 becomes
    // 2023-02-28.
    day = ClampV(day, 1, DaysInMonth(year, month));
    hour = ClampV(hour, 0, 23);
    minute = ClampV(minute, 0, 59);
    second = ClampV(second, 0, 59);
    millisecond = ClampV(millisecond, 0, 999);
    ticks = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * TICKS_PER_DAY +
            ((hour * 60LL + minute) * 60LL + second) * TICKS_PER_SECOND + millisecond * 10'000LL;
}

DateTime DateTime::UtcNow() { return {CurrentClock().UtcTicks(), DateTimeKind::Utc}; }
DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::ToUniversalTime() const { return ToUniversalTime(CurrentClock()); }
DateTime DateTime::ToLocalTime() const { return ToLocalTime(CurrentClock()); }

// An Unspecified date is taken as local here, while ToLocalTime takes it as UTC.
DateTime DateTime::ToUniversalTime(const ClockSource& c) const
{
    if (kind == DateTimeKind::Utc)
        return *this;
    // The offset is a function of the UTC instant: guess with the offset at the local reading, then
    // correct once (right except inside the skipped hour of a daylight-saving start).
    std::int64_t guess = ticks - c.LocalOffsetTicks(ticks);
    // Example: the offset goes from -5 h to -4 h at 07:00 UTC. Local 04:00 first looks up 04:00
    // UTC, gets -5 h and guesses 09:00; the offset there is -4 h, which gives the right 08:00.
    guess = ticks - c.LocalOffsetTicks(guess);
    return {guess, DateTimeKind::Utc};
}

DateTime DateTime::ToLocalTime(const ClockSource& c) const
{
    if (kind == DateTimeKind::Local)
        return *this;
    return {ticks + c.LocalOffsetTicks(ticks), DateTimeKind::Local};
}

double DateTime::ToUnixSeconds() const
{
    // Unspecified ticks are used as they are, as if UTC; ToUnixMilliseconds does the same.
    const DateTime u = kind == DateTimeKind::Local ? ToUniversalTime() : *this;
    return static_cast<double>(u.ticks - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND;
}

std::int64_t DateTime::ToUnixMilliseconds() const
{
    const DateTime u = kind == DateTimeKind::Local ? ToUniversalTime() : *this;
    const std::int64_t t = u.ticks - UNIX_EPOCH_TICKS;
    // Rounds down before the epoch as well: one tick before it gives -1, not 0.
    return t >= 0 ? t / 10'000 : -((-t + 9'999) / 10'000);
}

int DateTime::Year() const
{
    int y, m, d;
    CivilFromDays(ticks / TICKS_PER_DAY, y, m, d);
    return y;
}
int DateTime::Month() const
{
    int y, m, d;
    CivilFromDays(ticks / TICKS_PER_DAY, y, m, d);
    return m;
}
int DateTime::Day() const
{
    int y, m, d;
    CivilFromDays(ticks / TICKS_PER_DAY, y, m, d);
    return d;
}
// The time getters cut off the larger units with a remainder, then divide by their own.
int DateTime::Hour() const { return static_cast<int>(ticks % TICKS_PER_DAY / (3600 * TICKS_PER_SECOND)); }
int DateTime::Minute() const { return static_cast<int>(ticks % (3600 * TICKS_PER_SECOND) / (60 * TICKS_PER_SECOND)); }
int DateTime::Second() const { return static_cast<int>(ticks % (60 * TICKS_PER_SECOND) / TICKS_PER_SECOND); }
int DateTime::Millisecond() const { return static_cast<int>(ticks % TICKS_PER_SECOND / 10'000); }
int DateTime::DayOfYear() const
{
    const std::int64_t days = ticks / TICKS_PER_DAY;
    // 1 January is day 1, not 0.
    return static_cast<int>(days - DaysFromCivil(Year(), 1, 1)) + 1;
}
eng::DayOfWeek DateTime::GetDayOfWeek() const
{
    // 0001-01-01 was a Monday.
    return static_cast<eng::DayOfWeek>((ticks / TICKS_PER_DAY + 1) % 7);
}

std::string DateTime::ToIsoString() const
{
    char buf[40];
    // The fraction has seven digits because a second has 10,000,000 ticks: 1 ms prints as
    // .0010000. Local and Unspecified dates both end without a suffix, so the text does not tell
    // them apart.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lld%s", Year(), Month(), Day(), Hour(), Minute(),
                  Second(), static_cast<long long>(ticks % TICKS_PER_SECOND), kind == DateTimeKind::Utc ? "Z" : "");
    return buf;
}

} // namespace eng
