/*
 * Derives axes, half-sizes and corners once, in the constructor, so a later write to center, dimen
 * or rotation leaves them as they were.
 */
#include "framework/core/math/OBB2D.h"

#include <cmath>

namespace orn {

OBB2D::OBB2D(eng::Vector2 center, eng::Vector2 dimen, float rotation)
    : center(center), dimen(dimen), extents(dimen * 0.5f), rotation(rotation) {
    const float r = rotation * 0.017453292f;
    const float c = std::cos(r), s = std::sin(r);
    axes = {eng::Vector2(c, s), eng::Vector2(-s, c)};
    const eng::Vector2 ex = axes[0] * extents.x;
    const eng::Vector2 ey = axes[1] * extents.y;
    worldCorners = {center - ex - ey, center + ex - ey, center + ex + ey, center - ex + ey};
}

float OBB2D::getProjectionRadius(eng::Vector2 axis) const {
    // The absolute values make the sign of axis irrelevant; an axis of length 2 doubles the
    // result.
    return extents.x * std::fabs(eng::Vector2::Dot(axes[0], axis)) +
           extents.y * std::fabs(eng::Vector2::Dot(axes[1], axis));
}

} // namespace orn
