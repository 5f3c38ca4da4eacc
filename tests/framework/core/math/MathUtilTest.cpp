/*
 * Checks geometry helpers against answers worked out by hand: spheres, boxes, a rectangle against
 * a triangle, Bezier points, boxes built from a size, and near-zero comparisons. Shapes that
 * merely touch count as intersecting. Bezier results are compared with a direct factorial version
 * kept here while that stays finite, and with known properties of the curve beyond that point. The
 * tests share no state, and only the anchor test creates a host, because it looks for a logged
 * error.
 */
#include "framework/core/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/math/Mathf.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::Bounds;
using eng::Rect;
using eng::Vector2;
using eng::Vector3;
using orn::MathUtil;
using orn::Sphere;
using orn::Triangle;

TEST(MathUtilTest, SpheresAndBoxesThatJustTouchIntersect) {
    struct Case {
        const char* name;
        Sphere a, b;
        bool hit;
    };
    // Two spheres hit when the distance between centres is at most the sum of the radii: 2 against
    // 1 + 1 is a hit, 2.001 is not. Zero radii at one point give 0 against 0, also a hit.
    const Case spheres[] = {
        {"touching", {{0, 0, 0}, 1}, {{2, 0, 0}, 1}, true},
        {"overlapping", {{0, 0, 0}, 1}, {{1, 1, 0}, 1}, true},
        {"apart", {{0, 0, 0}, 1}, {{2.001f, 0, 0}, 1}, false},
        {"inside", {{0, 0, 0}, 5}, {{1, 0, 0}, 0.5f}, true},
        {"zero radii same point", {{3, 3, 3}, 0}, {{3, 3, 3}, 0}, true},
    };
    for (const Case& c : spheres)
        EXPECT_EQ(MathUtil::SphereIntersectsSphere(c.a, c.b), c.hit) << c.name;

    const Bounds box(Vector3(0, 0, 0), Vector3(2, 2, 2)); // min (-1,-1,-1), max (1,1,1)
    struct BoxCase {
        const char* name;
        Sphere s;
        float sqDist;
        bool hit;
    };
    // sqDist is measured from the centre to the nearest point of the box, and is 0 inside it. For
    // "below min" the nearest point to (0,-3,0) is (0,-1,0), so the gap is 2 and its square 4,
    // more than 1.5 squared (2.25). For "beside an edge" 1 + 1 = 2 just exceeds 1.4 squared
    // (1.96).
    const BoxCase boxes[] = {
        {"touching a face", {{2, 0, 0}, 1}, 1, true},
        {"touching a corner", {{2, 2, 2}, std::sqrt(3.0f)}, 3, true},
        {"centre inside", {{0.5f, 0, 0}, 0.1f}, 0, true},
        {"below min", {{0, -3, 0}, 1.5f}, 4, false},
        {"beside an edge", {{2, 2, 0}, 1.4f}, 2, false},
    };
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MathUtil::SquaredDistPointBounds(c.s.center, box), c.sqDist, 1e-5f);
        EXPECT_EQ(MathUtil::BoundIntersectSphere(box, c.s), c.hit);
    }
}

