#pragma once
// An oriented rectangle: centre, size (`dimen`), half-sizes (`extents`) along its two unit axes, rotation
// in degrees counter-clockwise, and its world corners. A plain value.
#include <array>

#include "platform/engine/math/Vector.h"

namespace orn {

struct OBB2D {
    eng::Vector2 center;
    eng::Vector2 dimen;
    eng::Vector2 extents;
    float rotation = 0.0f;
    std::array<eng::Vector2, 2> axes{eng::Vector2(1, 0), eng::Vector2(0, 1)};
    // Counter-clockwise from the corner at -extents along both axes.
    std::array<eng::Vector2, 4> worldCorners{};

    OBB2D() = default;
    OBB2D(eng::Vector2 center, eng::Vector2 dimen, float rotation);

    // extents.x * |axes[0] . axis| + extents.y * |axes[1] . axis|
    float getProjectionRadius(eng::Vector2 axis) const;
};

} // namespace orn
