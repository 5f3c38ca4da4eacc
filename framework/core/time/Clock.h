#pragma once
// The application's frame clock in milliseconds. Frame time follows the monotonic clock from the last reset
// (so a wall-clock jump or a daylight-saving change never makes one long or negative frame), while
// CurrentTime and ElapsedTime read the local wall clock.
// - Main thread only, except adding and removing OnUpdate listeners (any thread, copy-on-write list).
// - After Reset, DeltaTime reads 30 until the next Update; DeltaTime is never negative.
// - OnUpdate listeners run at the end of each Update, over the list as it was then; one that throws is
//   logged and the others still run.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orn {

class Clock {
public:
    using ListenerId = std::uint64_t;

    Clock();
    virtual ~Clock();

    // Local wall-clock date and time in ms: local ticks / 10,000.
    static std::int64_t CurrentTime();

    // Reset, frame count 0, start time now.
    virtual void Start();
    // Frame time = now; the previous frame is placed 30 ms back.
    virtual void Reset();
    virtual void Update();
    virtual void Shutdown() {}

    std::int64_t FrameTime() const { return frameTime_; }
    double FrameTimeSec() const { return static_cast<double>(frameTime_) / 1000.0; }
    std::int64_t DeltaTime() const { return frameTime_ > lastFrameTime_ ? frameTime_ - lastFrameTime_ : 0; }
    double DeltaTimeSec() const { return static_cast<double>(DeltaTime()) / 1000.0; }
    std::int64_t FrameCount() const { return frameCount_; }
    std::int64_t StartTime() const { return startTime_; }
    std::int64_t ElapsedTime() const { return CurrentTime() - startTime_; }
    // Time since the last reading (update, reset or this call), which moves the reading point: the next
    // Update advances only by the time after this call.
    std::int64_t SysDeltaTime();

    ListenerId AddOnUpdate(std::function<void()> fn);
    void RemoveOnUpdate(ListenerId id);

private:
    using List = std::vector<std::pair<ListenerId, std::function<void()>>>;
    void Mark(std::int64_t monoNs);

    std::int64_t localSysTime_ = 0;
    std::int64_t frameTime_ = 0;
    std::int64_t lastFrameTime_ = 0;
    std::int64_t frameCount_ = 0;
    std::int64_t startTime_ = 0;
    // Frame time advances by the monotonic clock from this base point, without rounding drift.
    std::int64_t baseFrameTime_ = 0;
    std::int64_t baseMonoNs_ = 0;

    mutable std::mutex listenersMutex_;
    std::shared_ptr<const List> listeners_;
    ListenerId nextId_ = 0;
};

} // namespace orn
