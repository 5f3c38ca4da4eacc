/*
 * Keeps a frame time in local wall-clock milliseconds that advances by a monotonic source, so a
 * change of the system clock does not make it jump between resets. Start or Reset sets a base pair
 * of frame time and monotonic reading; Update derives the new frame time from that pair, then runs
 * the listeners. The listener list is replaced, not edited, under a mutex, while the time fields
 * have no lock.
 */
#include "framework/core/time/Clock.h"

#include "framework/core/app/DeferredFree.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/time/Clock.h"

namespace orn {

namespace {

const eng::ClockSource& Source() {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host != nullptr) return host->clock();
    return eng::SystemClock::Instance();
}

std::int64_t MonoNs() { return Source().MonotonicNs(); }

} // namespace

Clock::Clock() = default;
Clock::~Clock() = default;

std::int64_t Clock::CurrentTime() {
    const eng::ClockSource& src = Source();
    std::int64_t utc = src.UtcTicks();
    return (utc + src.LocalOffsetTicks(utc)) / 10000;
}

void Clock::Mark(std::int64_t monoNs) {
    baseFrameTime_ = frameTime_;
    baseMonoNs_ = monoNs;
}

void Clock::Start() {
    Reset();
    frameCount_ = 0;
    startTime_ = CurrentTime();
}

void Clock::Reset() {
    std::int64_t now = CurrentTime();
    localSysTime_ = now;
    frameTime_ = now;
    lastFrameTime_ = now - 30;
    Mark(MonoNs());
}

void Clock::Update() {
    lastFrameTime_ = frameTime_;
    std::int64_t mono = MonoNs();
    // Measured from the base, not from the previous frame, so sub-millisecond remainders do not
    // add up to drift.
    std::int64_t advanced = mono > baseMonoNs_ ? (mono - baseMonoNs_) / 1'000'000 : 0;
    frameTime_ = baseFrameTime_ + advanced;
    localSysTime_ = CurrentTime();
    ++frameCount_;
    std::shared_ptr<const List> list;
    {
        std::lock_guard<std::mutex> lock(listenersMutex_);
        // Just the pointer is copied under the lock, so a listener may add or remove listeners
        // without deadlock; the change takes effect from the next Update.
        list = listeners_;
    }
    if (!list) return;
    AppCallScope call;
    for (const auto& entry : *list) {
        try {
            entry.second();
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "clock update listener failed");
        } catch (...) {
            Logger::LogError("clock update listener failed");
        }
    }
}

// Returns the time since the last frame and leaves it out of frame time: 50 ms after a frame at
// 1000 it gives 50, and an Update 10 ms later yields 1010.
std::int64_t Clock::SysDeltaTime() {
    std::int64_t mono = MonoNs();
    std::int64_t advanced = mono > baseMonoNs_ ? (mono - baseMonoNs_) / 1'000'000 : 0;
    std::int64_t delta = baseFrameTime_ + advanced - frameTime_;
    // The next Update continues from here: frame time so far plus what comes after this call.
    baseFrameTime_ = frameTime_;
    baseMonoNs_ = mono;
    localSysTime_ = CurrentTime();
    return delta < 0 ? 0 : delta;
}

Clock::ListenerId Clock::AddOnUpdate(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(listenersMutex_);
    ListenerId id = ++nextId_;
    if (!fn) return id;
    auto next = std::make_shared<List>(listeners_ ? *listeners_ : List{});
    next->emplace_back(id, std::move(fn));
    listeners_ = std::move(next);
    return id;
}

void Clock::RemoveOnUpdate(ListenerId id) {
    std::lock_guard<std::mutex> lock(listenersMutex_);
    if (!listeners_) return;
    auto next = std::make_shared<List>();
    for (const auto& e : *listeners_) {
        if (e.first != id) next->push_back(e);
    }
    if (next->empty()) {
        listeners_.reset();
    } else {
        listeners_ = std::move(next);
    }
}

} // namespace orn
