#include "platform/engine/anim/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using eng::AnimationCurve;
using eng::Keyframe;

TEST(AnimationCurveTest, EvaluateIsHermiteAndClamps) {
    // Flat tangents: the smoothstep shape 3s^2 - 2s^3 between the keys.
    const AnimationCurve ease({Keyframe(1, 10), Keyframe(3, 20)});
    struct Case {
        float t, v;
    };
    const Case cases[] = {
        {-5, 10}, {1, 10}, {1.5f, 10 + 10 * (3 * 0.0625f - 2 * 0.015625f)}, {2, 15}, {3, 20}, {100, 20},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease.Evaluate(c.t), c.v, 1e-5f) << c.t;

    // Tangents equal to the slope give a straight line.
    const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
    for (float t : {0.0f, 0.25f, 1.0f, 1.9f})
        EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5f) << t;

    // Three keys: each segment uses its own pair.
    const AnimationCurve three({Keyframe(2, 5, 0, 0), Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)});
    EXPECT_EQ(three[0].time, 0.0f); // sorted on construction
    EXPECT_NEAR(three.Evaluate(0.5f), 0.5f, 1e-5f);
    // h00 v0 + h10 m0 + h01 v1 + h11 m1 at s = 0.5: 0.5 * 1 + 0.125 * 1 + 0.5 * 5 - 0.125 * 0.
    EXPECT_NEAR(three.Evaluate(1.5f), 3.125f, 1e-5f);
    EXPECT_NEAR(three.Evaluate(2), 5, 1e-6f);
}

TEST(AnimationCurveTest, EdgeShapes) {
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
    const AnimationCurve single({Keyframe(2, 7)});
    EXPECT_EQ(single.Evaluate(0), 7.0f);
    EXPECT_EQ(single.Evaluate(9), 7.0f);
    // An infinite tangent makes a step.
    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step({Keyframe(0, 1, 0, inf), Keyframe(1, 2, inf, 0)});
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.Evaluate(1), 2.0f);
    EXPECT_EQ(step.Evaluate(std::nanf("")), 1.0f);
}

TEST(AnimationCurveTest, KeysStaySorted) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey(2, 0), 0);
    EXPECT_EQ(c.AddKey(1, 0), 0);
    EXPECT_EQ(c.AddKey(3, 0), 2);
    EXPECT_EQ(c.AddKey(2, 9), -1); // a key at that time exists
    EXPECT_EQ(c.length(), 3);
    c.RemoveKey(1);
    c.RemoveKey(10);
    EXPECT_EQ(c.length(), 2);
    EXPECT_EQ(c[1].time, 3.0f);
}

} // namespace
