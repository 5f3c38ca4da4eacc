#pragma once
// Routines: C++20 coroutines started on a behaviour and resumed by the host once per frame.
//
//   eng::Routine Blink(Light* l) { for (;;) { l->Toggle(); co_await eng::WaitSeconds(0.5); } }
//   auto h = StartRoutine(Blink(light));   // first step runs inside StartRoutine
//
// - Main thread only. A Routine is lazy and move-only; StartRoutine takes it over.
// - No wait ends in the frame it began except EndOfFrame (after that frame's OnGUI).
// - NextFrame and WaitSeconds(0) resume in the next frame's routine phase; WaitSeconds in the first frame
//   whose game time is at or after the deadline (timeScale 0 freezes it); WaitRealtime on unscaled time;
//   WaitUntil/WaitWhile test their predicate once per frame from the next frame on; WaitFixed after the next
//   FixedUpdate step. Resumes keep waiting order.
// - `co_await OtherRoutine()` runs the other routine as part of this one and resumes when it ends;
//   `co_await handle` waits for a separately started routine to end (checked once per frame).
// - A coroutine frame is never destroyed while it runs: stops from inside a step take effect after it.
// - An exception escaping a step is logged and ends only that routine.
// - Pass what a routine needs as parameters (they live in its frame); lambda captures do not.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

struct RoutineState; // host-owned bookkeeping of one started routine

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            if (h_)
                h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine()
    {
        if (h_)
            h_.destroy();
    }
    bool valid() const { return static_cast<bool>(h_); }
    Handle handle() const { return h_; }
    Handle release()
    {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // Awaiting a routine runs it inside the awaiting one.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// Identifies a started routine; stale once it ends. Value type, cheap to copy.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;

    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, Realtime, Until, While, EndOfFrame, Fixed, Routine };

// One wait: awaited from a Routine only.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> pred;
    explicit WaitAwaiter(WaitKind k, double s = 0.0, std::function<bool()> p = {})
        : kind(k), seconds(s), pred(std::move(p))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter NextFrame() { return WaitAwaiter(WaitKind::NextFrame); }
inline WaitAwaiter WaitSeconds(double s) { return WaitAwaiter(WaitKind::Seconds, s); }
inline WaitAwaiter WaitRealtime(double s) { return WaitAwaiter(WaitKind::Realtime, s); }
inline WaitAwaiter WaitUntil(std::function<bool()> p) { return WaitAwaiter(WaitKind::Until, 0.0, std::move(p)); }
inline WaitAwaiter WaitWhile(std::function<bool()> p) { return WaitAwaiter(WaitKind::While, 0.0, std::move(p)); }
inline WaitAwaiter EndOfFrame() { return WaitAwaiter(WaitKind::EndOfFrame); }
inline WaitAwaiter WaitFixed() { return WaitAwaiter(WaitKind::Fixed); }

} // namespace eng
