#pragma once
// Keeps objects removed while a pass walks them alive until the outermost pass has returned.
// - Main thread only. Enter/Leave bracket a pass (use PassScope); Drop frees at once outside a pass, Retire
//   keeps the object a little longer (see there).
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace orn {

class DeferredFree {
public:
    bool InPass() const { return depth_ > 0; }
    // Inside a pass that runs inside another one.
    bool InPassNested() const { return depth_ > 1; }
    void Enter() { ++depth_; }
    void Leave() {
        if (--depth_ == 0 && !dead_.empty()) Flush();
    }
    // Frees `p` now, or after the running pass when one runs.
    template <typename T> void Drop(std::unique_ptr<T> p) {
        if (!p) return;
        if (depth_ > 0) {
            dead_.push_back(std::unique_ptr<eng::Tracked>(std::move(p)));
        } else {
            p.reset();
        }
    }
    // For a replaced part whose own code may still be running (it replaced itself from a callback): kept
    // until the running pass ends, or outside a pass until the next Retire or pass, so at most one waits.
    template <typename T> void Retire(std::unique_ptr<T> p) {
        if (!p) return;
        if (depth_ == 0) Flush();
        dead_.push_back(std::unique_ptr<eng::Tracked>(std::move(p)));
    }
    // Kept until the running or the next pass ends (or Flush): for owners whose passes run every frame.
    template <typename T> void Hold(std::unique_ptr<T> p) {
        if (p) dead_.push_back(std::unique_ptr<eng::Tracked>(std::move(p)));
    }
    void Flush() {
        while (!dead_.empty()) {
            std::vector<std::unique_ptr<eng::Tracked>> batch;
            batch.swap(dead_); // a destructor may drop more
            batch.clear();
            if (dead_.empty()) {
                batch.swap(dead_); // keep the capacity
                return;
            }
        }
    }

private:
    int depth_ = 0;
    std::vector<std::unique_ptr<eng::Tracked>> dead_;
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
