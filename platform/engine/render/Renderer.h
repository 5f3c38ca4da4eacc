#pragma once
// Renderer stand-in: the base of every renderer component. For now it carries data only: the enabled flag
// and the renderer's world-space bounds, which whoever places the renderer keeps up to date.
// - Main thread only.
#include "platform/engine/math/Bounds.h"
#include "platform/engine/scene/Component.h"

namespace eng {

class Renderer : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e) { enabled_ = e; }

    // World-space axis-aligned bounds.
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }

private:
    bool enabled_ = true;
    Bounds bounds_;
};

} // namespace eng
