/*
 * Checks how GameCamera owns its engine camera, hands over between CameraAI behaviours, classifies
 * points and boxes against the view, and forwards the rest to the engine camera. Behaviours are
 * RecCameraAI recorders writing to one journal, so the order of stop, start and frame calls is
 * compared as a list. Engine objects are destroyed at a host step, which is why tests call
 * th().Step() before looking at what is left. Lifetime is observed through eng::Weak, because a
 * replaced behaviour may still have a handler running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/scene/SceneDoubles.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;
using eng::Vector3;

class GameCameraTest : public CoreFixture {
protected:
    // A fixture member, so it outlives the cameras and behaviours in a test body that write to it.
    Journal j;
};

TEST_F(GameCameraTest, ANewCameraOwnsAKeptMainCameraObject) {
    GameCamera gc;
    eng::Camera* cam = gc.EngineCamera();
    ASSERT_NE(cam, nullptr);
    eng::SceneObject* go = cam->sceneObject();
    EXPECT_EQ(go->name(), "orn_camera");
    EXPECT_EQ(go->tag(), "MainCamera");
    // The object is placed in the host's persistent scene and not in the one currently loaded.
    EXPECT_EQ(go->scene(), &th().host().PersistentScene());
    EXPECT_EQ(cam->backgroundColor, eng::Color(0, 0, 0, 1));
    EXPECT_FALSE(cam->allowHDR);
    ASSERT_NE(go->GetComponent<eng::AudioListener>(), nullptr);
    EXPECT_TRUE(go->GetComponent<eng::AudioListener>()->enabled());
    EXPECT_EQ(eng::Camera::main(), cam);
    EXPECT_EQ(gc.Up(), Vector3(0, 1, 0));
    EXPECT_EQ(gc.Target(), Vector3(0, 0, 0));
    EXPECT_EQ(gc.CameraAI().ID(), "NullCameraAI");
    // The null behaviour a new camera begins with has no camera set. One installed later through
    // SetCameraAI(nullptr) does, as the next test shows.
    EXPECT_EQ(gc.CameraAI().Camera(), nullptr); // not started
}

TEST_F(GameCameraTest, BehaviourReplacementAndFrameCalls) {
    GameCamera gc;
    auto ai = std::make_unique<RecCameraAI>(j, "a");
    // Taken before the move, since the camera owns the behaviour from then on.
    RecCameraAI* a = ai.get();
    gc.SetCameraAI(std::move(ai));
    EXPECT_EQ(j.entries, (Entries{"cam:a.OnStart"}));
    EXPECT_EQ(a->Camera(), &gc);
    EXPECT_EQ(gc.GetCameraAI<RecCameraAI>(), a);
    EXPECT_FALSE(a->Active()); // only stored, never consulted

    j.Clear();
    gc.Update();
    gc.LateUpdate();
    gc.FixedUpdate();
    gc.OnGUI();
    EXPECT_EQ(j.entries, (Entries{"cam:a.Update", "cam:a.LateUpdate", "cam:a.FixedUpdate", "cam:a.OnGUI"}));

    // A behaviour that hands over from inside its own Update survives until the call returns.
    a->rec.on = [&](const std::string& call) {
        // Replaces the behaviour whose Update is on the stack. The hook itself is stored in that
        // behaviour, so freeing it at once would destroy the function being executed.
        if (call == "Update") gc.SetCameraAI(std::make_unique<RecCameraAI>(j, "b"));
    };
    j.Clear();
    gc.Update();
    // The old one is stopped before the new one starts, and b gets no Update in the pass that
    // installed it.
    EXPECT_EQ(j.entries, (Entries{"cam:a.Update", "cam:a.OnDestroy", "cam:b.OnStart"}));

    j.Clear();
    gc.SetCameraAI(nullptr);
    EXPECT_EQ(j.entries, (Entries{"cam:b.OnDestroy"}));
    EXPECT_EQ(gc.CameraAI().ID(), "NullCameraAI");
    EXPECT_EQ(gc.CameraAI().Camera(), &gc);
    // The typed getter returns null when the installed behaviour is of another type.
    EXPECT_EQ(gc.GetCameraAI<RecCameraAI>(), nullptr);

    // After OnDestroy the camera is gone and no call reaches a behaviour.
    gc.SetCameraAI(std::make_unique<RecCameraAI>(j, "c"));
    j.Clear();
    gc.OnDestroy();
    EXPECT_EQ(j.entries, (Entries{"cam:c.OnDestroy"}));
    // The camera counts as dead immediately, before the engine has processed the destruction at
    // the next step.
    EXPECT_FALSE(gc.IsCameraAlive());
    auto late = std::make_unique<RecCameraAI>(j, "late");
    gc.SetCameraAI(std::move(late));
    // Cleared after the installation, so the check below is only about frame calls and says
    // nothing on whether a late behaviour is started.
    j.Clear();
    gc.Update();
    gc.OnGUI();
    EXPECT_TRUE(j.entries.empty());
    th().Step();
    // Unlike SetEngineCamera(nullptr), OnDestroy does not lead to a new engine camera.
    EXPECT_EQ(gc.EngineCamera(), nullptr);
}

// Outside a pass, a behaviour hands over from one of its own handlers and its successor hands over again
// in its OnStart: the first is alive until its handler returns. A replacement asked from the leaving one's
// OnDestroy waits for the running hand-over.
TEST_F(GameCameraTest, ChainedAndExitHookHandOvers) {
    GameCamera gc;
    auto* a = new RecCameraAI(j, "a");
    gc.SetCameraAI(std::unique_ptr<CameraAI>(a));
    // Kept in a local until a's handler moves it into the camera. The hook below can therefore
    // hand over just once.
    auto b = std::make_unique<RecCameraAI>(j, "b");
    b->rec.on = [&](const std::string& call) {
        if (call == "OnStart") gc.SetCameraAI(std::make_unique<RecCameraAI>(j, "c"));
    };
    // Weak references show when each of the two is freed, separately from when it is stopped.
    eng::Weak<CameraAI> weakA(a);
    eng::Weak<CameraAI> weakB(b.get());
    a->rec.on = [&](const std::string& call) {
        if (call != "OnHit") return;
        gc.SetCameraAI(std::move(b));
        // Uses a after it was replaced twice over. This is valid only because the camera keeps a
        // displaced behaviour for a while.
        j.Add(a->rec.name + ".AfterHandover");
    };
    j.Clear();
    // Called directly on the recorder, not through a frame method of the camera, so the camera has
    // no pass running that would tell it a handler is active.
    a->rec("OnHit");
    // Trace: a is stopped and b started; b's OnStart asks for c, so b is stopped and c started,
    // all before control returns to a's handler.
    EXPECT_EQ(j.entries, (Entries{"cam:a.OnHit", "cam:a.OnDestroy", "cam:b.OnStart", "cam:b.OnDestroy",
                                  "cam:c.OnStart", "cam:a.AfterHandover"}));
    EXPECT_EQ(gc.CameraAI().ID(), "c");
    // Even after the handler has returned, a is still held: the camera does not learn that it
    // ended.
    EXPECT_NE(weakA.Get(), nullptr);
    gc.Update(); // the next pass frees what was kept
    EXPECT_EQ(weakA.Get(), nullptr);
    EXPECT_EQ(weakB.Get(), nullptr);

    auto* x = gc.GetCameraAI<RecCameraAI>();
    // The leaving behaviour asks for "fallback" while the change to d is already in progress.
    x->rec.on = [&](const std::string& call) {
        if (call == "OnDestroy") gc.SetCameraAI(std::make_unique<RecCameraAI>(j, "fallback"));
    };
    j.Clear();
    gc.SetCameraAI(std::make_unique<RecCameraAI>(j, "d"));
    // The nested request neither replaces d nor is lost: d is installed and started first, then
    // stopped at once in favour of the fallback.
    EXPECT_EQ(j.entries, (Entries{"cam:c.OnDestroy", "cam:d.OnStart", "cam:d.OnDestroy", "cam:fallback.OnStart"}));
    EXPECT_EQ(gc.CameraAI().ID(), "fallback");
    EXPECT_EQ(gc.CameraAI().Camera(), &gc);
}

TEST_F(GameCameraTest, EngineCameraReplacement) {
    GameCamera gc;
    eng::Camera* first = gc.EngineCamera();
    // Watches the whole scene object, because replacing the camera is expected to remove that
    // object and not just its component.
    eng::Weak<eng::SceneObject> firstObj(first->sceneObject());

    gc.SetEngineCamera(first); // the held camera: nothing happens
    // A destruction requested by mistake would take effect in this step, so the camera has to be
    // looked at after it.
    th().Step();
    ASSERT_EQ(gc.EngineCamera(), first);
    EXPECT_TRUE(gc.IsCameraAlive());

    // Passing null asks for a new default camera and does not leave the GameCamera without one.
    gc.SetEngineCamera(nullptr);
    eng::Camera* fresh = gc.EngineCamera();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->sceneObject()->name(), "orn_camera");
    th().Step();
    EXPECT_EQ(firstObj.Get(), nullptr);

    eng::SceneObject* other = eng::SceneObject::Create("other");
    auto* otherCam = other->AddComponent<eng::Camera>();
    eng::Weak<eng::SceneObject> freshObj(fresh->sceneObject());
    gc.SetEngineCamera(otherCam);
    th().Step();
    EXPECT_EQ(gc.EngineCamera(), otherCam);
    // An engine camera supplied from outside displaces the current one in the same way, and the
    // old object is destroyed with it.
    EXPECT_EQ(freshObj.Get(), nullptr);
}

// Works out the horizontal and vertical flags on its own from a viewport point. The view spans 0
// to 1 on both axes and the comparisons are strict, so 0 and 1 count as inside. Flags are combined
// as bits: a point can be left and below at once.
int XYFlags(Vector3 vp) {
    int code = 0;
    if (vp.x < 0) code |= GameCamera::CLIP_LEFT;
    if (vp.x > 1) code |= GameCamera::CLIP_RIGHT;
    if (vp.y < 0) code |= GameCamera::CLIP_BOTTOM;
    if (vp.y > 1) code |= GameCamera::CLIP_TOP;
    return code;
}

TEST_F(GameCameraTest, ClipCodes) {
    GameCamera gc; // at the origin, looking along +z
    struct Case {
        const char* what;
        Vector3 p;
        int expected;
    };
    // Perspective view.
    const Case persp[] = {
        {"centre", {0, 0, 10}, GameCamera::CLIP_NONE},
        {"left", {-100, 0, 10}, GameCamera::CLIP_LEFT},
        {"right", {100, 0, 10}, GameCamera::CLIP_RIGHT},
        {"top", {0, 100, 10}, GameCamera::CLIP_TOP},
        {"bottom", {0, -100, 10}, GameCamera::CLIP_BOTTOM},
        {"far", {0, 0, 2000}, GameCamera::CLIP_FAR},
        {"left and top", {-100, 100, 10}, GameCamera::CLIP_LEFT | GameCamera::CLIP_TOP},
    };
    for (const auto& c : persp)
        EXPECT_EQ(gc.ClipWorldPos(c.p), c.expected) << c.what;

    // Behind the camera: near, plus the x/y flags of the mirrored projection.
    const Vector3 behind(20, 0, -1);
    const int xy = XYFlags(gc.WorldToViewportPoint(behind));
    // Guards the next check: if no side flag were set, it would not show that side flags are kept
    // together with CLIP_NEAR.
    EXPECT_NE(xy, 0);
    EXPECT_EQ(gc.ClipWorldPos(behind), GameCamera::CLIP_NEAR | xy);
    // A point straight behind lies on the view axis and stays centred in the mirrored projection,
    // so only the near flag remains.
    EXPECT_EQ(gc.ClipWorldPos({0, 0, -10}), GameCamera::CLIP_NEAR);

    // Edges are inside: an orthographic view of half-size 4 and aspect 1 maps these points exactly on them.
    gc.SetOrthographic(true);
    // Half the height is 4 and half the width is 4 * 1 = 4, so x = -4 maps to 0 and x = 4 to 1.
    // The point at 4.5 maps to (4.5 + 4) / 8 = 1.0625 and is just outside.
    gc.SetOrthographicSize(4);
    gc.SetAspect(1);
    // Read from the camera so that the plane cases use exactly the values the clip test compares
    // with.
    const float nearZ = gc.Near(), farZ = gc.Far();
    const Case edges[] = {
        {"left edge", {-4, 0, 10}, GameCamera::CLIP_NONE},
        {"right edge", {4, 0, 10}, GameCamera::CLIP_NONE},
        {"top edge", {0, 4, 10}, GameCamera::CLIP_NONE},
        {"bottom edge", {0, -4, 10}, GameCamera::CLIP_NONE},
        {"near plane", {0, 0, nearZ}, GameCamera::CLIP_NONE},
        {"far plane", {0, 0, farZ}, GameCamera::CLIP_NONE},
        {"past right", {4.5f, 0, 10}, GameCamera::CLIP_RIGHT},
        {"past bottom", {0, -4.5f, 10}, GameCamera::CLIP_BOTTOM},
        {"before near", {0, 0, 0.1f}, GameCamera::CLIP_NEAR},
        {"past far", {0, 0, farZ + 1}, GameCamera::CLIP_FAR},
    };
    for (const auto& c : edges) {
        const Vector3 vp = gc.WorldToViewportPoint(c.p);
        EXPECT_EQ(gc.ClipWorldPos(c.p), c.expected) << c.what << " at " << vp.x << "," << vp.y << "," << vp.z;
    }
}

TEST_F(GameCameraTest, BoxVisibility) {
    GameCamera gc;
    struct Case {
        const char* what;
        eng::Bounds box;
        bool visible;
        // Shows how early the walk over the corners ends: 0 when the box is refused beforehand, 8
        // when no answer came before the last corner.
        std::uint64_t corners; // projected before the answer
    };
    // A box without any extent is refused although its centre is in view, while one flat on a
    // single axis is still tested. For the box around the camera, the first corner is behind it
    // and the second in front, and the answer is known at the second. Boxes wholly on one side
    // need all eight corners before they can be rejected.
    const Case cases[] = {
        {"degenerate", eng::Bounds({0, 0, 10}, {0, 0, 0}), false, 0},
        {"around the camera", eng::Bounds({0, 0, 0}, {2, 2, 2}), true, 2},
        {"wholly left", eng::Bounds({-100, 0, 10}, {2, 2, 2}), false, 8},
        {"beyond far", eng::Bounds({0, 0, 2000}, {2, 2, 2}), false, 8},
        {"flat ground quad in view", eng::Bounds({0, -1, 10}, {4, 0, 4}), true, 1},
        // The first corner in the view is the fifth (max.x, max.y, min.z).
        {"corner inside",
         [] {
             eng::Bounds b;
             b.SetMinMax({-30, -20, 10}, {-9, -5, 11});
             return b;
         }(),
         true, 5},
    };
    for (const auto& c : cases) {
        // ProjectedCorners is a running total, so each case compares the difference.
        const std::uint64_t before = gc.ProjectedCorners();
        EXPECT_EQ(gc.IsAABBVisible(c.box), c.visible) << c.what;
        EXPECT_EQ(gc.ProjectedCorners() - before, c.corners) << c.what;
    }
    // The four corners before the fifth are outside (all left), so the walk stops at the first inside one.
    const Vector3 mn(-30, -20, 10), mx(-9, -5, 11);
    EXPECT_EQ(gc.ClipWorldPos({mx.x, mx.y, mn.z}), GameCamera::CLIP_NONE);
    for (Vector3 p : {Vector3(mn.x, mn.y, mn.z), Vector3(mn.x, mn.y, mx.z), Vector3(mn.x, mx.y, mx.z),
                      Vector3(mn.x, mx.y, mn.z)}) {
        EXPECT_TRUE(gc.ClipWorldPos(p) & GameCamera::CLIP_LEFT);
    }
}

TEST_F(GameCameraTest, PassThroughsMatchTheEngineCamera) {
    GameCamera gc;
    // Values other than the defaults, so a setter that failed to reach the engine camera would
    // show up below.
    gc.SetPosition({1, 2, -5});
    gc.SetEulerAngles({10, 20, 0});
    gc.SetFov(50);
    gc.SetNear(0.5f);
    gc.SetFar(300);
    gc.SetViewport({0, 0, 640, 360});
    const eng::Camera& cam = *gc.EngineCamera();
    EXPECT_EQ(cam.fieldOfView, 50);
    EXPECT_EQ(cam.nearClipPlane, 0.5f);
    EXPECT_EQ(cam.farClipPlane, 300);
    EXPECT_EQ(gc.Viewport(), cam.pixelRect());
    EXPECT_EQ(gc.Position(), cam.transform()->position());
    EXPECT_EQ(gc.Rotation(), cam.transform()->rotation());
    EXPECT_EQ(gc.EulerAngles(), cam.transform()->eulerAngles());
    EXPECT_EQ(gc.Aspect(), cam.aspect());
    EXPECT_EQ(gc.WorldToCameraMatrix(), cam.worldToCameraMatrix());
    EXPECT_EQ(gc.CameraToWorldMatrix(), cam.cameraToWorldMatrix());
    EXPECT_EQ(gc.ProjectionMatrix(), cam.projectionMatrix());

    // The same points are fed to conversions from world, viewport and screen space. (320, 180) is
    // the centre of the 640 by 360 viewport in pixels and (0.25, 0.75) lies inside the unit
    // viewport; the others are mainly world points.
    for (Vector3 p :
         {Vector3(0, 0, 10), Vector3(3, -2, 40), Vector3(320, 180, 12), Vector3(0.25f, 0.75f, 5)}) {
        EXPECT_EQ(gc.WorldToViewportPoint(p), cam.WorldToViewportPoint(p));
        EXPECT_EQ(gc.WorldToScreenPoint(p), cam.WorldToScreenPoint(p));
        EXPECT_EQ(gc.ViewportToWorldPoint(p), cam.ViewportToWorldPoint(p));
        EXPECT_EQ(gc.ViewportToScreenPoint(p), cam.ViewportToScreenPoint(p));
        EXPECT_EQ(gc.ScreenToWorldPoint(p), cam.ScreenToWorldPoint(p));
        EXPECT_EQ(gc.ScreenToViewportPoint(p), cam.ScreenToViewportPoint(p));
        // Rays are compared by origin and direction, since both must agree.
        const eng::Ray r1 = gc.ViewportPointToRay(p), r2 = cam.ViewportPointToRay(p);
        EXPECT_EQ(r1.origin, r2.origin);
        EXPECT_EQ(r1.direction, r2.direction);
        const eng::Ray s1 = gc.ScreenPointToRay(p), s2 = cam.ScreenPointToRay(p);
        EXPECT_EQ(s1.origin, s2.origin);
        EXPECT_EQ(s1.direction, s2.direction);
    }

    gc.SetOrthographic(true);
    gc.SetOrthographicSize(7);
    EXPECT_TRUE(cam.orthographic);
    EXPECT_EQ(gc.OrthographicSize(), 7);

    gc.LookAt({0, 0, 100}, {0, 1, 0});
    EXPECT_EQ(gc.Target(), Vector3(0, 0, 100));
    EXPECT_EQ(gc.Up(), Vector3(0, 1, 0));
    const Vector3 fwd = cam.transform()->forward();
    // LookAt turns the camera without moving it, so the direction runs from the position set
    // above: (0, 0, 100) - (1, 2, -5) = (-1, -2, 105), normalized. The small tolerance allows for
    // rounding on the way through the rotation.
    const Vector3 want = (Vector3(0, 0, 100) - Vector3(1, 2, -5)).normalized();
    EXPECT_NEAR(fwd.x, want.x, 1e-5);
    EXPECT_NEAR(fwd.y, want.y, 1e-5);
    EXPECT_NEAR(fwd.z, want.z, 1e-5);
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

// Without an engine host the scene still runs: its camera is simply never alive.
TEST(GameCameraNoHostTest, TheSceneRunsWithoutAnEngine) {
    // Clears state that earlier tests may have left in the statics, as this test does not use
    // CoreFixture.
    ResetCoreStatics();
    // Stops the test if a host is still present, since the checks below would then not cover the
    // hostless case.
    ASSERT_EQ(eng::Host::CurrentOrNull(), nullptr);
    SceneMgr sm;
    EXPECT_FALSE(sm.Camera().IsCameraAlive());
    EXPECT_EQ(sm.Camera().EngineCamera(), nullptr);
    // Without a camera a box counts as not visible, even one straight ahead of the origin.
    EXPECT_FALSE(sm.Camera().IsAABBVisible(eng::Bounds({0, 0, 10}, {1, 1, 1})));
    // The whole life cycle from Start to Shutdown has to run through with the camera missing.
    sm.Start();
    sm.Update();
    sm.LateUpdate();
    sm.Shutdown();
    ResetCoreStatics();
}

// A kept behaviour is stopped, restarted and replaced like an owned one, but never freed by the camera;
// one freed while installed leaves the null behaviour in its place.
TEST_F(GameCameraTest, KeptBehavioursAreStoppedButNeverFreed) {
    GameCamera gc;
    // Passed to SetCameraAI by reference, which leaves ownership here; the unique_ptr form used
    // for "o" gives it to the camera.
    RecCameraAI kept(j, "k");
    gc.SetCameraAI(kept);
    EXPECT_EQ(gc.GetCameraAI<RecCameraAI>(), &kept);
    EXPECT_EQ(kept.Camera(), &gc);
    gc.SetCameraAI(kept); // the installed one again: stop and restart
    gc.SetCameraAI(std::make_unique<RecCameraAI>(j, "o"));
    gc.SetCameraAI(kept); // owned replaced by kept: the owned one goes
    gc.Update();
    // Trace: k is installed, then stopped and restarted when set again, replaced by o, put back in
    // place of o, and finally updated once.
    EXPECT_EQ(j.entries, (Entries{"cam:k.OnStart", "cam:k.OnDestroy", "cam:k.OnStart", "cam:k.OnDestroy",
                                  "cam:o.OnStart", "cam:o.OnDestroy", "cam:k.OnStart", "cam:k.Update"}));
    gc.SetCameraAI(nullptr);
    EXPECT_EQ(gc.CameraAI().ID(), "NullCameraAI");
    EXPECT_EQ(kept.rec.id, "k"); // still alive: ASan would catch a free
    {
        // Destroyed at the end of the block while still installed, so the camera has to notice
        // this without being told.
        RecCameraAI gone(j, "g");
        gc.SetCameraAI(gone);
    }
    // Drops the OnStart entry of "g", so anything found afterwards would come from the update on
    // the freed behaviour.
    j.Clear();
    gc.Update();
    EXPECT_EQ(gc.CameraAI().ID(), "NullCameraAI");
    EXPECT_TRUE(j.entries.empty());
}

} // namespace
} // namespace orn::testing
