/*
 * Checks two tweens that carry an object along a curve: a Bezier shaped by a list of control
 * points, and an arc that rises and lands. Most checks give a factor from 0 to 1 straight to
 * Sample or PositionAt and compare the position with values worked out by hand. The others let the
 * tween run on frames, where 60 steps make one second, and also check that it disables itself at
 * the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/ui/tween/TweenBezierPosition.h"
#include "framework/ui/tween/TweenParabolicPosition.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using V3 = eng::Vector3;

class PathTweenerTest : public CoreFixture {
protected:
    // The tween is switched off after creation, so frames do not move it and a test controls it
    // through Sample. PlayForward turns it back on.
    template <class T> T* Make(V3 at = {}) {
        eng::SceneObject* so = eng::SceneObject::Create("mover");
        so->transform()->SetPosition(at);
        T* t = so->AddComponent<T>();
        t->SetEnabled(false);
        return t;
    }
};

// Compares without tolerance, for end points that must be hit exactly rather than approached.
void ExpectExact(V3 got, V3 want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

void ExpectNear(V3 got, V3 want, float tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST_F(PathTweenerTest, BezierPoints) {
    auto* bz = Make<TweenBezierPosition>();
    const V3 from{1, 2, 3}, to{9, -6, 7}, q{4, 10, -2};
    bz->from = from;
    bz->to = to;
    struct Case {
        std::vector<V3> controls;
        float t;
        V3 want;
    };
    // With no control points the path is a straight line, so the middle of 1 and 9 is 5. One
    // control point gives a quadratic with weights (1-t)², 2t(1-t) and t²: 0.25, 0.5, 0.25 at one
    // half, and 0.5625, 0.375, 0.0625 at one quarter.
    const Case cases[] = {
        {{}, 0.5f, {5, -2, 5}},
        {{q},
         0.5f,
         {0.25f * 1 + 0.5f * 4 + 0.25f * 9, 0.25f * 2 + 0.5f * 10 + 0.25f * -6, 0.25f * 3 - 1 + 0.25f * 7}},
        {{q},
         0.25f,
         {0.5625f * 1 + 0.375f * 4 + 0.0625f * 9, 0.5625f * 2 + 0.375f * 10 + 0.0625f * -6,
          0.5625f * 3 + 0.375f * -2 + 0.0625f * 7}},
    };
    for (const Case& c : cases) {
        bz->controlPoints = c.controls;
        bz->Sample(c.t, false);
        ExpectNear(bz->transform()->position(), c.want, 1e-5f, "t=" + std::to_string(c.t));
    }
    // The ends are exact, whatever the control list.
    for (std::size_t n : {0u, 1u, 5u, 40u}) {
        bz->controlPoints.assign(n, q);
        bz->Sample(0, false);
        ExpectExact(bz->transform()->position(), from, "start");
        bz->Sample(1, true);
        ExpectExact(bz->transform()->position(), to, "end");
    }
}

TEST_F(PathTweenerTest, BezierWeightsStayFiniteAndSumToOneForLongLists) {
    auto* bz = Make<TweenBezierPosition>();
    const V3 p{3, -7, 11};
    bz->from = bz->to = p;
    // A list of n control points gives a curve of degree n + 1, so 33 and 34 mean degrees 34 and
    // 35. 34! is about 2.95e38 and still fits a float, while 35! does not, so weights built from
    // plain float factorials would stop being finite there.
    for (std::size_t n : {12u, 33u, 34u, 40u}) {
        bz->controlPoints.assign(n, p);
        for (float t : {0.1f, 0.37f, 0.5f, 0.9f}) {
            V3 got = bz->PositionAt(t);
            ASSERT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z)) << n;
            // All points equal: the weights must add up to one.
            ExpectNear(got, p, 1e-4f, "n=" + std::to_string(n));
        }
    }
}

TEST_F(PathTweenerTest, BezierUpdateCallbacksRunBeforeTheMove) {
    auto* bz = Make<TweenBezierPosition>({1, 1, 1});
    bz->from = {0, 0, 0};
    bz->to = {10, 0, 0};
    std::vector<std::string> seen;
    bz->OnUpdateFn.Add([&] { seen.push_back("a@" + std::to_string(bz->transform()->position().x)); });
    bz->OnUpdateFn.Add([&] { seen.push_back("b"); });
    bz->Sample(0.5f, false);
    // The callback sees x = 1, where the object was made, although the sample moves it to 5. Code
    // hooked here reads the position from before the step.
    EXPECT_EQ(seen, (std::vector<std::string>{"a@1.000000", "b"}));
    seen.clear();
    // Replaces both callbacks added earlier, and it too sees the previous position, 5, rather than
    // the new 10.
    bz->SetOnUpdateFn([&] { seen.push_back("c@" + std::to_string(bz->transform()->position().x)); });
    bz->Sample(1, true);
    EXPECT_EQ(seen, (std::vector<std::string>{"c@5.000000"}));
    bz->ClearOnUpdateFn();
    seen.clear();
    bz->Sample(0, false);
    EXPECT_TRUE(seen.empty());
}

TEST_F(PathTweenerTest, BezierDrivenByTheBaseTweenerOnFrames) {
    auto* bz = Make<TweenBezierPosition>();
    bz->from = {0, 0, 0};
    bz->to = {0, 0, 0};
    // Both ends are the origin, so all movement comes from this point. Its weight half way is 0.5,
    // and 0.5 x 8 gives the height 4 expected after 30 frames.
    bz->controlPoints = {{0, 8, 0}};
    bz->duration = 1;
    int finished = 0;
    bz->SetOnFinished([&] { ++finished; });
    bz->ResetToBeginning();
    bz->PlayForward();
    th().Step(30);
    ExpectNear(bz->transform()->position(), {0, 4, 0}, 1e-4f, "half way");
    th().Step(30);
    ExpectExact(bz->transform()->position(), {0, 0, 0}, "end");
    EXPECT_FALSE(bz->enabled());
    EXPECT_EQ(finished, 1);
}

TEST_F(PathTweenerTest, ParabolicArc) {
    auto* so = eng::SceneObject::Create("ball");
    auto* pb = TweenParabolicPosition::Begin(so, 2.0f, {10, 0, 0});
    ASSERT_NE(pb, nullptr);
    ExpectExact(pb->from, {0, 0, 0}, "from is the current position");
    struct Case {
        float f;
        V3 want;
    };
    // Along x the motion is even, and the height follows 20f(1-f): a factor of 0.25 gives 3.75,
    // 0.5 gives the peak of 5, and both ends give 0.
    const Case cases[] = {{0, {0, 0, 0}}, {0.5f, {5, 5, 0}}, {0.25f, {2.5f, 3.75f, 0}}, {1, {10, 0, 0}}};
    for (const Case& c : cases) {
        pb->Sample(c.f, false);
        ExpectNear(so->transform()->position(), c.want, 1e-5f, "f=" + std::to_string(c.f));
    }
    // For this move along +x the direction is a quarter turn, about 1.571, so the value is in
    // radians.
    EXPECT_FLOAT_EQ(pb->dir(), std::atan2(10.0f, 0.0f));
    // Over frames: one second of two is the top of the arc.
    pb->ResetToBeginning();
    th().Step(60);
    ExpectNear(pb->position(), {5, 5, 0}, 1e-4f, "frames");
    th().Step(60);
    ExpectNear(pb->position(), {10, 0, 0}, 1e-4f, "landed");
    EXPECT_FALSE(pb->enabled());
}

TEST_F(PathTweenerTest, ParabolicBeginWithoutDurationAndInLocalSpace) {
    auto* parent = eng::SceneObject::Create("parent");
    parent->transform()->SetPosition({100, 0, 0});
    auto* child = eng::SceneObject::Create("child", parent->transform());
    struct Case {
        bool worldSpace;
        V3 world, local;
    };
    // The parent sits at x = 100. A local target of 1 therefore lands at world 101, and a world
    // target of 1 needs a local -99.
    const Case cases[] = {{false, {101, 2, 3}, {1, 2, 3}}, {true, {1, 2, 3}, {-99, 2, 3}}};
    for (const Case& c : cases) {
        child->transform()->SetLocalPosition({0, 0, 0});
        auto* pb = TweenParabolicPosition::Begin(child, 0.0f, {1, 2, 3}, c.worldSpace);
        // With zero duration, Begin places the object at the end point immediately and leaves the
        // tween disabled.
        EXPECT_FALSE(pb->enabled());
        ExpectNear(child->transform()->position(), c.world, 1e-4f, c.worldSpace ? "world" : "local");
        ExpectNear(child->transform()->localPosition(), c.local, 1e-4f, c.worldSpace ? "world" : "local");
        // No duration: the end point at any factor.
        pb->Sample(0.3f, false);
        ExpectNear(pb->value(), {1, 2, 3}, 1e-4f, "any factor");
        th().Step(); // disabled: nothing moves it
        ExpectNear(pb->value(), {1, 2, 3}, 1e-4f, "after a frame");
    }
    auto* pb = child->GetComponent<TweenParabolicPosition>();
    // The end is captured before the object moves and the start after, so the order of these three
    // calls decides which point goes where. The last case ran in world space, so these are world
    // positions.
    pb->SetEndToCurrentValue();
    pb->transform()->SetPosition({7, 7, 7});
    pb->SetStartToCurrentValue();
    ExpectNear(pb->from, {7, 7, 7}, 1e-4f, "start");
    ExpectNear(pb->to, {1, 2, 3}, 1e-4f, "end");
}

} // namespace
} // namespace orn::testing
