#pragma once
// A rectangle on the ground plane by centre and size.
#include "platform/engine/math/Vector.h"

namespace skarn {

struct Box {
    eng::Vector2 center{};
    eng::Vector2 size{};
};

} // namespace skarn
