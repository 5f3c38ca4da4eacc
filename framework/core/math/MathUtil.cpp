/*
 * Answers overlap and distance questions about spheres, boxes, a rectangle and a triangle, builds
 * anchored boxes and evaluates Bezier curves. The sphere tests compare squared distances, which
 * spares a square root, and the box one rests on SquaredDistPointBounds. The rectangle test looks
 * for a separating axis instead.
 */
#include "framework/core/math/MathUtil.h"

#include <algorithm>
#include <cmath>

#include "framework/core/log/Logger.h"
#include "platform/engine/math/Mathf.h"

namespace orn {

bool MathUtil::FloatEqual(float a, float b) {
    return eng::Mathf::Approximately(a, b);
}

bool MathUtil::IsBoundsInvalide(const eng::Bounds& b) {
    const eng::Vector3 s = b.size();
    return FloatEqual(s.x, 0.0f) && FloatEqual(s.y, 0.0f) && FloatEqual(s.z, 0.0f);
}

eng::Bounds MathUtil::DimensionToBound(eng::Vector3 dim, BoundOriginType origin) {
    eng::Vector3 center;
    switch (origin) {
    case BoundOriginType::BOT_CENTER:
        break;
    case BoundOriginType::BOT_BOTTOM_CENTER:
        // Raising the centre by half the height puts the base at y = 0: a height of 4 spans y from
        // 0 to 4.
        center = eng::Vector3(0.0f, dim.y * 0.5f, 0.0f);
        break;
    case BoundOriginType::BOT_LEFT_BOTTOM:
        center = dim / 2.0f;
        break;
    default:
        Logger::LogError("invalid bound origin type");
        break;
    }
    return eng::Bounds(center, dim);
}

bool MathUtil::SphereIntersectsSphere(const Sphere& s1, const Sphere& s2) {
    const float r = s1.radius + s2.radius;
    return (s1.center - s2.center).sqrMagnitude() <= r * r;
}

// Sums the squared overshoot per axis, so a point inside gives 0. For a box from 0 to 2 on each
// axis, (3, 1, -1) gives 1 + 0 + 1 = 2.
float MathUtil::SquaredDistPointBounds(eng::Vector3 p, const eng::Bounds& b) {
    const eng::Vector3 mn = b.min(), mx = b.max();
    float sq = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float v = p[i];
        if (v < mn[i])
            sq += (mn[i] - v) * (mn[i] - v);
        else if (v > mx[i])
            sq += (v - mx[i]) * (v - mx[i]);
    }
    return sq;
}

bool MathUtil::BoundIntersectSphere(const eng::Bounds& b, const Sphere& s) {
    return SquaredDistPointBounds(s.center, b) <= s.radius * s.radius;
}

bool MathUtil::RectInteractTriangle(const eng::Rect& r, const Triangle& t) {
    const eng::Vector2 c((r.xMin() + r.xMax()) * 0.5f, (r.yMin() + r.yMax()) * 0.5f);
    const eng::Vector2 h((r.xMax() - r.xMin()) * 0.5f, (r.yMax() - r.yMin()) * 0.5f);
    // With the rectangle's centre as origin, its projection on an axis n is simply -radius to
    // radius.
    const eng::Vector2 q[3] = {t.a - c, t.b - c, t.c - c};
    const eng::Vector2 e[3] = {q[1] - q[0], q[2] - q[1], q[0] - q[2]};

    auto separates = [&](eng::Vector2 n) {
        const float p0 = eng::Vector2::Dot(q[0], n);
        const float p1 = eng::Vector2::Dot(q[1], n);
        const float p2 = eng::Vector2::Dot(q[2], n);
        const float radius = h.x * std::fabs(n.x) + h.y * std::fabs(n.y);
        // True when the triangle's projections all lie beyond one end of that range: 3, 4 and 5
        // against radius 2 give max(-5, 3) = 3 > 2, a gap.
        return std::max(-std::max({p0, p1, p2}), std::min({p0, p1, p2})) > radius;
    };
    for (const eng::Vector2& edge : e) {
        // A zero-length edge (degenerate triangle) has no normal; the other axes decide.
        const float len = edge.magnitude();
        if (len == 0.0f) continue;
        if (separates(eng::Vector2(-edge.y / len, edge.x / len))) return false;
    }
    return !separates(eng::Vector2(1.0f, 0.0f)) && !separates(eng::Vector2(0.0f, 1.0f));
}

eng::Vector3 MathUtil::GetBezierPoint(std::span<const eng::Vector3> points, float t) {
    if (points.empty()) return eng::Vector3::zero();
    const int n = static_cast<int>(points.size()) - 1;
    const double u = t, v = 1.0 - static_cast<double>(t);
    double x = 0, y = 0, z = 0;
    double binom = 1.0; // binom(n, i), built up multiplicatively
    for (int i = 0; i <= n; ++i) {
        // For n = 3 this yields 1, 3, 3, 1.
        if (i > 0) binom = binom * static_cast<double>(n - i + 1) / static_cast<double>(i);
        // pow(0, 0) is 1, so t = 0 gives the first point and t = 1 the last.
        const double w = binom * std::pow(u, i) * std::pow(v, n - i);
        x += points[static_cast<std::size_t>(i)].x * w;
        y += points[static_cast<std::size_t>(i)].y * w;
        z += points[static_cast<std::size_t>(i)].z * w;
    }
    return eng::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

} // namespace orn
