#pragma once
// Frames of a test until a condition holds, when what it waits for runs on two clocks: the host's (time-outs,
// retries, count-downs, moved on by each frame however fast the machine steps them) and the wall's (worker
// threads, peers and servers answering). A wait gives up only once both clocks have passed their bounds: on a
// loaded machine host time lags the wall, on a quiet one it races past a peer's answer, and neither ends a
// wait early. A wall-clock guard far past both ends a wait whose frames stall.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/engine/time/ManualClock.h"

namespace orn::testing {

struct PumpBound {
    // Both in ms: host time through the frames, wall time for what other threads do meanwhile.
    std::int64_t hostMs;
    std::int64_t wallMs;
    // One bound for both clocks.
    static PumpBound Both(std::int64_t ms) { return {ms, ms}; }
    // Both clocks past `ms`, and at least `frames` frames of 1/60 s of host time.
    static PumpBound AtLeastFrames(std::int64_t frames, std::int64_t ms) {
        return {std::max(ms, frames * 1000 / 60), ms};
    }
};

// The guard against a stalled wait: this many times the larger bound, and never under a minute.
inline constexpr std::int64_t PUMP_HANG_FACTOR = 10;
inline constexpr std::int64_t PUMP_HANG_MIN_MS = 60'000;

// Runs `frame`, which moves `clock` on (a frame delta of 0 leaves only the guard), until pred() holds: true
// then, false once the bound has passed.
inline bool PumpUntil(const eng::ManualClock& clock, const std::function<bool()>& pred,
                      const std::function<void()>& frame, PumpBound bound) {
    using Wall = std::chrono::steady_clock;
    const auto wallStart = Wall::now();
    const std::int64_t hostStart = clock.MonotonicNs();
    const std::int64_t guardMs =
        std::max(PUMP_HANG_MIN_MS, PUMP_HANG_FACTOR * std::max(bound.hostMs, bound.wallMs));
    while (!pred()) {
        const std::int64_t wallMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Wall::now() - wallStart).count();
        const std::int64_t hostMs = (clock.MonotonicNs() - hostStart) / 1'000'000;
        if ((hostMs > bound.hostMs && wallMs > bound.wallMs) || wallMs > guardMs) return false;
        frame();
        std::this_thread::yield();
    }
    return true;
}

// As PumpUntil, with `gap` of wall time before each frame, so the host does not race past answers that
// other threads are about to give.
inline bool PumpPacedUntil(const eng::ManualClock& clock, const std::function<bool()>& pred,
                           const std::function<void()>& frame, std::chrono::microseconds gap, PumpBound bound) {
    return PumpUntil(
        clock, pred,
        [&] {
            std::this_thread::sleep_for(gap);
            frame();
        },
        bound);
}

// Waits on real I/O alone (sockets, servers, the database worker) whose frames move no host time: a wall
// bound, set for a machine ten times slower than a quiet one, where an answer takes well under a second.
inline constexpr std::int64_t WALL_WAIT_MS = 30'000;

// Runs `frame` until pred() holds: true then, false once `ms` of wall time have passed.
inline bool PumpWallUntil(const std::function<bool()>& pred, const std::function<void()>& frame,
                          std::int64_t ms = WALL_WAIT_MS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        frame();
        std::this_thread::yield();
    }
    return true;
}

} // namespace orn::testing
