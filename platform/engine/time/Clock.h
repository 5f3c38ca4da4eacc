#pragma once
// Clock sources and dates. Nothing in the project reads a system clock except SystemClock.
// - A ClockSource is thread-safe: UTC as 100 ns ticks since 0001-01-01, the local offset of any instant
//   (daylight saving included) and monotonic nanoseconds. Frame deltas use only the monotonic reading.
// - DateTime is a value: ticks plus a kind; conversions to local time use the current host's clock source
//   (the system one when no host runs) unless one is given.
#include <cstdint>
#include <string>

namespace eng {

inline constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
inline constexpr std::int64_t TICKS_PER_DAY = TICKS_PER_SECOND * 86'400;
inline constexpr std::int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000; // 1970-01-01T00:00:00Z

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual std::int64_t UtcTicks() const = 0;
    // Offset of local time from UTC at the UTC instant `utcTicks`, in ticks.
    virtual std::int64_t LocalOffsetTicks(std::int64_t utcTicks) const = 0;
    virtual std::int64_t MonotonicNs() const = 0;
};

// The machine's clocks (system_clock, localtime_r, steady_clock).
class SystemClock final : public ClockSource {
public:
    std::int64_t UtcTicks() const override;
    std::int64_t LocalOffsetTicks(std::int64_t utcTicks) const override;
    std::int64_t MonotonicNs() const override;
    static SystemClock& Instance(); // stateless
};

enum class DateTimeKind : std::uint8_t { Unspecified, Utc, Local };
enum class DayOfWeek : std::uint8_t { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

struct DateTime {
    std::int64_t ticks = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;

    DateTime() = default;
    constexpr DateTime(std::int64_t t, DateTimeKind k) : ticks(t), kind(k) {}
    // Calendar constructor (proleptic Gregorian); invalid fields clamp to the nearest valid date.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind k = DateTimeKind::Unspecified);

    static DateTime UtcNow(); // current host's clock
    static DateTime Now();    // local
    static DateTime FromUnixSeconds(double s) { return {UNIX_EPOCH_TICKS + static_cast<std::int64_t>(s * TICKS_PER_SECOND), DateTimeKind::Utc}; }
    static DateTime FromUnixMilliseconds(std::int64_t ms) { return {UNIX_EPOCH_TICKS + ms * 10'000, DateTimeKind::Utc}; }

    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime(const ClockSource& c) const;
    DateTime ToLocalTime(const ClockSource& c) const;
    // Seconds since the Unix epoch of the instant (a local date is converted first).
    double ToUnixSeconds() const;
    std::int64_t ToUnixMilliseconds() const;

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfYear() const;
    eng::DayOfWeek GetDayOfWeek() const;
    DateTime Date() const { return {ticks - ticks % TICKS_PER_DAY, kind}; }

    DateTime AddTicks(std::int64_t t) const { return {ticks + t, kind}; }
    DateTime AddSeconds(double s) const { return {ticks + static_cast<std::int64_t>(s * TICKS_PER_SECOND), kind}; }
    DateTime AddDays(double d) const { return AddSeconds(d * 86'400.0); }

    // "yyyy-MM-ddTHH:mm:ss.fffffff" plus "Z" for UTC.
    std::string ToIsoString() const;

    auto operator<=>(const DateTime& o) const { return ticks <=> o.ticks; }
    bool operator==(const DateTime& o) const { return ticks == o.ticks; }
};

} // namespace eng
