/*
 * Checks the camera's conversions between world, viewport and screen space, its rays, matrices and
 * frustum corners, and how the main camera is chosen. Most tests take a world point through one
 * conversion and back, or compare the result with the camera's own position and axes, so few
 * expected coordinates are written out. In viewport and screen points z is the distance along the
 * camera's forward axis, and the way back to world space needs it. The fixture's host supplies the
 * scene and the screen size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "platform/engine/camera/Camera.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using eng::Camera;
using eng::Quaternion;
using eng::Vector3;

void ExpectNear(Vector3 a, Vector3 b, float eps)
{
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}

class CameraTest : public ::testing::Test {
protected:
    // The camera sits off the origin and is turned about all three axes, so a swapped axis or a
    // wrong sign changes the results. The field of view matters only for a perspective camera and
    // the orthographic size only for the other kind, so both can be set every time.
    Camera* Make(bool ortho, eng::Rect viewport)
    {
        auto* so = eng::SceneObject::Create("cam");
        so->transform()->SetPosition({3, 4, -10});
        so->transform()->SetRotation(Quaternion::Euler(20, -30, 5));
        auto* c = so->AddComponent<Camera>();
        c->orthographic = ortho;
        c->orthographicSize = 6;
        c->fieldOfView = 50;
        c->SetRect(viewport);
        return c;
    }
    eng::TestHost th; // 1280 x 720
};

TEST_F(CameraTest, RoundTripsThroughViewportAndScreen)
{
    struct Case {
        bool ortho;
        eng::Rect viewport;
    };
    const Case cases[] = {
        {false, {0, 0, 1, 1}}, {false, {0.25f, 0.1f, 0.5f, 0.6f}}, {true, {0, 0, 1, 1}}, {true, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    const Vector3 points[] = {{0, 0, 0}, {3, 5, 2}, {-7, 1, 30}, {10, -2, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.ortho ? "ortho " : "persp ") << c.viewport.x << "," << c.viewport.y);
        Camera* cam = Make(c.ortho, c.viewport);
        for (const Vector3 p : points) {
            const Vector3 vp = cam->WorldToViewportPoint(p);
            ExpectNear(cam->ViewportToWorldPoint(vp), p, 1e-4f);
            const Vector3 sp = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(sp), p, 1e-4f);
            // The pixel rect offset applies to screen points.
            const eng::Rect pr = cam->pixelRect();
            // For the rect {0.25, 0.1, 0.5, 0.6} on 1280 x 720 the pixel rect starts at (320, 72)
            // and measures 640 x 432, so the viewport centre lands at (640, 288).
            EXPECT_NEAR(sp.x, pr.x + vp.x * pr.width, 1e-3f);
            EXPECT_NEAR(sp.y, pr.y + vp.y * pr.height, 1e-3f);
            // A ray through the point passes it.
            const eng::Ray r = cam->ScreenPointToRay(sp);
            // The projection onto the ray is the distance to the point only if the direction has
            // unit length, so this checks that as well.
            const float along = Vector3::Dot(p - r.origin, r.direction);
            ExpectNear(r.GetPoint(along), p, 1e-3f);
        }
        eng::DestroyImmediate(cam->sceneObject());
    }
}

TEST_F(CameraTest, ViewCentreAndBehind)
{
    for (bool ortho : {false, true}) {
        Camera* cam = Make(ortho, {0, 0, 1, 1});
        const eng::Transform* t = cam->transform();
        for (float d : {0.3f, 5.0f, 250.0f}) {
            ExpectNear(cam->WorldToViewportPoint(t->position() + t->forward() * d), {0.5f, 0.5f, d}, 1e-4f);
        }
        // Depth is signed: 4 units behind gives -4, and the step along up adds nothing to it.
        const Vector3 behind = cam->WorldToViewportPoint(t->position() - t->forward() * 4 + t->up());
        EXPECT_NEAR(behind.z, -4.0f, 1e-4f);
        // Half of 1280 x 720, so the point lies on the axis, 7 units ahead.
        const Vector3 centre = cam->ScreenToWorldPoint({640, 360, 7});
        ExpectNear(centre, t->position() + t->forward() * 7, 1e-4f);
        eng::DestroyImmediate(cam->sceneObject());
    }
}

TEST_F(CameraTest, ViewportRaysAndProjection)
{
    Camera* persp = Make(false, {0, 0, 1, 1});
    const eng::Ray mid = persp->ViewportPointToRay({0.5f, 0.5f, 0});
    ExpectNear(mid.direction, persp->transform()->forward(), 1e-5f);
    ExpectNear(mid.origin, persp->transform()->position() + persp->transform()->forward() * persp->nearClipPlane, 1e-5f);
    // The top edge of the viewport is half the vertical field of view above the axis.
    const eng::Ray top = persp->ViewportPointToRay({0.5f, 1.0f, 0});
    // Half of the 50 degrees set in Make.
    EXPECT_NEAR(Vector3::Angle(top.direction, mid.direction), 25.0f, 1e-3f);
    EXPECT_NEAR(persp->aspect(), 1280.0f / 720.0f, 1e-6f);

    Camera* ortho = Make(true, {0, 0, 1, 1});
    const eng::Ray a = ortho->ViewportPointToRay({0, 0, 0}), b = ortho->ViewportPointToRay({1, 1, 0});
    ExpectNear(a.direction, b.direction, 1e-6f); // parallel rays
    // The rays start at opposite corners. The dot product with up drops the sideways part and
    // leaves the full height, 2 x 6 = 12.
    EXPECT_NEAR(Vector3::Dot(b.origin - a.origin, ortho->transform()->up()), 12.0f, 1e-4f); // 2 x size

    // View space looks down -z: a point in front has negative view z; clip z of near / far is -1 / 1.
    const Vector3 front = persp->transform()->position() + persp->transform()->forward() * persp->nearClipPlane;
    const Vector3 v = persp->worldToCameraMatrix().MultiplyPoint3x4(front);
    EXPECT_NEAR(v.z, -persp->nearClipPlane, 1e-5f);
    EXPECT_NEAR(persp->projectionMatrix().MultiplyPoint(v).z, -1.0f, 1e-4f);
}

TEST_F(CameraTest, FrustumCornersInCyclicOrder)
{
    Camera* cam = Make(false, {0, 0, 1, 1});
    Vector3 c[4];
    cam->CalculateFrustumCorners({0, 0, 1, 1}, 10, eng::MonoOrStereoscopicEye::Mono, c);
    // Half the height at distance 10 is 10 x tan(25 degrees) = 4.663, and half the width is that
    // times 16/9, 8.290.
    const float h = 10 * std::tan(25 * eng::Mathf::Deg2Rad), w = h * cam->aspect();
    ExpectNear(c[0], {-w, -h, 10}, 1e-4f); // bottom-left
    ExpectNear(c[1], {-w, h, 10}, 1e-4f);  // top-left
    ExpectNear(c[2], {w, h, 10}, 1e-4f);   // top-right
    ExpectNear(c[3], {w, -h, 10}, 1e-4f);  // bottom-right
    // Each corner is where the viewport corner lands at that distance.
    const Vector3 world = cam->transform()->TransformPoint(c[2]);
    ExpectNear(cam->WorldToViewportPoint(world), {1, 1, 10}, 1e-4f);
}

TEST_F(CameraTest, MainCameraAndScreen)
{
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = Make(false, {0, 0, 1, 1});
    Camera* b = Make(false, {0, 0, 1, 1});
    b->sceneObject()->SetTag("MainCamera");
    // Cameras are listed by rising depth, so b comes before a although it was made later.
    b->depth = -1;
    EXPECT_EQ(Camera::main(), b);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a}));
    b->SetEnabled(false);
    // Camera a is still enabled but has no MainCamera tag, so it does not step in.
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(eng::Screen::width(), 1280);
    eng::Screen::SetResolution(800, 600);
    // A full viewport follows the new screen width, for a camera made before the change too.
    EXPECT_EQ(a->pixelRect().width, 800.0f);
}

} // namespace
