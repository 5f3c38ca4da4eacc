/*
 * Runs timers as coroutines on one scene component, reached through a weak static reference. A
 * timer call goes through Launch, which creates the state shared with the returned handle and
 * starts one routine; the routine waits, checks the handle and passes its action to RunAction.
 * RunAction contains exceptions and counts the nesting depth, which DeInit reads to choose between
 * immediate and deferred destruction. Init must have created the component first, or timer calls
 * give back empty handles.
 */
#include "framework/core/time/CoroutineMgr.h"

#include "framework/core/app/DeferredFree.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

eng::Weak<CoroutineMgr>& InstanceRef() {
    static eng::Weak<CoroutineMgr> instance;
    return instance;
}

} // namespace

// Folds three cases into null: no component, one that is closing, and no current host. Callers
// therefore need a single test.
CoroutineMgr* CoroutineMgr::Instance() {
    CoroutineMgr* mgr = InstanceRef().Get();
    if (mgr == nullptr || mgr->closing_ || eng::Host::CurrentOrNull() == nullptr) return nullptr;
    return mgr;
}

void CoroutineMgr::Init() {
    if (Instance() != nullptr) return;
    if (eng::Host::CurrentOrNull() == nullptr) return;
    eng::SceneObject* obj = eng::SceneObject::Create("CoroutineMgr");
    obj->KeepAcrossSceneLoads();
    InstanceRef() = obj->AddComponent<CoroutineMgr>();
}

void CoroutineMgr::DeInit() {
    CoroutineMgr* mgr = Instance();
    // Cleared before the object goes down, so code that runs during the teardown finds no instance
    // and cannot start new timers on it.
    InstanceRef() = nullptr;
    if (mgr == nullptr) return;
    mgr->closing_ = true;
    eng::SceneObject* obj = mgr->sceneObject();
    if (mgr->stepDepth_ > 0) {
        // Inside one of our own steps: deactivating ends every routine (the running one after its step),
        // and the object goes in the destroy phase.
        obj->SetActive(false);
        eng::Destroy(obj);
    } else {
        eng::DestroyImmediate(obj);
    }
}

eng::RoutineHandle CoroutineMgr::RunCo(eng::Routine job) {
    CoroutineMgr* mgr = Instance();
    if (mgr == nullptr) return {};
    return mgr->StartRoutine(std::move(job));
}

void CoroutineMgr::StopCo(eng::RoutineHandle co) {
    if (CoroutineMgr* mgr = Instance()) mgr->StopRoutine(co);
}

// The result tells the repeating routines whether to go on. An empty action counts as a success.
bool CoroutineMgr::RunAction(const Action& action) {
    // Held weakly and looked up again afterwards, because the action may destroy the component.
    // After a DeInit inside the action, InstanceRef is empty but this copy can still reach the
    // component to balance the depth.
    eng::Weak<CoroutineMgr> self(InstanceRef().Get());
    if (CoroutineMgr* mgr = self.Get()) ++mgr->stepDepth_;
    bool ok = true;
    AppCallScope call; // a timer step is an application call of its own
    try {
        if (action) action();
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "timer action failed");
        ok = false;
    } catch (...) {
        Logger::LogError("timer action failed");
        ok = false;
    }
    if (CoroutineMgr* mgr = self.Get()) --mgr->stepDepth_;
    return ok;
}

void CoroutineMgr::SetImmediately(Action action) {
    CoroutineMgr* mgr = Instance();
    if (mgr == nullptr) return;
    struct Step {
        // Takes the action as a parameter because coroutine parameters live in the coroutine
        // frame, while the captures of a temporary lambda would not.
        static eng::Routine Run(Action a) {
            RunAction(a);
            co_return;
        }
    };
    mgr->StartRoutine(Step::Run(std::move(action)));
}

CoroutineMgr::TimeoutHandle CoroutineMgr::Launch(eng::Routine (*make)(Action, TimeoutHandle, double, Condition),
                                                 Action action, double seconds, Condition condition) {
    CoroutineMgr* mgr = Instance();
    if (mgr == nullptr) return {};
    TimeoutHandle h;
    // The state must exist before StartRoutine, since the routine receives its own copy of the
    // handle there. Both copies point to the same flag.
    h.state_ = std::make_shared<TimeoutHandle::Shared>();
    mgr->StartRoutine(make(std::move(action), h, seconds, std::move(condition)));
    return h;
}

eng::Routine CoroutineMgr::TimeoutRoutine(Action action, TimeoutHandle h, double seconds, Condition) {
    co_await eng::WaitSeconds(seconds);
    if (h.IsRunning()) RunAction(action);
}

eng::Routine CoroutineMgr::IntervalRoutine(Action action, TimeoutHandle h, double seconds, Condition) {
    for (;;) {
        co_await eng::WaitSeconds(seconds);
        // The handle is tested after the wait, so clearing it during the wait prevents the action.
        // The next wait starts once the action has returned, so lateness is not caught up.
        if (!h.IsRunning() || !RunAction(action)) co_return;
    }
}

eng::Routine CoroutineMgr::FrameIntervalRoutine(Action action, TimeoutHandle h, double, Condition) {
    for (;;) {
        co_await eng::EndOfFrame();
        if (!h.IsRunning() || !RunAction(action)) co_return;
    }
}

eng::Routine CoroutineMgr::EndOfFrameRoutine(Action action, TimeoutHandle h, double, Condition) {
    co_await eng::EndOfFrame();
    if (h.IsRunning()) RunAction(action);
}

eng::Routine CoroutineMgr::UntilRoutine(Action action, TimeoutHandle h, double, Condition condition) {
    co_await eng::WaitUntil(std::move(condition));
    if (h.IsRunning()) RunAction(action);
}

CoroutineMgr::TimeoutHandle CoroutineMgr::SetTimeout(Action action, int ms) {
    // 1500 ms becomes 1.5 s. The division is done in float, so values above 16,777,216 ms can lose
    // single milliseconds.
    return Launch(&TimeoutRoutine, std::move(action), static_cast<double>(static_cast<float>(ms) / 1000.0f), {});
}

CoroutineMgr::TimeoutHandle CoroutineMgr::SetInterval(Action action, int ms) {
    return Launch(&IntervalRoutine, std::move(action), static_cast<double>(static_cast<float>(ms) / 1000.0f), {});
}

CoroutineMgr::TimeoutHandle CoroutineMgr::SetFrameInterval(Action action) {
    return Launch(&FrameIntervalRoutine, std::move(action), 0, {});
}

CoroutineMgr::TimeoutHandle CoroutineMgr::EndOfFrame(Action action) {
    return Launch(&EndOfFrameRoutine, std::move(action), 0, {});
}

CoroutineMgr::TimeoutHandle CoroutineMgr::Until(Action action, Condition condition) {
    // Calling an empty std::function throws, so a missing condition is replaced by one that holds
    // at its first test.
    if (!condition) condition = [] { return true; };
    return Launch(&UntilRoutine, std::move(action), 0, std::move(condition));
}

CoroutineMgr::TimeoutHandle CoroutineMgr::NextFrame(Action action) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return {};
    std::int64_t frame = host->FrameCount();
    // The comparison is strict: a call in frame 41 fails in frame 41 and passes in 42. The host is
    // fetched anew for each test because it may be gone by then.
    return Until(std::move(action), [frame] {
        eng::Host* h = eng::Host::CurrentOrNull();
        return h != nullptr && h->FrameCount() > frame;
    });
}

void CoroutineMgr::ClearTimeout(const TimeoutHandle& handle) {
    if (handle.state_) handle.state_->running = false;
}

} // namespace orn