TEST(MathUtilTest, RectAgainstTriangle) {
    const Rect r(0, 0, 2, 2);
    struct Case {
        const char* name;
        Triangle t;
        bool overlap;
    };
    // In the diagonal case both shapes overlap on x and on y (0 to 2 against 1.5 to 3). The
    // hypotenuse lies on x + y = 4.5 while the rectangle's farthest corner (2,2) reaches only 4,
    // so a test of the box axes alone would report a false hit.
    const Case cases[] = {
        {"triangle inside rect", {{0.5f, 0.5f}, {1.5f, 0.5f}, {1, 1.5f}}, true},
        {"rect inside triangle", {{-10, -10}, {10, -10}, {0, 10}}, true},
        {"touching the right edge", {{2, 0.5f}, {3, 0.5f}, {3, 1.5f}}, true},
        {"touching a corner with a vertex", {{2, 2}, {3, 2}, {3, 3}}, true},
        {"gap along x", {{2.1f, 0}, {3, 0}, {3, 2}}, false},
        {"gap along y", {{0, 2.5f}, {2, 2.5f}, {1, 4}}, false},
        // Separated only by the hypotenuse's normal, not by the box axes.
        {"gap across a diagonal edge", {{1.5f, 3}, {3, 3}, {3, 1.5f}}, false},
        {"crossing through", {{-1, 1}, {3, 0.9f}, {3, 1.1f}}, true},
        {"degenerate: a point inside", {{1, 1}, {1, 1}, {1, 1}}, true},
        {"degenerate: a point outside", {{5, 5}, {5, 5}, {5, 5}}, false},
        {"degenerate: a segment through", {{-1, 1}, {3, 1}, {3, 1}}, true},
        {"degenerate: a segment beside", {{-1, 3}, {3, 3}, {1, 3}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtil::RectInteractTriangle(r, c.t), c.overlap) << c.name;
        // The answer does not depend on the order of the corners.
        const Triangle turned(c.t.c, c.t.a, c.t.b);
        EXPECT_EQ(MathUtil::RectInteractTriangle(r, turned), c.overlap) << c.name << " (turned)";
    }
    // A rectangle given with a negative width covers the same area.
    EXPECT_TRUE(MathUtil::RectInteractTriangle(Rect(2, 0, -2, 2), cases[0].t));
}

// The factorial form in single-precision floats, for comparison where it is still finite.
Vector3 FactorialBezier(const std::vector<Vector3>& pts, float t) {
    // 0! and 1! skip the loop and give 1. A float holds factorials up to 34!, so this form is
    // usable up to 35 points.
    auto fact = [](int n) {
        float f = 1;
        for (int i = 2; i <= n; ++i)
            f *= static_cast<float>(i);
        return f;
    };
    const int n = static_cast<int>(pts.size()) - 1;
    Vector3 sum;
    for (int i = 0; i <= n; ++i) {
        const float binom = fact(n) / (fact(i) * fact(n - i));
        // pow(0, 0) is 1, so at t = 0 the first point has weight 1 and the others 0, and at t = 1
        // the last point does; the curve's ends need no special case.
        const float w =
            binom * std::pow(t, static_cast<float>(i)) * std::pow(1 - t, static_cast<float>(n - i));
        sum += pts[static_cast<std::size_t>(i)] * w;
    }
    return sum;
}

TEST(MathUtilTest, BezierPoints) {
    const std::vector<Vector3> two = {{0, 0, 0}, {2, 4, -6}};
    EXPECT_EQ(MathUtil::GetBezierPoint(two, 0.5f), Vector3(1, 2, -3));
    const std::vector<Vector3> one = {{7, 8, 9}};
    // With a single point its weight is 1 whatever t is, even outside 0 to 1.
    for (float t : {0.0f, 0.3f, 1.0f, 5.0f})
        EXPECT_EQ(MathUtil::GetBezierPoint(one, t), Vector3(7, 8, 9)) << t;
    EXPECT_EQ(MathUtil::GetBezierPoint(std::vector<Vector3>{}, 0.5f), Vector3::zero());

    // Ends are the first and last control points; t is not clamped.
    const std::vector<Vector3> three = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    EXPECT_EQ(MathUtil::GetBezierPoint(three, 0), three.front());
    EXPECT_EQ(MathUtil::GetBezierPoint(three, 1), three.back());
    // At t = 2 the weights are 1, -4 and 4, still summing to 1: x = -4 * 1 + 4 * 2 = 4 and y = -4
    // * 2 = -8. A clamped t would give the last point instead.
    EXPECT_EQ(MathUtil::GetBezierPoint(three, 2), Vector3(4, -8, 0));

    // Up to 20 points the result matches the factorial form.
    for (int count = 2; count <= 20; ++count) {
        std::vector<Vector3> pts;
        for (int i = 0; i < count; ++i)
            pts.emplace_back(static_cast<float>(i), std::sin(static_cast<float>(i)),
                             static_cast<float>(i % 3));
        for (float t : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f}) {
            const Vector3 a = MathUtil::GetBezierPoint(pts, t);
            const Vector3 b = FactorialBezier(pts, t);
            SCOPED_TRACE(testing::Message() << count << " points, t=" << t);
            // The tolerance is relative for values above 1 and absolute below, so a coordinate of
            // 18 may differ by 1.8e-5 while one near zero is not held to an impossibly small
            // error.
            EXPECT_NEAR(a.x, b.x, 1e-6f * std::fmax(1.0f, std::fabs(b.x)));
            EXPECT_NEAR(a.y, b.y, 1e-6f * std::fmax(1.0f, std::fabs(b.y)));
            EXPECT_NEAR(a.z, b.z, 1e-6f * std::fmax(1.0f, std::fabs(b.z)));
        }
    }

    // 40 points overflow the factorial form; the result stays finite and inside the control hull.
    std::vector<Vector3> forty;
    for (int i = 0; i < 40; ++i)
        forty.emplace_back(static_cast<float>(i), 1, 0);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        const Vector3 p = MathUtil::GetBezierPoint(forty, t);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_NEAR(p.x, 39 * t, 1e-3f); // evenly spaced points give a linear curve
        // The weights sum to 1, so a coordinate equal in all control points must come out
        // unchanged.
        EXPECT_NEAR(p.y, 1, 1e-5f);
    }
}

