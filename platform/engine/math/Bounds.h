#pragma once
// Bounds (axis-aligned box by centre and extents), Ray (normalized direction) and Plane (normal, distance:
// points p with Dot(normal, p) + distance == 0).
#include "platform/engine/math/Vector.h"

namespace eng {

struct Ray {
    Vector3 origin;
    Vector3 direction; // normalized by the constructor
    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Bounds {
    Vector3 center;
    Vector3 extents;
    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 mn, Vector3 mx);
    void Encapsulate(Vector3 p);
    void Encapsulate(const Bounds& b);
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    bool Contains(Vector3 p) const; // closed box
    bool Intersects(const Bounds& o) const;
    // Distance along the ray to where it enters the box; negative (the entry lies behind) when the origin is inside;
    // false when it misses.
    bool IntersectRay(const Ray& r, float& distance) const;
    bool IntersectRay(const Ray& r) const
    {
        float d;
        return IntersectRay(r, d);
    }
    Vector3 ClosestPoint(Vector3 p) const;
    float SqrDistance(Vector3 p) const;
    bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
};

struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;
    Plane() = default;
    Plane(Vector3 n, float d) : normal(n.normalized()), distance(d) {}
    Plane(Vector3 n, Vector3 point) : normal(n.normalized()), distance(-Vector3::Dot(normal, point)) {}
    Plane(Vector3 a, Vector3 b, Vector3 c);
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
    Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
    // Distance along the ray to the plane; false when parallel or behind (enter < 0 then).
    bool Raycast(const Ray& r, float& enter) const;
};

} // namespace eng
