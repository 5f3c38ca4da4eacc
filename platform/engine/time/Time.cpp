/*
 * Answers each query by reading the current host's state at that moment, so nothing is cached here
 * and the two setters write to that same state. Seconds are for display and game logic; the
 * nanosecond counters are what they derive from in timeAsDouble().
 */
#include "platform/engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include "platform/engine/host/HostImpl.h"

namespace eng {

float Time::deltaTime()
{
    HostImpl& I = CurrentImpl();
    return I.inFixed ? I.fixedStepS : I.deltaS;
}
float Time::unscaledDeltaTime() { return CurrentImpl().unscaledDeltaS; }
float Time::time()
{
    HostImpl& I = CurrentImpl();
    return I.inFixed ? I.fixedTimeS : I.timeS;
}
double Time::timeAsDouble() { return static_cast<double>(CurrentImpl().timeNs) / 1e9; }
float Time::unscaledTime() { return CurrentImpl().unscaledTimeS; }
float Time::fixedTime() { return CurrentImpl().fixedTimeS; }
float Time::fixedDeltaTime() { return CurrentImpl().fixedStepS; }
void Time::SetFixedDeltaTime(float s)
{
    // Rounded to whole nanoseconds, then held to at least 1,000,000: 0.02 s becomes 20,000,000 ns,
    // while 0 or a negative step becomes 1 ms.
    CurrentImpl().SetFixedStepNs(std::max<std::int64_t>(1'000'000, std::llround(static_cast<double>(s) * 1e9)));
}
float Time::realtimeSinceStartup()
{
    HostImpl& I = CurrentImpl();
    return HostImpl::Seconds(I.clock->MonotonicNs() - I.startMono);
}
float Time::maximumDeltaTime() { return CurrentImpl().maxDeltaS; }
float Time::timeScale() { return CurrentImpl().timeScale; }
// Zero, negative, infinite and NaN scales are stored as 0, which stops scaled time.
void Time::SetTimeScale(float s) { CurrentImpl().timeScale = (s > 0 && std::isfinite(s)) ? s : 0.0f; }
int Time::frameCount() { return static_cast<int>(CurrentImpl().frameCount); }
std::int64_t Time::timeNs() { return CurrentImpl().timeNs; }
std::int64_t Time::unscaledTimeNs() { return CurrentImpl().unscaledTimeNs; }
bool Time::inFixedTimeStep() { return CurrentImpl().inFixed; }

} // namespace eng
