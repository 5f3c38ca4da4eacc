#pragma once
// The frame's phase table, in running order. Modules add callbacks to a phase through
// Host::AddPhaseHook without touching the host: the input latch and the audio step run right after the
// clocks, the animation phase between routine resumes and LateUpdate, recorders in Render, pending scene
// activation after the destroy phase.
// - Hooks of one phase run in registration order, after the phase's built-in work.
// - Adds during a phase wait for its next run; removals are tombstoned and compacted after the phase.
#include <cstdint>

namespace eng {

enum class Phase : std::uint8_t {
    Clocks,          // frame delta, game time, frame count
    InputLatch,      // input snapshot of the frame
    Audio,           // audio play positions (unscaled delta)
    Start,           // pending Start calls
    FixedUpdate,     // FixedUpdate x due fixed steps, then WaitFixed resumes
    Update,          // Update
    Routines,        // routine resumes
    Animation,       // scripted animators on game time
    LateUpdate,      // LateUpdate
    Render,          // render hook (recorders)
    OnGUI,           // immediate-mode GUI pass
    EndOfFrame,      // EndOfFrame waits
    Destroy,         // deferred destroys, freeing
    SceneActivation, // activation of pending scene loads
    Count
};

inline constexpr const char* PHASE_NAMES[] = {
    "clocks", "input latch", "audio", "start",  "fixed update", "update",  "routines",
    "animation", "late update", "render", "on gui", "end of frame", "destroy", "scene activation",
};
static_assert(sizeof(PHASE_NAMES) / sizeof(PHASE_NAMES[0]) == static_cast<int>(Phase::Count));

using PhaseHookId = std::uint64_t;

} // namespace eng
