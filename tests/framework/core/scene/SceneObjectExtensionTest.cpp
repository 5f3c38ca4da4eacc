/*
 * Checks the small helpers around engine objects: transform coordinates, child clearing,
 * activation, layers, renderer bounds, screen rectangles, and queries on particles, clips, curves
 * and animators. The fixture supplies a test host for the engine; tests build a small object tree,
 * call a helper and read the result back from the engine objects. Destruction is delayed, so tests
 * about it hold weak handles and call host.Step() before expecting objects to be gone. Null
 * arguments get their own checks, with an empty or false result expected.
 */
#include "framework/core/scene/SceneObjectExtension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/scene/AnimationExtension.h"
#include "framework/core/scene/TransformExtension.h"
#include "platform/engine/anim/AnimationClip.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::Bounds;
using eng::SceneObject;
using eng::Vector2;
using eng::Vector3;
using namespace orn;

class SceneExtTest : public ::testing::Test {
protected:
    // Built before the test body and torn down after it, so there is an engine to create objects
    // in. The tests keep plain pointers and delete nothing themselves.
    eng::TestHost host;
};

// Counts the engine's callbacks, which tells a real change of the active state from a call that
// did nothing.
struct Marker : eng::Behaviour {
    int enables = 0;
    int disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

TEST_F(SceneExtTest, TransformCoordinateSetters) {
    SceneObject* parent = SceneObject::Create("parent");
    // The offset and the scale make world and local coordinates differ, so a setter working in the
    // wrong space gives a wrong number.
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    SceneObject* go = SceneObject::Create("child", parent->transform());
    eng::Transform* t = go->transform();
    t->SetPosition({1, 2, 3});

    TransformExtension::SetX(t, 5);
    EXPECT_EQ(t->position(), Vector3(5, 2, 3));
    TransformExtension::SetY(t, 6);
    TransformExtension::SetZ(t, 7);
    EXPECT_EQ(t->position(), Vector3(5, 6, 7));
    TransformExtension::SetXY(t, Vector2(1, 1));
    EXPECT_EQ(t->position(), Vector3(1, 1, 7));
    // The second component of the Vector2 lands in z, not y; y keeps the 1 set before.
    TransformExtension::SetXZ(t, Vector2(8, 9));
    EXPECT_EQ(t->position(), Vector3(8, 1, 9));
    EXPECT_EQ(TransformExtension::GetXZ(t), Vector2(8, 9));
    // Adds to the current values: x is 8 + 1 = 9 and z is 9 - 1 = 8.
    TransformExtension::AddXZ(t, Vector2(1, -1));
    EXPECT_EQ(t->position(), Vector3(9, 1, 8));

    // Local setters work in the parent's space (scaled by 2, moved by 10).
    TransformExtension::SetLocalX(t, 1);
    // The parent's position plus the scaled local value: 10 + 2 * 1 = 12.
    EXPECT_EQ(t->position().x, 12.0f);
    TransformExtension::SetLocalY(t, 0);
    TransformExtension::SetLocalZ(t, 0);
    // The world setters had left the local position at (-0.5, 0.5, 4), so each of the three local
    // setters changed something.
    EXPECT_EQ(t->localPosition(), Vector3(1, 0, 0));
    TransformExtension::SetScaleX(t, 3);
    TransformExtension::SetScaleY(t, 4);
    TransformExtension::SetScaleZ(t, 5);
    EXPECT_EQ(t->localScale(), Vector3(3, 4, 5));
}

TEST_F(SceneExtTest, ClearChildrenDetachesAtOnceAndDestroysInTheDestroyPhase) {
    SceneObject* root = SceneObject::Create("root");
    // Weak handles can still be asked after the objects are freed, which plain pointers would not
    // allow.
    std::vector<eng::Weak<SceneObject>> kids;
    for (int i = 0; i < 3; ++i)
        kids.emplace_back(SceneObject::Create("kid", root->transform()));
    TransformExtension::ClearChildren(root->transform());
    EXPECT_EQ(root->transform()->childCount(), 0);
    for (auto& k : kids)
        EXPECT_NE(k.Get(), nullptr); // destruction waits for the frame's destroy phase
    host.Step();
    EXPECT_EQ(root->transform()->childCount(), 0);
    for (auto& k : kids)
        EXPECT_EQ(k.Get(), nullptr);
}

// A destroy hook that clears its own object's children: the engine refuses to detach inside a dying tree,
// so the clearing must not wait for the children to leave.
struct ClearsOwnChildren : eng::Behaviour {
    // Runs while the object is being torn down, with its children still attached. A loop that
    // waits for the child count to reach zero would not end here.
    void OnDestroy() override {
        TransformExtension::ClearChildren(sceneObject()->transform());
    }
};

TEST_F(SceneExtTest, ClearChildrenFromADestroyHookReturnsAndTheTreeGoes) {
    SceneObject* root = SceneObject::Create("root");
    std::vector<eng::Weak<SceneObject>> kids;
    for (int i = 0; i < 3; ++i)
        kids.emplace_back(SceneObject::Create("kid", root->transform()));
    root->AddComponent<ClearsOwnChildren>();
    eng::Weak<SceneObject> weakRoot(root);
    // Compared with the count after the step, so errors logged earlier do not matter.
    const int errorsBefore = host.CountLines(eng::LogKind::Error);
    // Marks the root for destruction; the hook runs and the tree is freed in the step that
    // follows.
    eng::Destroy(root);
    host.Step();
    EXPECT_EQ(weakRoot.Get(), nullptr);
    for (auto& k : kids)
        EXPECT_EQ(k.Get(), nullptr);
    // No refused re-parenting is even tried.
    EXPECT_EQ(host.CountLines(eng::LogKind::Error), errorsBefore);
}

TEST_F(SceneExtTest, ActivationAndComponents) {
    SceneObject* go = SceneObject::Create("go");
    Marker* m = SceneObjectExtension::AddOrGetComponent<Marker>(go);
    EXPECT_EQ(SceneObjectExtension::AddOrGetComponent<Marker>(go), m);
    EXPECT_EQ(go->GetComponents<Marker>().size(), 1u);

    // Adding the component may already have enabled it, so the count is compared with this value
    // and not with zero.
    const int enables = m->enables;
    SceneObjectExtension::SetActiveFast(go, true);
    EXPECT_EQ(m->enables, enables);
    EXPECT_EQ(m->disables, 0);
    SceneObjectExtension::SetActiveFast(go, false);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(m->disables, 1);
    // The object is already inactive, so a second call must not raise another OnDisable.
    SceneObjectExtension::SetActiveFast(go, false);
    EXPECT_EQ(m->disables, 1);
}

TEST_F(SceneExtTest, LayersGoDepthFirstInChildOrder) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b", a->transform());
    SceneObject* c = SceneObject::Create("c", b->transform());
    SceneObject* d = SceneObject::Create("d", a->transform());
    SceneObject::Create("e", d->transform())->SetActive(false);
    SceneObject::Create("f", c->transform());
    std::string order;
    // a holds b and d, b holds c, c holds f, and d holds e. The whole branch under b is finished
    // before d is visited, and e is included although it is inactive.
    SceneObjectExtension::ForEachDepthFirst(a, [&](SceneObject* o) { order += o->name(); });
    EXPECT_EQ(order, "abcfde");

