#pragma once
// Calls its drawing callback when the engine draws debug gizmos for its object.
// - Main thread only.
#include <functional>

#include "platform/engine/debug/Gizmos.h"

namespace skarn {

class GizmosBehaviour : public eng::GizmoDrawer {
public:
    void Init(std::function<void()> callback) { callback_ = std::move(callback); }
    void OnDrawGizmos() override {
        if (callback_) callback_();
    }

private:
    std::function<void()> callback_;
};

} // namespace skarn
