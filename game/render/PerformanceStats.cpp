#include "game/render/PerformanceStats.h"

#include "framework/core/app/App.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/Clock.h"

namespace skarn {

void PerformanceStats::Start() {
    const orn::Clock& c = orn::App::Clock();
    startTime_ = c.FrameTime();
    startFrame_ = c.FrameCount();
    totalMs_ = 0;
    totalFrames_ = 0;
    avgFps_ = 0.0f;
}

void PerformanceStats::Stop() {
    const orn::Clock& c = orn::App::Clock();
    totalMs_ = c.FrameTime() - startTime_;
    totalFrames_ = c.FrameCount() - startFrame_;
    avgFps_ = Rate(totalMs_, totalFrames_);
}

float PerformanceStats::Rate(std::int64_t ms, std::int64_t frames) {
    if (frames <= 0 || ms <= 0) return 0.0f;
    const std::int64_t perFrame = ms / frames;
    // Below a whole millisecond there is no rate; above a second the rate is 0 in integers anyway, and the
    // helper's 32-bit narrowing must not see a wrapped average.
    if (perFrame <= 0 || perFrame > 1000) return 0.0f;
    return static_cast<float>(orn::SysUtil::MilliSecToFps(perFrame));
}

} // namespace skarn