TEST(MathUtilTest, DimensionToBoundAnchors) {
    // Created before the calls so that the error logged for the bad origin can be found at the
    // end.
    eng::TestHost host;
    struct Case {
        MathUtil::BoundOriginType origin;
        Vector3 center;
    };
    // For the size (2,4,6) the half size is (1,2,3). The bottom-centre anchor raises the centre by
    // 2 so the base sits at y = 0, and the left-bottom anchor shifts it by every half size so the
    // minimum corner is at the origin. The value 7 gives the centred box and logs an error.
    const Case cases[] = {
        {MathUtil::BoundOriginType::BOT_CENTER, {0, 0, 0}},
        {MathUtil::BoundOriginType::BOT_BOTTOM_CENTER, {0, 2, 0}},
        {MathUtil::BoundOriginType::BOT_LEFT_BOTTOM, {1, 2, 3}},
        {static_cast<MathUtil::BoundOriginType>(7), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Bounds b = MathUtil::DimensionToBound(Vector3(2, 4, 6), c.origin);
        EXPECT_EQ(b.center, c.center) << static_cast<int>(c.origin);
        EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    }
    EXPECT_TRUE(host.HasLine(eng::LogKind::Error, "invalid bound origin type"));
}

TEST(MathUtilTest, DegenerateBoxes) {
    struct Case {
        Vector3 size;
        bool invalid;
    };
    // A box is invalid only when every side is practically zero: one side of 0.001, or even 1e-30,
    // is enough to keep it. 4e-45f is a denormal a few steps above zero and still counts as zero.
    const Case cases[] = {
        {{0, 0, 0}, true},       {{4e-45f, 0, 0}, true}, {{1e-30f, 0, 0}, false},
        {{1, 1, 1}, false},      {{4, 0, 4}, false}, // a flat ground quad stays visible
        {{0, 0, 0.001f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtil::IsBoundsInvalide(Bounds(Vector3(5, 5, 5), c.size)), c.invalid)
            << c.size.x << "," << c.size.y << "," << c.size.z;
    }
    // 1 + 1e-7f rounds to the next float above 1, so neighbouring values count as equal, while a
    // difference of 1e-4 does not.
    EXPECT_TRUE(MathUtil::FloatEqual(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(MathUtil::FloatEqual(1.0f, 1.0001f));
    EXPECT_TRUE(MathUtil::FloatEqual(0.0f, eng::Mathf::Epsilon));
}

} // namespace
