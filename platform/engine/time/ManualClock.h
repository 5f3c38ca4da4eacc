#pragma once
// A clock source set by hand: the fast driver and eng::TestHost step it; tests jump it.
// - Thread-safe: any thread may read while the main thread advances it.
// - Advance(ns) moves monotonic and wall time together; JumpWall moves the wall clock alone (monotonic and
//   game time do not see it).
// - Local offset = base offset, plus the extra offset of a daylight-saving period containing the instant.
#include <atomic>
#include <mutex>
#include <vector>
#include "platform/engine/time/Clock.h"

namespace eng {

class ManualClock final : public ClockSource {
public:
    explicit ManualClock(std::int64_t utcTicks = UNIX_EPOCH_TICKS + 1'767'225'600LL * TICKS_PER_SECOND,
                         std::int64_t monotonicNs = 1'000'000'000);

    std::int64_t UtcTicks() const override;
    std::int64_t LocalOffsetTicks(std::int64_t utcTicks) const override;
    std::int64_t MonotonicNs() const override;

    void Advance(std::int64_t ns);
    void AdvanceSeconds(double s) { Advance(static_cast<std::int64_t>(s * 1e9 + (s >= 0 ? 0.5 : -0.5))); }
    void SetUtc(std::int64_t utcTicks); // wall only
    void SetUtc(const DateTime& utc) { SetUtc(utc.ticks); }
    void JumpWall(std::int64_t deltaTicks);
    void SetLocalOffsetMinutes(int minutes);
    // Adds a daylight-saving period [startUtc, endUtc) with `extraMinutes` more offset.
    void AddDaylightPeriod(std::int64_t startUtcTicks, std::int64_t endUtcTicks, int extraMinutes = 60);
    void ClearDaylightPeriods();

private:
    struct Period {
        std::int64_t start, end, extra;
    };
    // Monotonic and wall time are read every frame: atomics, so a read takes no lock.
    mutable std::mutex mu_; // the offset and the daylight periods
    std::atomic<std::int64_t> utc_;
    std::atomic<std::int64_t> mono_;
    std::int64_t offset_ = 0;
    std::vector<Period> periods_;
};

} // namespace eng
