/*
 * Pins the numeric conventions of the engine's math types: tolerances, rounding, edge rules,
 * rotation order and seeded random numbers. Many checks run through tables of inputs and expected
 * results, so a new case is often one more row. ExpectNear compares vectors axis by axis, while
 * checks through == lean on the types' own equality, which for vectors has a test near the end.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/math/Rect.h"

namespace {

using eng::Mathf;
using eng::Quaternion;
using eng::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, MathfRules)
{
    struct Approx {
        float a, b;
        bool same;
    };
    // The tolerance grows with the operands: at 1e6 a difference of 0.5 passes and 2 fails, while
    // at 1 a difference of 0.00001 already fails. Near zero a floor of a few Epsilon takes over,
    // so 7 * Epsilon equals zero but 1e-40 does not.
    const Approx approx[] = {
        {1.0f, 1.0f + 1e-7f, true}, {1.0f, 1.00001f, false}, {0.0f, Mathf::Epsilon, true}, {0.0f, 7 * Mathf::Epsilon, true}, {0.0f, 1e-40f, false},
        {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2.0f, false}, {-1.0f, 1.0f, false}, {0.0f, 1e-30f, false},
    };
    for (const Approx& c : approx)
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.same) << c.a << " vs " << c.b;

    struct Clamp {
        float v, mn, mx, out;
    };
    // Swapped limits show that the lower one is tested first: for 5 with limits 10 and 0, 5 < 10
    // gives 10, whereas testing the upper limit first would give 0.
    const Clamp clamps[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {5, 10, 0, 10}, {-5, 10, 0, 10},
                            {20, 10, 0, 0}, {7, 10, 0, 10}};
    for (const Clamp& c : clamps)
        EXPECT_EQ(Mathf::Clamp(c.v, c.mn, c.mx), c.out) << c.v << " in [" << c.mn << ", " << c.mx << "]";

    struct Round {
        float v, out;
    };
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. An expected 0 also accepts a
    // negative zero from -0.5, as the two compare equal.
    const Round rounds[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}};
    for (const Round& c : rounds) {
        EXPECT_EQ(Mathf::Round(c.v), c.out) << c.v;
        EXPECT_EQ(Mathf::RoundToInt(c.v), static_cast<int>(c.out)) << c.v;
    }
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    // The short way across the wrap: 10 - 350 is -340, which a full turn brings to 20.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 360), 359);
    EXPECT_EQ(Mathf::NextPowerOfTwo(33), 64);
}

TEST(MathTest, ColorToColor32ClampsAndRoundsHalvesToEven)
{
    struct Case {
        float in;
        int out;
    };
    // 0.5 * 255 = 127.5 -> 128 (even); 1.5 / 255 * 255 = 1.5 -> 2; 2.5 -> 2.
    const Case cases[] = {{0.0f, 0}, {1.0f, 255}, {-0.3f, 0}, {1.7f, 255}, {0.5f, 128}, {1.5f / 255, 2},
                          {2.5f / 255, 2}, {0.2f, 51}};
    for (const Case& c : cases) {
        // Clamping has to come before the conversion to bytes: 1.7 * 255 is 433.5, which no 8-bit
        // channel holds.
        const eng::Color32 b = eng::Color(c.in, c.in, c.in, c.in);
        EXPECT_EQ(b.r, c.out) << c.in;
        EXPECT_EQ(b.a, c.out) << c.in;
    }
    const eng::Color back = eng::Color32{255, 0, 51, 128};
    EXPECT_FLOAT_EQ(back.r, 1.0f);
    EXPECT_FLOAT_EQ(back.b, 0.2f);
    EXPECT_FLOAT_EQ(back.a, 128.0f / 255);
}

TEST(MathTest, RectContainsIsHalfOpen)
{
    const eng::Rect r(10, 20, 30, 40);
    struct Case {
        float x, y;
        bool in;
    };
    const Case cases[] = {{10, 20, true}, {39.999f, 59.999f, true}, {40, 30, false}, {20, 60, false},
                          {9.999f, 30, false}, {25, 19.999f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(r.Contains({c.x, c.y}), c.in) << c.x << "," << c.y;
    // 40 - 30 = 10 and 60 - 40 = 20, so the corners match r, and the low edges stay inside while
    // the high ones stay outside.
    const eng::Rect flipped(40, 60, -30, -40); // same area, negative size
    EXPECT_TRUE(flipped.Contains({10, 20}));
    EXPECT_FALSE(flipped.Contains({40, 60}));
}

TEST(MathTest, BoundsIntersectRay)
{
    // The second argument is the full size, so the box runs from -1 to 1 on each axis; read as
    // half extents, it would put the first hit at 3 instead of 4.
    const eng::Bounds b({0, 0, 0}, {2, 2, 2});
    struct Case {
        Vector3 origin, dir;
        bool hit;
        float distance;
    };
    // The distance goes to the entry face even when that lies behind the origin: from x = 0.5 back
    // to x = -1 is -1.5. In the last row the direction has length sqrt(2), yet the distance is in
    // world units: 4 along both axes is sqrt(32).
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true, 4},
        {{0, 0, 0}, {0, 0, 1}, true, -1},       // inside: negative
        {{0.5f, 0, 0}, {1, 0, 0}, true, -1.5f}, // inside, off centre
        {{0, 0, 5}, {0, 0, 1}, false, 0},       // behind
        {{0, 3, -5}, {0, 0, 1}, false, 0},      // misses
        {{-5, -5, 0}, {1, 1, 0}, true, std::sqrt(32.0f)},
    };
    for (const Case& c : cases) {
        float d = 0;
        EXPECT_EQ(b.IntersectRay(eng::Ray(c.origin, c.dir), d), c.hit);
        if (c.hit)
            EXPECT_NEAR(d, c.distance, 1e-5f);
    }
}

TEST(MathTest, Matrix4x4TrsInverseMultiplyPoint)
{
    const Vector3 pos(1, 2, 3);
    const Quaternion rot = Quaternion::Euler(30, 45, 60);
    // An uneven scale makes the order matter: scaling after the rotation would give other points.
    const Vector3 scale(2, 3, 0.5f);
    const eng::Matrix4x4 m = eng::Matrix4x4::TRS(pos, rot, scale);
    struct Case {
        Vector3 local;
    };
    for (const Case c : {Case{{0, 0, 0}}, Case{{1, 0, 0}}, Case{{-2, 5, 7}}}) {
        const Vector3 expect = pos + rot * Vector3::Scale(scale, c.local);
        ExpectNear(m.MultiplyPoint(c.local), expect, 1e-5f);
        ExpectNear(m.MultiplyPoint3x4(c.local), expect, 1e-5f);
        ExpectNear(m.inverse().MultiplyPoint(expect), c.local, 1e-4f);
    }
    const eng::Matrix4x4 id = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(id(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    EXPECT_EQ(m.GetPosition(), pos);
    ExpectNear(m.lossyScale(), scale);
    EXPECT_TRUE(m.rotation() == rot);
    // Projective divide: a perspective matrix maps the near plane centre to z = -1.
    const eng::Matrix4x4 p = eng::Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.3f}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -1000}).z, 1.0f, 1e-4f);
}

TEST(MathTest, QuaternionEulerLookRotationSlerp)
{
    struct EulerCase {
        Vector3 euler;
        Vector3 forward; // where +z goes
        Vector3 readBack;
    };
    const float s = std::sqrt(0.5f);
    const EulerCase euler[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 90, 0}},
        {{30, 0, 0}, {0, -0.5f, std::cos(30 * Mathf::Deg2Rad)}, {30, 0, 0}}, // positive pitch looks down
        {{-45, 0, 0}, {0, s, s}, {315, 0, 0}},
        {{0, -90, 0}, {-1, 0, 0}, {0, 270, 0}},
        {{10, 20, 30}, Quaternion::AngleAxis(20, Vector3::up()) * (Quaternion::AngleAxis(10, Vector3::right()) * Vector3::forward()), {10, 20, 30}},
        {{0, 0, 400}, {0, 0, 1}, {0, 0, 40}},
        {{0, 720, 0}, {0, 0, 1}, {0, 0, 0}},
    };
    for (const EulerCase& c : euler) {
        const Quaternion q = Quaternion::Euler(c.euler);
        ExpectNear(q * Vector3::forward(), c.forward);
        const Vector3 e = q.eulerAngles();
        // The upper bound is strict because a tiny negative angle plus 360 can round to exactly
        // 360 in a float.
        for (float v : {e.x, e.y, e.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        ExpectNear(e, c.readBack, 1e-3f);
        // For -45 the angle reads back as 315. The half angles, -22.5 and 157.5 degrees, give
        // quaternions of opposite sign in the plain half-angle formula, yet they must count as one
        // rotation here.
        EXPECT_TRUE(Quaternion::Euler(e) == q);
    }
    // Order R = Ry Rx Rz.
    const Quaternion composed = Quaternion::AngleAxis(20, Vector3::up()) * Quaternion::AngleAxis(10, Vector3::right()) *
                                Quaternion::AngleAxis(30, Vector3::forward());
    EXPECT_TRUE(composed == Quaternion::Euler(10, 20, 30));

    struct Look {
        Vector3 forward, up;
    };
    for (const Look c : {Look{{0, 0, 1}, {0, 1, 0}}, Look{{1, 0, 0}, {0, 1, 0}}, Look{{1, -1, 2}, {0, 1, 0}},
                         Look{{0, 1, 0}, {0, 1, 0}}, Look{{0, 0, -1}, {0, 1, 0}}}) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        ExpectNear(q * Vector3::forward(), c.forward.normalized());
        // With forward along up, as in the {0, 1, 0} row, no direction for up is preferred, so
        // that row checks forward alone.
        if (std::fabs(Vector3::Dot(c.forward.normalized(), c.up)) < 0.99f)
            EXPECT_GT(Vector3::Dot(q * Vector3::up(), c.up), 0.0f); // up stays on the up side
    }
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()) == Quaternion::identity());

    const Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
    struct SlerpCase {
        float t, heading;
    };
    for (const SlerpCase c : {SlerpCase{0, 0}, SlerpCase{0.5f, 45}, SlerpCase{1, 90}, SlerpCase{2, 90},
                              SlerpCase{-1, 0}}) {
        EXPECT_NEAR(Quaternion::Slerp(a, b, c.t).eulerAngles().y, c.heading, 1e-3f) << c.t;
    }
    // Shortest path: from 350 to 10 degrees goes through 0.
    const Quaternion m = Quaternion::Slerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f);
    // The long way round would have its midpoint at 180 degrees.
    EXPECT_NEAR(Quaternion::Angle(m, Quaternion::identity()), 0.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
}

TEST(MathTest, VectorEqualityIsSquaredDifference)
{
    // The squared distance is about 1e-12 here and 1e-8 in the next line, so the threshold lies
    // between them.
    EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.0001f));
    EXPECT_TRUE(eng::Vector2(0, 0) == eng::Vector2(5e-6f, 5e-6f));
    EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {0, 1, 0}), 90.0f);
    ExpectNear(Vector3::Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
}

TEST(MathTest, RandomIsSeeded)
{
    eng::RandomGenerator a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
        const int r = a.Range(3, 7);
        // The result is dropped, but the call keeps b in step with a; if Range draws from the
        // stream, leaving it out would make the next NextU32 comparison fail.
        b.Range(3, 7);
        EXPECT_GE(r, 3);
        EXPECT_LT(r, 7);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);
}

} // namespace
