#pragma once
// Dates and Unix timestamps in whole seconds. Any thread.
#include <cstdint>

#include "platform/engine/time/Clock.h"

namespace orn {

class SysTimeUtil {
public:
    // 1970-01-01 00:00:00 UTC.
    static eng::DateTime UnixStartTime() { return {eng::UNIX_EPOCH_TICKS, eng::DateTimeKind::Utc}; }
    // Whole seconds from the Unix start to the time in UTC (unspecified kind counts as local), toward zero.
    static std::int64_t GetTimeStamp(const eng::DateTime& time);
    static std::int64_t GetCurrentTimestamp();
    static eng::DateTime ToUtcTime(std::int64_t ts);
    static eng::DateTime ToLocalTime(std::int64_t ts);
};

} // namespace orn
