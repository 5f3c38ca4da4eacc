#pragma once
// Geometric tests for visibility, client-side collision and aiming guides. All static and pure, except
// the error line of DimensionToBound; any thread.
// - Touching shapes count as overlapping in every test.
// - IsBoundsInvalide: a box is degenerate only when all three sizes are approximately 0; a flat box
//   (a ground quad) stays valid.
// - GetBezierPoint: binomial weights are computed in double without factorials, so long control lists
//   stay finite; t is not clamped; no points gives (0, 0, 0).
#include <span>

#include "framework/core/math/Sphere.h"
#include "framework/core/math/Triangle.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace orn {

struct MathUtil {
    enum class BoundOriginType { BOT_CENTER = 0, BOT_BOTTOM_CENTER = 1, BOT_LEFT_BOTTOM = 2 };

    // The engine's approximate equality.
    static bool FloatEqual(float a, float b);
    static bool IsBoundsInvalide(const eng::Bounds& b);
    // A box of size dim anchored at the origin as `origin` says; an unknown anchor logs
    // "invalid bound origin type" and centres the box.
    static eng::Bounds DimensionToBound(eng::Vector3 dim, BoundOriginType origin);
    static bool SphereIntersectsSphere(const Sphere& s1, const Sphere& s2);
    static float SquaredDistPointBounds(eng::Vector3 p, const eng::Bounds& b);
    static bool BoundIntersectSphere(const eng::Bounds& b, const Sphere& s);
    static bool RectInteractTriangle(const eng::Rect& r, const Triangle& t);
    static eng::Vector3 GetBezierPoint(std::span<const eng::Vector3> points, float t);
};

} // namespace orn
