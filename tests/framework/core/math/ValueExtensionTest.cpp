/*
 * Checks the vector, float, rect and colour helpers on literal inputs with hand-worked results.
 * The tests share no state and can run in any order. Exact comparison is used where the arithmetic
 * is exact, and a tolerance where rounding enters. Several cases pin edge behaviour callers may
 * rely on: unnormalised directions, near-zero values and alpha outside 0 to 1.
 */
#include "framework/core/math/ValueExtension.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using eng::Vector2;
using eng::Vector3;
using namespace orn;

TEST(ValueExtensionTest, Vector2Operations) {
    // Angles are in degrees and turn counter-clockwise. Sine and cosine of a float angle are
    // inexact, hence the tolerance.
    const Vector2 r90 = Vector2Extension::Rotate({1, 0}, 90);
    EXPECT_NEAR(r90.x, 0, 1e-6f);
    EXPECT_NEAR(r90.y, 1, 1e-6f);
    const Vector2 r180 = Vector2Extension::Rotate({2, 1}, 180);
    EXPECT_NEAR(r180.x, -2, 1e-5f);
    EXPECT_NEAR(r180.y, -1, 1e-5f);
    // Right is a clockwise quarter turn, (x, y) to (y, -x), the opposite way to Rotate by 90.
    EXPECT_EQ(Vector2Extension::Right({0, 1}), Vector2(1, 0));
    EXPECT_EQ(Vector2Extension::Right({1, 0}), Vector2(0, -1));
    EXPECT_FLOAT_EQ(Vector2Extension::Cross({1, 0}, {0, 1}), 1);
    EXPECT_FLOAT_EQ(Vector2Extension::Cross({0, 1}, {1, 0}), -1);
    // The 2D y becomes the 3D z and height is 0; Vector3's ToVector2 drops y to match.
    EXPECT_EQ(Vector2Extension::ToVector3({1, 2}), Vector3(1, 0, 2));
    EXPECT_EQ(Vector2Extension::Swap({1, 2}), Vector2(2, 1));
    EXPECT_TRUE(Vector2Extension::IsZero({0, 1e-44f}));
    EXPECT_FALSE(Vector2Extension::IsZero({0, 1e-3f}));
    EXPECT_TRUE(Vector2Extension::Approximately({1, 1000}, {1 + 1e-7f, 1000.0001f}));
    EXPECT_FALSE(Vector2Extension::Approximately({1, 1}, {1, 1.001f}));
}

TEST(ValueExtensionTest, Vector3Operations) {
    struct Case {
        Vector3 v;
        bool anyPositive, allNegative;
    };
    // Both checks are strict: zero is neither positive nor negative, and even 1e-30 counts as
    // positive.
    const Case cases[] = {
        {{0, 0, 0}, false, false},  {{-1, -1, 0}, false, false},   {{-1, -1, -1}, false, true},
        {{-1, 2, -1}, true, false}, {{1e-30f, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vector3Extension::AnyPositiveComponent(c.v), c.anyPositive) << c.v.x << c.v.y << c.v.z;
        EXPECT_EQ(Vector3Extension::AllNegativeComponent(c.v), c.allNegative) << c.v.x << c.v.y << c.v.z;
    }
    EXPECT_EQ(Vector3Extension::ToVector2({1, 2, 3}), Vector2(1, 3));
    EXPECT_EQ(Vector3Extension::SwapYZ({1, 2, 3}), Vector3(1, 3, 2));
    EXPECT_EQ(Vector3Extension::InvertY({1, 2, 3}), Vector3(1, -2, 3));
    EXPECT_EQ(Vector3Extension::Abs({-1, 2, -3}), Vector3(1, 2, 3));

    Vector3 t, p;
    Vector3Extension::DecomposeOnDir({3, 4, 0}, {1, 0, 0}, t, p);
    EXPECT_EQ(t, Vector3(3, 0, 0));
    EXPECT_EQ(p, Vector3(0, 4, 0));
    // The direction is used as given: a length-2 direction scales t by 4.
    Vector3Extension::DecomposeOnDir({3, 4, 0}, {2, 0, 0}, t, p);
    EXPECT_EQ(t, Vector3(12, 0, 0));
    // p is v minus t, 3 - 12 = -9, so t + p still gives v when the direction isn't unit length.
    EXPECT_EQ(p, Vector3(-9, 4, 0));
    EXPECT_TRUE(Vector3Extension::Approximately({1, 2, 3}, {1, 2, 3.0000001f}));
    EXPECT_FALSE(Vector3Extension::Approximately({1, 2, 3}, {1, 2.01f, 3}));
}

TEST(ValueExtensionTest, FloatsRectsAndColours) {
    const float max = std::numeric_limits<float>::max();
    EXPECT_TRUE(FloatExtension::IsZero(0));
    EXPECT_FALSE(FloatExtension::IsZero(1e-6f));
    EXPECT_TRUE(FloatExtension::IsMaxValue(max));
    // Slightly below the largest float still counts as max.
    EXPECT_TRUE(FloatExtension::IsMaxValue(3.4028230e38f));
    EXPECT_FALSE(FloatExtension::IsMaxValue(3.0e38f));
    EXPECT_TRUE(FloatExtension::IsMinValue(-max));
    EXPECT_FALSE(FloatExtension::IsMinValue(max));

    // Each side moves out by 5, so the origin drops by 5 and the size grows by 10; a negative
    // amount shrinks it.
    EXPECT_EQ(RectExtension::Enlarge(eng::Rect(10, 20, 30, 40), 5), eng::Rect(5, 15, 40, 50));
    EXPECT_EQ(RectExtension::Enlarge(eng::Rect(10, 20, 30, 40), -5), eng::Rect(15, 25, 20, 30));

    struct Case {
        float a;
        int alpha;
    };
    // Alpha is scaled by 255, rounded, then wrapped to a byte rather than clamped: 0.002 gives
    // 0.51, so 1; 2 gives 510 - 256 = 254; -1/255 gives -1, so 255.
    const Case cases[] = {{1, 255}, {0.5f, 128}, {0, 0}, {0.002f, 1}, {2, 254}, {-1.0f / 255, 255}};
    for (const Case& c : cases) {
        const eng::Color32 col = Color32Extension::SetA(eng::Color32{10, 20, 30, 77}, c.a);
        EXPECT_EQ(col.a, c.alpha) << c.a;
        EXPECT_EQ(col.r, 10);
        EXPECT_EQ(col.g, 20);
        EXPECT_EQ(col.b, 30);
    }
}

} // namespace
