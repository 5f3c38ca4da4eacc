#include "platform/engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include "platform/engine/host/HostImpl.h"

namespace eng {

namespace {
float S(std::int64_t ns) { return static_cast<float>(static_cast<double>(ns) / 1e9); }
} // namespace

float Time::deltaTime()
{
    HostImpl& I = CurrentImpl();
    return I.inFixed ? S(I.fixedStepNs) : S(I.deltaNs);
}
float Time::unscaledDeltaTime() { return S(CurrentImpl().unscaledDeltaNs); }
float Time::time()
{
    HostImpl& I = CurrentImpl();
    return I.inFixed ? S(I.fixedTimeNs) : S(I.timeNs);
}
double Time::timeAsDouble() { return static_cast<double>(CurrentImpl().timeNs) / 1e9; }
float Time::unscaledTime() { return S(CurrentImpl().unscaledTimeNs); }
float Time::fixedTime() { return S(CurrentImpl().fixedTimeNs); }
float Time::fixedDeltaTime() { return S(CurrentImpl().fixedStepNs); }
void Time::SetFixedDeltaTime(float s)
{
    CurrentImpl().fixedStepNs = std::max<std::int64_t>(1'000'000, std::llround(static_cast<double>(s) * 1e9));
}
float Time::realtimeSinceStartup()
{
    HostImpl& I = CurrentImpl();
    return S(I.clock->MonotonicNs() - I.startMono);
}
float Time::maximumDeltaTime() { return S(CurrentImpl().maxDeltaNs); }
float Time::timeScale() { return CurrentImpl().timeScale; }
void Time::SetTimeScale(float s) { CurrentImpl().timeScale = (s > 0 && std::isfinite(s)) ? s : 0.0f; }
int Time::frameCount() { return static_cast<int>(CurrentImpl().frameCount); }
std::int64_t Time::timeNs() { return CurrentImpl().timeNs; }
std::int64_t Time::unscaledTimeNs() { return CurrentImpl().unscaledTimeNs; }
bool Time::inFixedTimeStep() { return CurrentImpl().inFixed; }

} // namespace eng
