#pragma once
// A camera behaviour the player can pan by dragging.
#include "platform/engine/math/Vector.h"

namespace skarn {

class IDragableCameraAI {
public:
    virtual ~IDragableCameraAI() = default;
    // Which part of the proposed offset was taken: (1, 1) all, (1, 0) x only, (0, 1) y only, (0, 0) none.
    virtual eng::Vector2 SetDragOffset(eng::Vector2 newDragOffset) = 0;
};

} // namespace skarn
