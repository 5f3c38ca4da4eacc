#pragma once
// A sphere by centre and radius (world units); a plain value.
#include "platform/engine/math/Vector.h"

namespace orn {

struct Sphere {
    eng::Vector3 center;
    float radius = 0.0f;

    constexpr Sphere() = default;
    constexpr Sphere(eng::Vector3 center, float radius) : center(center), radius(radius) {}
};

} // namespace orn
