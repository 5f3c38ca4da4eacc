#pragma once
// A triangle in a plane by its three corners; a plain value.
#include "platform/engine/math/Vector.h"

namespace orn {

struct Triangle {
    eng::Vector2 a;
    eng::Vector2 b;
    eng::Vector2 c;

    constexpr Triangle() = default;
    constexpr Triangle(eng::Vector2 a, eng::Vector2 b, eng::Vector2 c) : a(a), b(b), c(c) {}
};

} // namespace orn
