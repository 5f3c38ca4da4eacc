#pragma once
// Frame time of the current host, in seconds (game time is kept as integer nanoseconds).
// - Main thread only. Inside FixedUpdate, deltaTime is fixedDeltaTime and time is the fixed time.
// - unscaledDeltaTime is the monotonic frame delta clamped to maximumDeltaTime; deltaTime is it times
//   timeScale. realtimeSinceStartup reads the monotonic clock now.
#include <cstdint>

namespace eng {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float fixedTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float s);
    static float realtimeSinceStartup();
    static float maximumDeltaTime();
    static float timeScale();
    static void SetTimeScale(float s); // clamped to >= 0
    static int frameCount();
    static std::int64_t timeNs();         // game time
    static std::int64_t unscaledTimeNs(); // unscaled time (pauses excluded)
    static bool inFixedTimeStep();
};

} // namespace eng