    SceneObjectExtension::SetLayerRecursively(a, 5);
    SceneObjectExtension::ForEachDepthFirst(a,
                                            [&](SceneObject* o) { EXPECT_EQ(o->layer(), 5) << o->name(); });
}

TEST_F(SceneExtTest, RendererBoundsUnionSkipsInactiveChildren) {
    EXPECT_EQ(SceneObjectUtil::GetRendererBounds(nullptr), Bounds());
    SceneObject* root = SceneObject::Create("root");
    EXPECT_EQ(SceneObjectUtil::GetRendererBounds(root), Bounds());

    // Bounds takes a centre and a full size, so this box runs from -1 to 1 on each axis.
    root->AddComponent<eng::Renderer>()->SetBounds(Bounds({0, 0, 0}, {2, 2, 2}));
    SceneObject* near = SceneObject::Create("near", root->transform());
    near->AddComponent<eng::Renderer>()->SetBounds(Bounds({3, 0, 0}, {2, 2, 2}));
    SceneObject* hidden = SceneObject::Create("hidden", root->transform());
    hidden->AddComponent<eng::Renderer>()->SetBounds(Bounds({0, 50, 0}, {2, 2, 2}));
    hidden->SetActive(false);

    // In x the root covers -1 to 1 and near covers 2 to 4, giving -1 to 4. Had the hidden box
    // counted, the upper y would be 51 instead of 1.
    Bounds b = SceneObjectUtil::GetRendererBounds(root);
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(4, 1, 1));

    // A box far from the origin does not pull the union to (0, 0, 0): the union starts from the first box.
    SceneObject* lone = SceneObject::Create("lone");
    lone->AddComponent<eng::Renderer>()->SetBounds(Bounds({10, 10, 10}, {1, 1, 1}));
    EXPECT_EQ(SceneObjectUtil::GetRendererBounds(lone), Bounds({10, 10, 10}, {1, 1, 1}));
}

