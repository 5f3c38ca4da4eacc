/*
 * Converts between engine date ticks and Unix seconds by shifting the epoch and scaling, with UTC
 * as the middle form.
 */
#include "framework/core/time/SysTimeUtil.h"

namespace orn {

std::int64_t SysTimeUtil::GetTimeStamp(const eng::DateTime& time) {
    eng::DateTime utc = time.kind == eng::DateTimeKind::Utc
                            ? time
                            : eng::DateTime(time.ticks, eng::DateTimeKind::Local).ToUniversalTime();
    // Integer division drops the fraction: 1.9 s after the epoch gives 1, 0.5 s before it gives 0.
    return (utc.ticks - eng::UNIX_EPOCH_TICKS) / eng::TICKS_PER_SECOND;
}

std::int64_t SysTimeUtil::GetCurrentTimestamp() { return GetTimeStamp(eng::DateTime::UtcNow()); }

eng::DateTime SysTimeUtil::ToUtcTime(std::int64_t ts) {
    return {eng::UNIX_EPOCH_TICKS + ts * eng::TICKS_PER_SECOND, eng::DateTimeKind::Utc};
}

eng::DateTime SysTimeUtil::ToLocalTime(std::int64_t ts) { return ToUtcTime(ts).ToLocalTime(); }

} // namespace orn
