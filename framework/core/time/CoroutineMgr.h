#pragma once
// The timer host: a component on the scene object "CoroutineMgr" (kept across scene loads) on which the
// framework and the game run routines, with ready-made timers on top. Each timer is one routine waiting on
// the host's scheduler (game-time seconds, end of frame, or a condition tested once per frame).
// - Main thread only. All static; the instance is held weakly, so with no live host (before Init, after
//   DeInit, or once the host is gone) timer calls return an empty handle and their actions never run.
// - Clearing a handle stops the action (and any re-arm); the wait itself runs out. A handle goes from
//   running to cleared once. Clearing an empty handle is ignored.
// - An action that throws is logged; an interval or frame interval whose action threw is not re-armed.
// - A timer step is an application call: what an action removes (its own component) is freed once the
//   step returns.
// - DeInit destroys the host object: pending timers never fire. From inside a timer step, the running
//   routine ends after that step.
#include <functional>
#include <memory>

#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Component.h"

namespace orn {

class CoroutineMgr : public eng::Behaviour {
public:
    // Shared by the timer and the caller.
    class TimeoutHandle {
    public:
        TimeoutHandle() = default;
        bool IsRunning() const { return state_ != nullptr && state_->running; }
        explicit operator bool() const { return state_ != nullptr; }
        bool operator==(const TimeoutHandle& o) const { return state_ == o.state_; }

    private:
        friend class CoroutineMgr;
        struct Shared {
            bool running = true;
        };
        std::shared_ptr<Shared> state_;
    };
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    static void Init();
    static void DeInit();
    static CoroutineMgr* Instance();

    // Starts `job` on the timer host; its first step runs inside this call.
    static eng::RoutineHandle RunCo(eng::Routine job);
    static void StopCo(eng::RoutineHandle co);

    // Runs `action` during this call, as a routine's first step.
    static void SetImmediately(Action action);
    // After `ms` of game time (a later frame even for 0).
    static TimeoutHandle SetTimeout(Action action, int ms);
    // Every `ms` of game time until cleared.
    static TimeoutHandle SetInterval(Action action, int ms);
    // At the end of this frame and of every frame after, until cleared.
    static TimeoutHandle SetFrameInterval(Action action);
    static TimeoutHandle EndOfFrame(Action action);
    // Once `condition` is true, tested once per frame from the next frame on.
    static TimeoutHandle Until(Action action, Condition condition);
    // In the next frame.
    static TimeoutHandle NextFrame(Action action);

    static void ClearTimeout(const TimeoutHandle& handle);
    static void ClearInterval(const TimeoutHandle& handle) { ClearTimeout(handle); }
    static void ClearFrameInterval(const TimeoutHandle& handle) { ClearTimeout(handle); }

private:
    static TimeoutHandle Launch(eng::Routine (*make)(Action, TimeoutHandle, double, Condition), Action action,
                                double seconds, Condition condition);
    // Runs one action inside the host's guard; false when it threw.
    static bool RunAction(const Action& action);

    static eng::Routine TimeoutRoutine(Action action, TimeoutHandle h, double seconds, Condition);
    static eng::Routine IntervalRoutine(Action action, TimeoutHandle h, double seconds, Condition);
    static eng::Routine FrameIntervalRoutine(Action action, TimeoutHandle h, double, Condition);
    static eng::Routine EndOfFrameRoutine(Action action, TimeoutHandle h, double, Condition);
    static eng::Routine UntilRoutine(Action action, TimeoutHandle h, double, Condition condition);

    int stepDepth_ = 0; // inside a timer action
    bool closing_ = false;
};

} // namespace orn
