/*
 * Tests oriented boxes against each other and against rays, and blends two boxes. A box is a
 * centre, half sizes in dimension and a matrix whose m[0] to m[2] hold its axes. The box test
 * projects both boxes on candidate axes and stops at the first gap, while the ray test moves the
 * ray into the box's local space.
 */
#include "framework/core/math/OBB.h"

#include <cmath>

#include "platform/engine/math/Mathf.h"

namespace orn {

namespace {

// Added to every |R[i][j]|: when two edges are (nearly) parallel their cross product is (nearly) zero and
// rounding alone could separate overlapping boxes. The smallest positive float is too small to absorb
// that rounding, so a tolerance on the scale of float precision is used.
constexpr float kParallelEpsilon = 1e-6f;

// Normalizing drops scale, so in the box test the extents come from dimension alone.
eng::Vector3 Axis(const eng::Matrix4x4& m, int i) {
    return eng::Vector3(m.m[i][0], m.m[i][1], m.m[i][2]).normalized();
}

bool Finite(eng::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool OBB::Intersect(const OBB& a, const OBB& b) {
    eng::Vector3 au[3], bu[3];
    for (int i = 0; i < 3; ++i) {
        au[i] = Axis(a.matrix, i);
        bu[i] = Axis(b.matrix, i);
    }
    const float ae[3] = {a.dimension.x, a.dimension.y, a.dimension.z};
    const float be[3] = {b.dimension.x, b.dimension.y, b.dimension.z};

    float R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // R[i][j] is the component of b's axis j along a's axis i, so R expresses b's axes in
            // a's frame.
            R[i][j] = eng::Vector3::Dot(au[i], bu[j]);
            AbsR[i][j] = std::fabs(R[i][j]) + kParallelEpsilon;
        }
    }
    const eng::Vector3 d = b.center - a.center;
    const float t[3] = {eng::Vector3::Dot(d, au[0]), eng::Vector3::Dot(d, au[1]),
                        eng::Vector3::Dot(d, au[2])};

    float ra, rb;
    // a's axes.
    for (int i = 0; i < 3; ++i) {
        ra = ae[i];
        rb = be[0] * AbsR[i][0] + be[1] * AbsR[i][1] + be[2] * AbsR[i][2];
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    // b's axes.
    for (int j = 0; j < 3; ++j) {
        ra = ae[0] * AbsR[0][j] + ae[1] * AbsR[1][j] + ae[2] * AbsR[2][j];
        rb = be[j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
    }
    // The nine cross products a_i x b_j.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // a's extent along axis i is absent because a_i x b_j is perpendicular to a_i; the
            // same holds for b's axis j.
            ra = ae[i1] * AbsR[i2][j] + ae[i2] * AbsR[i1][j];
            rb = be[j1] * AbsR[i][j2] + be[j2] * AbsR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

bool OBB::Intersect(const eng::Ray& ray, const OBB& box, float& dis) {
    dis = 0.0f;
    eng::Matrix4x4 placed = box.matrix;
    // The centre replaces whatever translation the matrix holds.
    placed.m[3][0] = box.center.x;
    placed.m[3][1] = box.center.y;
    placed.m[3][2] = box.center.z;
    placed.m[3][3] = 1.0f;
    // A zero or non-finite determinant leaves no usable inverse, so such a box counts as missed.
    const float detDir = box.matrix.determinant();
    const float detPlaced = placed.determinant();
    if (!std::isfinite(detDir) || !std::isfinite(detPlaced) || detDir == 0.0f || detPlaced == 0.0f)
        return false;

    const eng::Vector3 dir = box.matrix.inverse().MultiplyVector(ray.direction);
    const eng::Vector3 origin = placed.inverse().MultiplyPoint3x4(ray.origin);
    if (!Finite(dir) || !Finite(origin) || dir.sqrMagnitude() == 0.0f) return false;

    // Bounds takes full sizes, while dimension holds halves.
    const eng::Bounds local(eng::Vector3::zero(), box.dimension * 2.0f);
    float d = 0.0f;
    if (!local.IntersectRay(eng::Ray(origin, dir), d) || !std::isfinite(d)) return false;
    dis = d;
    return true;
}

OBB OBB::Interpolate(const OBB& a, const OBB& b, float t) {
    t = eng::Mathf::Clamp01(t);
    const float s = 1.0f - t;
    OBB r;
    r.center = a.center * s + b.center * t;
    r.dimension = a.dimension * s + b.dimension * t;
    // Elements blend singly, so the result need not be a rotation: halfway between 0 and 90
    // degrees about one axis, two of the axes have length about 0.707, which Axis normalizes in
    // the box test.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            r.matrix.m[c][k] = a.matrix.m[c][k] * s + b.matrix.m[c][k] * t;
    return r;
}

} // namespace orn
