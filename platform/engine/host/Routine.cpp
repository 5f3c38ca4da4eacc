/*
 * Steps routines through their waits. StartRoutine makes a RoutineState and runs the first step at
 * once; awaiting a wait stores its kind, deadline or predicate in that state and suspends, which
 * returns control to RunStep. RunStep then either ends the routine or queues it on the list for
 * its wait kind, and the resume passes take it off that list and call RunStep again. Nested
 * routines share the outer one's state, whose `current` names the innermost suspended frame. The
 * state owns the frames, so deleting it destroys them.
 */
#include "platform/engine/host/Routine.h"

#include <cmath>
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept
{
    promise_type& p = h.promise();
    // On an error the awaiting routine is not resumed: control falls back to RunStep, which logs
    // and ends the whole chain, so a parent cannot catch a nested routine's exception.
    if (p.continuation && p.state && !p.state->error) {
        p.state->current = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception()
{
    if (state)
        state->error = std::current_exception();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept
{
    RoutineState* s = parent.promise().state;
    // Sharing the parent's state lets a wait inside the nested routine suspend the whole chain;
    // the next resume goes straight to the inner frame.
    h_.promise().state = s;
    h_.promise().continuation = parent;
    if (s)
        s->current = h_;
    return h_;
}

bool RoutineHandle::await_ready() const noexcept
{
    Host* h = Host::CurrentOrNull();
    // An ended routine is no longer listed, and id 0 is never issued, so both continue without
    // suspending.
    return !h || !h->impl().FindRoutine(id);
}

void RoutineHandle::await_suspend(Routine::Handle h) const noexcept
{
    RoutineState* s = h.promise().state;
    HostImpl& I = CurrentImpl();
    s->current = h;
    s->wait = WaitKind::Routine;
    s->awaitedId = id;
    s->waitFrame = I.frameCount;
}

void WaitAwaiter::await_suspend(Routine::Handle h)
{
    RoutineState* s = h.promise().state;
    HostImpl& I = CurrentImpl();
    s->current = h;
    s->wait = kind;
    s->waitFrame = I.frameCount;
    // A frame wait (the common one) has no deadline and no condition to hand over.
    if (kind == WaitKind::Seconds || kind == WaitKind::Realtime) {
        // Rounded to whole nanoseconds: 0.5 s begun at game time 2,000,000,000 is due at
        // 2,500,000,000.
        const auto ns = static_cast<std::int64_t>(std::llround(seconds * 1e9));
        s->deadlineNs = (kind == WaitKind::Seconds ? I.timeNs : I.unscaledTimeNs) + ns;
    }
    if (pred)
        s->pred = std::move(pred);
}

// ---------------------------------------------------------------- scheduler

RoutineHandle HostImpl::StartRoutine(Behaviour* owner, Routine r)
{
    if (!r.valid())
        return {};
    SceneObject* so = owner->sceneObject();
    if (!so || !so->activeInHierarchy() || owner->removed_) {
        log.Warning("routine not started: object is inactive: " + (so ? so->name() : std::string("(none)")));
        return {};
    }
    auto* s = new RoutineState();
    s->id = nextRoutineId++;
    s->owner = owner;
    ++owner->routines_;
    s->top = std::move(r);
    s->top.handle().promise().state = s;
    s->current = s->top.handle();
    // Listed before the first step, so that step can already find or stop its own routine by id.
    routines.push_back(s);
    // Taken before RunStep, which may delete the state if the routine ends in its first step.
    const RoutineHandle h{s->id};
    RunStep(s);
    return h;
}

RoutineState* HostImpl::FindRoutine(std::uint64_t id)
{
    for (RoutineState* s : routines)
        if (s->id == id)
            return s;
    return nullptr;
}

void HostImpl::RunStep(RoutineState* s)
{
    ++s->running;
    // Cleared so that None after the resume means the step recorded no wait; such a routine ends,
    // since nothing would ever resume it.
    s->wait = WaitKind::None;
    if (s->pred)
        s->pred = nullptr;
    try {
        s->current.resume();
    } catch (...) {
        log.CurrentException();
        s->stopRequested = true;
    }
    --s->running;
    if (s->running > 0)
        return; // an outer call of the same routine finishes the bookkeeping
    if (s->error) {
        try {
            std::rethrow_exception(s->error);
        } catch (...) {
            log.CurrentException();
        }
        EndRoutine(s);
    } else if (s->stopRequested || s->top.handle().done() || s->wait == WaitKind::None) {
        EndRoutine(s);
    } else {
        Enqueue(s);
    }
}

void HostImpl::Enqueue(RoutineState* s)
{
    s->queued = true;
    switch (s->wait) {
    case WaitKind::EndOfFrame:
        endOfFrameWaits.Add(s);
        break;
    case WaitKind::Fixed:
        fixedWaits.Add(s);
        break;
    default:
        frameWaits.Add(s);
        break;
    }
}

void HostImpl::EndRoutine(RoutineState* s)
{
    // A routine stopped from its own step is only marked here; RunStep ends it once the step
    // returns.
    if (s->running > 0) {
        s->stopRequested = true;
        return;
    }
    if (s->queued) {
        for (auto* L : {&frameWaits, &endOfFrameWaits, &fixedWaits})
            L->Remove(s);
        s->queued = false;
    }
    if (s->owner)
        --s->owner->routines_;
    std::erase(routines, s);
    delete s; // destroys the coroutine frames (never a running one: running == 0 here)
}

void HostImpl::StopRoutine(std::uint64_t id)
{
    if (RoutineState* s = FindRoutine(id))
        EndRoutine(s);
}

void HostImpl::StopRoutinesOf(Behaviour* owner)
{
    // Most destroyed behaviours never started a routine: they cost no scan.
    if (owner->routines_ == 0)
        return;
    // One pass over each list, not one erase per routine: an owner may hold thousands of timers.
    std::vector<RoutineState*> ended;
    // The predicate also does the bookkeeping: idle routines move to `ended`, while a running one
    // stays listed until its step returns. Clearing its owner keeps EndRoutine from lowering the
    // count twice.
    std::erase_if(routines, [&](RoutineState* s) {
        if (s->owner != owner)
            return false;
        if (s->running > 0) {
            s->stopRequested = true;
            s->owner = nullptr; // no longer counted: it ends once its step returns
            --owner->routines_;
            return false;
        }
        ended.push_back(s);
        --owner->routines_;
        return true;
    });
    if (ended.empty())
        return;
    // Must come before the deletes, because the predicate reads each state's owner.
    for (auto* L : {&frameWaits, &endOfFrameWaits, &fixedWaits})
        L->RemoveIf([owner](RoutineState* s) { return s->owner == owner; });
    // Freed once unlisted: a frame's destructor that stops routines finds none of these.
    for (RoutineState* s : ended) {
        s->queued = false;
        delete s;
    }
}

bool HostImpl::IsReady(RoutineState* s)
{
    // A wait begun in frame 10 is first tested in frame 11, which is why WaitSeconds(0) still
    // takes a frame.
    if (s->waitFrame >= frameCount)
        return false; // never in the frame the wait began
    switch (s->wait) {
    case WaitKind::NextFrame:
        return true;
    case WaitKind::Seconds:
        return timeNs >= s->deadlineNs;
    case WaitKind::Realtime:
        return unscaledTimeNs >= s->deadlineNs;
    case WaitKind::Until:
        // With an empty predicate Until never becomes ready, while While ends at its first test.
        return s->pred && s->pred();
    case WaitKind::While:
        return !s->pred || !s->pred();
    case WaitKind::Routine:
        // Ids count up and are not reused, so a missing id means that routine ended. If it ends
        // earlier in this pass, a waiter further down the list resumes in the same pass.
        return FindRoutine(s->awaitedId) == nullptr;
    default:
        return true;
    }
}

void HostImpl::ResumeFrameWaits()
{
    auto& L = frameWaits;
    ++L.iterating;
    // Waits added by the steps land past `n` and are left for the next pass. Indexing, not
    // iterators, survives the vector growing meanwhile.
    const size_t n = L.items.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = L.items[i];
        if (!s)
            continue;
        bool ready = false;
        try {
            ready = IsReady(s);
        } catch (...) {
            log.CurrentException();
            L.items[i] = nullptr;
            L.dirty = true;
            s->queued = false;
            EndRoutine(s);
            continue;
        }
        if (!ready)
            continue;
        // The slot is emptied before the step because RunStep may delete the state or append it
        // again; a leftover entry would dangle or resume it twice. Waits that aren't ready keep
        // their slots, and so their order.
        L.items[i] = nullptr;
        L.dirty = true;
        s->queued = false;
        RunStep(s);
    }
    --L.iterating;
    L.Compact();
}

void HostImpl::ResumeAll(PhaseList<RoutineState>& L)
{
    ++L.iterating;
    const size_t n = L.items.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = L.items[i];
        if (!s)
            continue;
        // No readiness test here: each entry listed at the start is resumed unless removed
        // meanwhile. With three entries, one that waits again on this list goes to index 3 and
        // runs in the next call.
        L.items[i] = nullptr;
        L.dirty = true;
        s->queued = false;
        RunStep(s);
    }
    --L.iterating;
    L.Compact();
}

} // namespace eng
