#pragma once
// The frame-rate sampler of one render stage, on the framework clock: Start marks the frame time and count,
// Stop measures the rate as 1000 / (whole milliseconds per frame).
// - Main thread only. No frame or an average below 1 ms gives a rate of 0.
#include <cstdint>

namespace skarn {

class PerformanceStats {
public:
    void Start();
    void Stop();
    std::int64_t TotalMs() const { return totalMs_; }
    std::int64_t TotalFrames() const { return totalFrames_; }
    float AvgFps() const { return avgFps_; }

    // The rate of `frames` frames in `ms` milliseconds.
    static float Rate(std::int64_t ms, std::int64_t frames);

private:
    std::int64_t startTime_ = 0;
    std::int64_t startFrame_ = 0;
    std::int64_t totalMs_ = 0;
    std::int64_t totalFrames_ = 0;
    float avgFps_ = 0.0f;
};

} // namespace skarn
