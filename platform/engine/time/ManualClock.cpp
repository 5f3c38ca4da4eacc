#include "platform/engine/time/ManualClock.h"

#include <cstdint>

namespace eng {

ManualClock::ManualClock(std::int64_t utcTicks, std::int64_t monotonicNs) : utc_(utcTicks), mono_(monotonicNs) {}

std::int64_t ManualClock::UtcTicks() const { return utc_.load(std::memory_order_acquire); }

std::int64_t ManualClock::LocalOffsetTicks(std::int64_t utcTicks) const
{
    std::lock_guard<std::mutex> lk(mu_);
    std::int64_t off = offset_;
    for (const Period& p : periods_)
        if (utcTicks >= p.start && utcTicks < p.end)
            off += p.extra;
    return off;
}

std::int64_t ManualClock::MonotonicNs() const { return mono_.load(std::memory_order_acquire); }

void ManualClock::Advance(std::int64_t ns)
{
    if (ns < 0)
        ns = 0; // monotonic never goes back
    // Only the main thread advances (monotonic time has no other writer): a plain update, published by the
    // store. The wall clock may also be jumped from elsewhere, so it is added to atomically.
    // Both stop at the int64 end: a host stepping a frame of a tiny frame rate must not wrap them.
    const std::int64_t mono = mono_.load(std::memory_order_relaxed);
    mono_.store(mono > INT64_MAX - ns ? INT64_MAX : mono + ns, std::memory_order_release);
    const std::int64_t ticks = ns / 100;
    std::int64_t utc = utc_.load(std::memory_order_relaxed);
    while (!utc_.compare_exchange_weak(utc, utc > INT64_MAX - ticks ? INT64_MAX : utc + ticks,
                                       std::memory_order_acq_rel))
    {
    }
}

void ManualClock::SetUtc(std::int64_t utcTicks) { utc_.store(utcTicks, std::memory_order_release); }

void ManualClock::JumpWall(std::int64_t deltaTicks) { utc_.fetch_add(deltaTicks, std::memory_order_acq_rel); }

void ManualClock::SetLocalOffsetMinutes(int minutes)
{
    std::lock_guard<std::mutex> lk(mu_);
    offset_ = static_cast<std::int64_t>(minutes) * 60 * TICKS_PER_SECOND;
}

void ManualClock::AddDaylightPeriod(std::int64_t startUtcTicks, std::int64_t endUtcTicks, int extraMinutes)
{
    std::lock_guard<std::mutex> lk(mu_);
    periods_.push_back({startUtcTicks, endUtcTicks, static_cast<std::int64_t>(extraMinutes) * 60 * TICKS_PER_SECOND});
}

void ManualClock::ClearDaylightPeriods()
{
    std::lock_guard<std::mutex> lk(mu_);
    periods_.clear();
}

} // namespace eng
