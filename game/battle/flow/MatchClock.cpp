/*
 * Accumulates scaled frame time through a callback registered with the engine clock: Start resets
 * the time and frame count, and Stop drops the callback and keeps the time reached.
 */
#include "game/battle/flow/MatchClock.h"

#include "framework/core/time/Clock.h"

namespace skarn {

MatchClock::MatchClock(orn::Clock& sysClock) : sysClock_(sysClock) {}

MatchClock::~MatchClock() {
    for (auto id : subscriptions_)
        sysClock_.RemoveOnUpdate(id);
}

// A 0.02 s frame at TimeScale 0.5 gives 0.01 s.
float MatchClock::DeltaTime() const { return static_cast<float>(sysClock_.DeltaTimeSec()) * TimeScale; }

void MatchClock::Start() {
    subscriptions_.push_back(sysClock_.AddOnUpdate([this] { Update(); }));
    CurrentTime = 0;
    FrameCount = 0;
    Running = true;
}

void MatchClock::Update() {
    if (!Running) return;
    FrameCount += 1;
    CurrentTime += DeltaTime();
}

void MatchClock::Stop() {
    for (auto id : subscriptions_)
        sysClock_.RemoveOnUpdate(id);
    subscriptions_.clear();
    TotalTime = CurrentTime;
    Running = false;
}

} // namespace skarn
