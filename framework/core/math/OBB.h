#pragma once
// An oriented box: centre, half-sizes along its own axes (`dimension`) and a matrix whose first three
// columns are those axes. A plain value.
// - Intersect(a, b) is the separating-axis test over the 15 axes of two boxes; near-parallel edges do
//   not produce false separations.
// - Intersect(ray, box, dis) works in box space; a box whose matrix cannot be inverted is never hit and
//   `dis` is then 0, never NaN.
// - Pure; any thread.
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Vector.h"

namespace orn {

struct OBB {
    eng::Vector3 center;
    eng::Vector3 dimension;
    eng::Matrix4x4 matrix = eng::Matrix4x4::identity();

    OBB() = default;
    OBB(eng::Vector3 center, eng::Vector3 dimension, const eng::Matrix4x4& matrix)
        : center(center), dimension(dimension), matrix(matrix) {}

    // Zero centre, zero dimension, identity matrix.
    static OBB identity() { return OBB(); }

    static bool Intersect(const OBB& a, const OBB& b);
    // True when the ray hits the box; dis is the distance along the ray in box space (negative when the
    // origin is inside, as for an axis-aligned box).
    static bool Intersect(const eng::Ray& ray, const OBB& box, float& dis);
    // t is clamped to [0, 1]; centre, dimension and all 16 matrix elements are interpolated linearly
    // (the matrix is not re-orthonormalised).
    static OBB Interpolate(const OBB& a, const OBB& b, float t);
};

} // namespace orn
