#pragma once
// Keeps objects removed while a pass walks them alive until the outermost pass has returned.
// - Main thread only. Enter/Leave bracket a pass (use PassScope); Drop frees at once outside a pass.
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
    // Frees `p` now, or after the running pass when one runs (always after one when `afterPass` is set).
    template <typename T>
    void Drop(std::unique_ptr<T> p, bool afterPass = false) {
        if (!p) return;
        if (depth_ > 0 || afterPass) {
            dead_.push_back(std::unique_ptr<eng::Tracked>(std::move(p)));
        } else {
            p.reset();
        }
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
