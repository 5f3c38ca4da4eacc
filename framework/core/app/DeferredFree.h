#pragma once
// Frees of objects removed while application code may still run on them. An application call (a frame
// phase, a dispatch, a timer step, a bus emission: anything that calls out to game code) is marked with an
// AppCallScope; whatever is removed inside one is unlisted at once by its owner but freed only when the
// outermost call has returned, so a module, actor, component, state or behaviour that removes itself from
// its own handler and goes on stays valid until its handler is done.
// - Main thread only.
// - Each owner keeps its removed objects in its own DeferredFree (so none outlives its owner); every list
//   holding objects is freed when the outermost application call returns.
// - A DeferredFree also counts its owner's own passes (Enter/Leave, or PassScope), for owners that walk
//   snapshots; a pass is an application call too.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace orn {

namespace detail {
// The running application calls; entering and leaving one is on every frame pass and emission.
struct AppCalls {
    int depth = 0;
    std::uint64_t call = 0; // outermost application calls begun so far, hand-overs not counted
    bool due = false;       // some list holds objects to look at when the outermost call returns
};
extern constinit AppCalls gAppCalls;
void FlushDeferred();
inline void EnterCall(bool counts = true) {
    if (gAppCalls.depth++ == 0 && counts) ++gAppCalls.call;
}
inline void LeaveCall() {
    if (--gAppCalls.depth == 0 && gAppCalls.due) FlushDeferred();
}
} // namespace detail

class AppCallScope {
public:
    AppCallScope() { detail::EnterCall(); }
    // A hand-over made from outside any application call (see DeferredFree::Handover) does not count as
    // the call after which kept objects are freed.
    struct HandoverCall {};
    explicit AppCallScope(HandoverCall) { detail::EnterCall(false); }
    ~AppCallScope() { detail::LeaveCall(); }
    AppCallScope(const AppCallScope&) = delete;
    AppCallScope& operator=(const AppCallScope&) = delete;
    // Inside an application call.
    static bool Active() { return detail::gAppCalls.depth > 0; }
};

class DeferredFree {
public:
    // Brackets a replacement (a part, behaviour, state or loader handing over). Made from outside any
    // application call, the replaced object may be the caller itself: Retire then keeps it past this call,
    // until the next application call other than a hand-over ends. Inside one, it goes when the outermost
    // call returns.
    class Handover {
    public:
        Handover() : outermost_(!AppCallScope::Active()), call_(AppCallScope::HandoverCall{}) {}
        bool Outermost() const { return outermost_; }

    private:
        bool outermost_;
        AppCallScope call_;
    };

    DeferredFree() = default;
    ~DeferredFree();
    DeferredFree(const DeferredFree&) = delete;
    DeferredFree& operator=(const DeferredFree&) = delete;

    bool InPass() const { return depth_ > 0; }
    // Inside a pass of this owner that runs inside another one of its passes.
    bool InPassNested() const { return depth_ > 1; }
    void Enter() {
        ++depth_;
        detail::EnterCall();
    }
    // May free this list's owner (the outermost call returning): nothing may touch `this` after it.
    void Leave() {
        --depth_;
        detail::LeaveCall();
    }

    // Frees `p` now outside any application call, else when the outermost one returns.
    template <typename T> void Drop(std::unique_ptr<T> p) {
        if (!p) return;
        if (AppCallScope::Active()) {
            Defer(std::unique_ptr<eng::Tracked>(std::move(p)));
        } else {
            p.reset();
        }
    }
    // For a replaced object whose own code may be running (see Handover).
    template <typename T> void Retire(std::unique_ptr<T> p, const Handover& h) {
        if (!p) return;
        if (h.Outermost()) {
            Keep(std::unique_ptr<eng::Tracked>(std::move(p)));
        } else {
            Defer(std::unique_ptr<eng::Tracked>(std::move(p)));
        }
    }
    // Frees everything this list holds now, unless an application call runs (then it goes as usual).
    void Flush();

    // Called when the outermost application call returns: frees what every list holds and is due.
    static void FlushAll();

private:
    struct Kept {
        std::uint64_t call; // the application call during or before which it was kept
        std::unique_ptr<eng::Tracked> obj;
    };
    void Defer(std::unique_ptr<eng::Tracked> p);
    void Keep(std::unique_ptr<eng::Tracked> p);
    void Register();
    // Frees what is due once the application call `call` has returned.
    void ReleaseDue(std::uint64_t call);

    int depth_ = 0;
    bool registered_ = false;
    std::vector<std::unique_ptr<eng::Tracked>> dead_;
    std::vector<Kept> kept_;
};

class PassScope {
public:
    explicit PassScope(DeferredFree& d) : d_(d) { d_.Enter(); }
    ~PassScope() { d_.Leave(); }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    DeferredFree& d_;
};

} // namespace orn
