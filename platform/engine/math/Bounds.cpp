/*
 * Geometry queries on axis-aligned boxes and planes. Boxes are stored as centre and half-size, so
 * the methods first derive the min and max corners and then compare each axis on its own. The ray
 * tests return distances in units of the ray's direction, which the Ray constructor normalizes.
 */
#include "platform/engine/math/Bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

void Bounds::SetMinMax(Vector3 mn, Vector3 mx)
{
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
}

void Bounds::Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }

void Bounds::Encapsulate(const Bounds& b)
{
    // Two opposite corners are enough, since each axis grows independently.
    Encapsulate(b.center - b.extents);
    Encapsulate(b.center + b.extents);
}

bool Bounds::Contains(Vector3 p) const
{
    const Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

bool Bounds::Intersects(const Bounds& o) const
{
    const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    // Boxes overlap only if their intervals overlap on all three axes; touching faces count.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

// Narrows the interval [tmin, tmax] in which the ray is between both faces of each axis; an empty
// interval is a miss.
bool Bounds::IntersectRay(const Ray& r, float& distance) const
{
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    const Vector3 mn = min(), mx = max();
    for (int i = 0; i < 3; ++i) {
        const float o = r.origin[i], d = r.direction[i];
        // A ray parallel to these faces would divide by almost zero, so it only has to start
        // between them.
        if (std::fabs(d) < 1e-12f) {
            if (o < mn[i] || o > mx[i])
                return false;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        // A negative direction meets the max face first. For faces 1 and 3, origin 4 and direction
        // -1, t is 3 and 1, swapped to 1 and 3.
        if (t1 > t2)
            std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    if (tmax < 0)
        return false; // entirely behind
    distance = tmin;
    return true;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const { return Vector3::Max(min(), Vector3::Min(max(), p)); }

float Bounds::SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
{
    normal = Vector3::Cross(b - a, c - a).normalized();
    distance = -Vector3::Dot(normal, a);
}

bool Plane::Raycast(const Ray& r, float& enter) const
{
    const float vdot = Vector3::Dot(r.direction, normal);
    const float ndot = -Vector3::Dot(r.origin, normal) - distance;
    if (std::fabs(vdot) < 1e-12f) {
        enter = 0;
        return false;
    }
    // From height 5 straight down onto the plane y = 0, vdot is -1 and ndot is -5, so enter is 5.
    enter = ndot / vdot;
    return enter > 0;
}

} // namespace eng