TEST_F(SceneExtTest, ScreenRectOfRendererBounds) {
    SceneObject* camGo = SceneObject::Create("camera");
    eng::Camera* cam = camGo->AddComponent<eng::Camera>();
    camGo->transform()->SetPosition({0, 0, -10});

    SceneObject* go = SceneObject::Create("target");
    // Without a renderer, an object or a camera there is nothing to project, and the default
    // rectangle comes back.
    EXPECT_EQ(SceneObjectUtil::GetScreenRectFromRendererBounds(go, cam), eng::Rect());
    EXPECT_EQ(SceneObjectUtil::GetScreenRectFromRendererBounds(nullptr, cam), eng::Rect());
    auto* r = go->AddComponent<eng::Renderer>();
    r->SetBounds(Bounds({0, 0, 0}, {0, 0, 0}));
    EXPECT_EQ(SceneObjectUtil::GetScreenRectFromRendererBounds(go, nullptr), eng::Rect());

    // A point: a 1 x 1 rectangle at its screen position.
    const Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
    eng::Rect point = SceneObjectUtil::GetScreenRectFromRendererBounds(go, cam);
    EXPECT_EQ(point, eng::Rect(centre.x, centre.y, 1, 1));

    // A box: the rectangle spans the projections of its corners.
    r->SetBounds(Bounds({0, 0, 0}, {2, 2, 2}));
    eng::Rect box = SceneObjectUtil::GetScreenRectFromRendererBounds(go, cam);
    // The face at z = -1 is 9 units from the camera and the far one 11. Perspective makes the
    // nearer face larger on screen, so its corners set the edges of the rectangle.
    const Vector3 nearCorner = cam->WorldToScreenPoint({1, 1, -1});
    const Vector3 nearLow = cam->WorldToScreenPoint({-1, -1, -1});
    EXPECT_NEAR(box.xMax(), nearCorner.x, 1e-3f);
    EXPECT_NEAR(box.yMax(), nearCorner.y, 1e-3f);
    EXPECT_NEAR(box.xMin(), nearLow.x, 1e-3f);
    EXPECT_NEAR(box.yMin(), nearLow.y, 1e-3f);
    EXPECT_GT(box.width, 1.0f);
}

TEST_F(SceneExtTest, ParticleClipCurveAndAnimatorQueries) {
    SceneObject* go = SceneObject::Create("fx");
    auto* ps = go->AddComponent<eng::ParticleSystem>();
    ps->main.duration = 2.0f;
    ps->main.loop = false;
    // Restarts the system and moves it to 0.5. Another 1.0 gives 1.5, still short of the duration
    // of 2; the last 0.5 reaches it exactly, and that counts as the end for a system that does not
    // loop.
    ps->Simulate(0.5f, true, true);
    EXPECT_FALSE(ParticleSystemExtension::IsEnd(ps));
    ParticleSystemExtension::UpdateWithDeltaTime(ps, 1.0f);
    EXPECT_FLOAT_EQ(ps->time, 1.5f);
    ParticleSystemExtension::UpdateWithDeltaTime(ps, 0.5f);
    EXPECT_TRUE(ParticleSystemExtension::IsEnd(ps));
    EXPECT_FALSE(ParticleSystemExtension::IsEnd(nullptr));

    struct ClipCase {
        float length, frameRate;
        int frames;
    };
    // Besides ordinary lengths, the rows cover a zero length and a zero frame rate, both of which
    // must give 0 frames.
    const ClipCase clips[] = {{60, 30, 2}, {61, 30, 3}, {0, 30, 0}, {1, 0, 0}, {0.5f, 60, 1}};
    for (const ClipCase& c : clips) {
        eng::AnimationClip clip;
        clip.length = c.length;
        clip.frameRate = c.frameRate;
        EXPECT_EQ(AnimationClipExtension::TotalFrames(&clip), c.frames) << c.length << "/" << c.frameRate;
    }
    EXPECT_EQ(AnimationClipExtension::TotalFrames(nullptr), 0);

    eng::AnimationCurve curve;
    EXPECT_EQ(AnimationCurveExtension::GetTimeLength(&curve), 0.0f);
    EXPECT_EQ(AnimationCurveExtension::GetTimeLength(nullptr), 0.0f);
    curve.AddKey(2, 1);
    // The length is the time of the last key, counted from zero. Adding a key at 0.5 leaves it at
    // 2; the distance between the two keys would be 1.5.
    EXPECT_EQ(AnimationCurveExtension::GetTimeLength(&curve), 2.0f);
    curve.AddKey(0.5f, 0);
    EXPECT_EQ(AnimationCurveExtension::GetTimeLength(&curve), 2.0f);

    auto* animator = go->AddComponent<eng::Animator>();
    eng::AnimatorControllerParameter p;
    p.name = "Speed";
    // The lookup goes by hash, so the parameter needs the hash of its own name. Case matters:
    // "speed" is not found.
    p.nameHash = eng::Animator::StringToHash("Speed");
    animator->parameters.push_back(p);
    EXPECT_TRUE(AnimatorExtension::hasParameters(animator, eng::Animator::StringToHash("Speed")));
    EXPECT_FALSE(AnimatorExtension::hasParameters(animator, eng::Animator::StringToHash("speed")));
    EXPECT_FALSE(AnimatorExtension::hasParameters(nullptr, p.nameHash));
}

} // namespace
