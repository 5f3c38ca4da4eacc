/*
 * Checks that local and world values of a transform agree through its parents, for points,
 * directions, rotations, scales and the movement calls. Tests build a hierarchy with
 * SceneObject::Create, set some values and compare positions, axes or angles, usually with a
 * tolerance because composed float math is not exact. The expected vectors rest on one convention:
 * a heading of 90 turns +z to +x, and another 90 gives -z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::Quaternion;
using eng::SceneObject;
using eng::Space;
using eng::Vector3;

// Compares each component by absolute error. Failures are non-fatal and point at this helper's own
// lines, so callers in loops add SCOPED_TRACE to show which case failed.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}

class TransformTest : public ::testing::Test {
protected:
    eng::TestHost th;
};

TEST_F(TransformTest, WorldLocalRoundTripsOverFourLevels)
{
    eng::Transform* parent = nullptr;
    eng::Transform* levels[4];
    const Vector3 euler[4] = {{10, 20, 30}, {-40, 5, 0}, {0, 0, 90}, {33, 200, -15}};
    const Vector3 scales[4] = {{1, 2, 1.5f}, {0.5f, 1, 2}, {1, 1, 1}, {2, 1, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        auto* so = SceneObject::Create("l" + std::to_string(i), parent);
        so->transform()->SetLocalPosition({static_cast<float>(i), 1.0f, -2.0f * static_cast<float>(i)});
        so->transform()->SetLocalRotation(Quaternion::Euler(euler[i]));
        so->transform()->SetLocalScale(scales[i]);
        // Each level becomes the parent of the next, so levels[3] has three ancestors.
        levels[i] = parent = so->transform();
    }
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-5, 0.5f, 7}};
    for (eng::Transform* t : levels)
        for (const Vector3 p : points) {
            SCOPED_TRACE(t->sceneObject()->name());
            ExpectNear(t->InverseTransformPoint(t->TransformPoint(p)), p);
            ExpectNear(t->TransformPoint(t->InverseTransformPoint(p)), p);
            ExpectNear(t->InverseTransformDirection(t->TransformDirection(p)), p);
            ExpectNear(t->InverseTransformVector(t->TransformVector(p)), p, 1e-4f);
        }
    // Setting world values on the deepest level keeps them through the hierarchy.
    eng::Transform* leaf = levels[3];
    const Vector3 wp(4, -3, 9);
    const Quaternion wr = Quaternion::Euler(15, 250, 5);
    leaf->SetPosition(wp);
    leaf->SetRotation(wr);
    ExpectNear(leaf->position(), wp, 1e-4f);
    EXPECT_LT(Quaternion::Angle(leaf->rotation(), wr), 1e-2f);
    const Vector3 e = leaf->eulerAngles();
    for (float v : {e.x, e.y, e.z}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 360.0f);
    }
    // Moving an ancestor invalidates the cached world values below it.
    const Vector3 before = leaf->position();
    // levels[0] is a root, so its own rotation and scale do not act on its position. Ten along its
    // local x therefore moves the leaf by ten along world x.
    levels[0]->SetLocalPosition(levels[0]->localPosition() + Vector3(10, 0, 0));
    ExpectNear(leaf->position(), before + Vector3(10, 0, 0), 1e-4f);
}

TEST_F(TransformTest, ARootsRotationIsItsLocalOneThroughSetsAndReparenting) {
    auto* parent = SceneObject::Create("parent")->transform();
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    auto* child = SceneObject::Create("child", parent)->transform();
    child->SetLocalRotation(Quaternion::Euler(30, 0, 0));
    const Quaternion underParent = child->rotation();
    // Uses exact equality, not a tolerance: for a root both getters must give the same numbers,
    // even after a quaternion that is not normalised.
    const auto expectLocal = [](const eng::Transform* t) {
        const Quaternion r = t->rotation(), l = t->localRotation();
        EXPECT_EQ(r.x, l.x);
        EXPECT_EQ(r.y, l.y);
        EXPECT_EQ(r.z, l.z);
        EXPECT_EQ(r.w, l.w);
    };
    child->SetParent(nullptr);
    expectLocal(child);
    EXPECT_LT(Quaternion::Angle(child->rotation(), underParent), 1e-2f) << "the world rotation stays";
    child->SetPosition({1, 2, 3});              // a move leaves the rotation alone
    child->SetRotation(Quaternion(0, 0, 0, 2)); // not normalised
    expectLocal(child);
    EXPECT_LT(Quaternion::Angle(child->rotation(), Quaternion::identity()), 1e-3f);
    ExpectNear(child->forward(), {0, 0, 1});
    // Under a parent again the rotation composes, and follows the parent's turn.
    child->SetParent(parent);
    EXPECT_LT(Quaternion::Angle(child->rotation(), Quaternion::identity()), 1e-2f);
    // The child joined with world identity while the parent stood at heading 90, so its local
    // heading is -90. With the parent at 180 it faces 180 - 90 = 90, which is +x; the further 90
    // below makes 180, which is -z.
    parent->SetLocalRotation(Quaternion::Euler(0, 180, 0));
    ExpectNear(child->forward(), {1, 0, 0}, 1e-4f);
    parent->Rotate({0, 90, 0});
    ExpectNear(child->forward(), {0, 0, -1}, 1e-4f);
    child->SetParent(nullptr);
    expectLocal(child);
    ExpectNear(child->forward(), {0, 0, -1}, 1e-4f);
}

TEST_F(TransformTest, TranslateRotateInSelfAndWorldSpace)
{
    auto* so = SceneObject::Create("t");
    eng::Transform* t = so->transform();
    t->SetRotation(Quaternion::Euler(0, 90, 0)); // facing +x
    struct Case {
        const char* name;
        void (*op)(eng::Transform*);
        Vector3 pos, forward;
    };
    // Rows act on one transform in order, each from the pose the last one left. Turning around the
    // origin takes (1, 0, 1) to (1, 0, -1), while forward stays straight down because it lies
    // along the turn axis. The last row looks at a point right above, where the direction is
    // parallel to the up axis and gives no heading of its own.
    const Case cases[] = {
        {"translate self", [](eng::Transform* x) { x->Translate({0, 0, 1}, Space::Self); }, {1, 0, 0}, {1, 0, 0}},
        {"translate world", [](eng::Transform* x) { x->Translate({0, 0, 1}, Space::World); }, {1, 0, 1}, {1, 0, 0}},
        {"rotate self pitch", [](eng::Transform* x) { x->Rotate({90, 0, 0}, Space::Self); }, {1, 0, 1}, {0, -1, 0}},
        {"rotate world heading", [](eng::Transform* x) { x->Rotate({0, 0, 0}, Space::World); x->Rotate(Vector3::up(), 90, Space::World); }, {1, 0, 1}, {0, -1, 0}},
        {"rotate around", [](eng::Transform* x) { x->RotateAround({0, 0, 0}, Vector3::up(), 90); }, {1, 0, -1}, {0, -1, 0}},
        {"look at", [](eng::Transform* x) { x->LookAt({1, 0, 5}); }, {1, 0, -1}, {0, 0, 1}},
        {"look at above", [](eng::Transform* x) { x->LookAt({1, 10, -1}); }, {1, 0, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.op(t);
        ExpectNear(t->position(), c.pos, 1e-5f);
        ExpectNear(t->forward(), c.forward, 1e-5f);
    }
    // Self space of a child follows the parent's rotation.
    auto* parent = SceneObject::Create("p");
    // The parent faces -z, so a step of 2 along the child's own z is -2 in the world and still 2
    // locally.
    parent->transform()->SetRotation(Quaternion::Euler(0, 180, 0));
    auto* child = SceneObject::Create("c", parent->transform());
    child->transform()->Translate({0, 0, 2}, Space::Self);
    ExpectNear(child->transform()->position(), {0, 0, -2});
    ExpectNear(child->transform()->localPosition(), {0, 0, 2});
}

TEST_F(TransformTest, LossyScaleAndDirections)
{
    auto* p = SceneObject::Create("p");
    p->transform()->SetLocalScale({2, 3, 4});
    auto* c = SceneObject::Create("c", p->transform());
    c->transform()->SetLocalScale({0.5f, 2, 1});
    // Scales multiply per axis: 2 * 0.5 = 1, 3 * 2 = 6 and 4 * 1 = 4.
    ExpectNear(c->transform()->lossyScale(), {1, 6, 4});
    c->transform()->SetPosition({2, 3, 4});
    // Only the parent's scale divides the position, giving 2/2, 3/3 and 4/4; the child's own scale
    // plays no part.
    ExpectNear(c->transform()->localPosition(), {1, 1, 1});
    ExpectNear(p->transform()->right(), {1, 0, 0});
    ExpectNear(p->transform()->up(), {0, 1, 0});
}

} // namespace
