#pragma once
// The time axis of one match, in seconds: set from the server by the battle stage, then advanced by the
// application clock's frame delta once per frame while running.
// - Start subscribes to the clock's update notification (a second Start would subscribe twice); Stop
//   unsubscribes when subscribed and records TotalTime. The destructor unsubscribes.
// - Main thread only.
#include <cstdint>
#include <vector>

namespace orn {
class Clock;
}

namespace skarn {

class MatchClock {
public:
    explicit MatchClock(orn::Clock& sysClock);
    ~MatchClock();
    MatchClock(const MatchClock&) = delete;
    MatchClock& operator=(const MatchClock&) = delete;

    float CurrentTime = 0;
    float TimeScale = 1;
    std::int32_t FrameCount = 0;
    bool Running = false;
    float TotalTime = 0;

    // This frame's delta, scaled, whether the clock runs or not.
    float DeltaTime() const;
    void Start();
    void Update();
    void Stop();

private:
    orn::Clock& sysClock_;
    std::vector<std::uint64_t> subscriptions_;
};

} // namespace skarn
