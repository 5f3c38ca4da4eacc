/*
 * Checks the geometry of UI rectangles: size and position from anchors, pivot and size delta, the
 * placing of canvases, the conversion of screen points to local ones, and scaling to the screen.
 * Tables of hand-worked numbers or small hierarchies are set up and the results read back, in some
 * tests after a frame step. An overlay canvas here is 1920 by 1080 units with its centre at world
 * (960, 540), so its world units equal screen pixels. The scaler test makes its own host with a
 * wider screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/camera/Camera.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using eng::Rect;
using eng::RectTransform;
using eng::Vector2;
using eng::Vector3;

constexpr float kEps = 1e-4f;

// Failures are reported at these lines and not at the caller's, so tables of cases pair it with
// SCOPED_TRACE.
void ExpectNear(Vector2 a, Vector2 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

void ExpectNear(Vector3 a, Vector3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class RectTransformTest : public uitest::UiTest {};

TEST_F(RectTransformTest, RectLocalPositionAndWorldCornersOnOverlayCanvas) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        // Relative to the pivot: with the pivot in the middle a 100 by 50 box starts at (-50,
        // -25), with the pivot at the bottom left it starts at (0, 0).
        Rect rect;
        Vector2 localPosition;
        Vector2 worldMin, worldMax;
    };
    // Size is the parent's size times the anchor span plus sizeDelta. For the horizontal stretch
    // the width is 1920 - 60 = 1860 and, as the anchors coincide in y, the height is 80. Its pivot
    // is on its left edge, 30 in from the canvas's, so local x is -960 + 30 = -930 and world x is
    // 30; the right edge lies at 30 + 1860 = 1890. In y it is centred, from 540 - 40 = 500 to 580.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {-50, -25, 100, 50},
         {0, 0},
         {910, 515},
         {1010, 565}},
        {"bottom-left corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {100, 50},
         {0, 0, 100, 50},
         {-950, -520},
         {10, 20},
         {110, 70}},
        {"full stretch with insets",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {-950, -520, 1900, 1040},
         {0, 0},
         {10, 20},
         {1910, 1060}},
        {"top-right pivot",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {200, 100},
         {-200, -100, 200, 100},
         {955, 535},
         {1715, 975},
         {1915, 1075}},
        {"horizontal stretch",
         {0, 0.5f},
         {1, 0.5f},
         {0, 0.5f},
         {30, 0},
         {-60, 80},
         {0, -40, 1860, 80},
         {-930, 0},
         {30, 500},
         {1890, 580}},
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::SceneObject* o = UiObject(c.name, canvas->sceneObject());
        RectTransform* rt = Rt(o);
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);

        Rect r = rt->rect();
        EXPECT_NEAR(r.x, c.rect.x, kEps);
        EXPECT_NEAR(r.y, c.rect.y, kEps);
        EXPECT_NEAR(r.width, c.rect.width, kEps);
        EXPECT_NEAR(r.height, c.rect.height, kEps);
        ExpectNear(Vector2(rt->localPosition()), c.localPosition);
        ExpectNear(rt->anchoredPosition(), c.anchoredPosition);
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        // Corners run clockwise from the bottom left: bottom left, top left, top right, bottom
        // right.
        ExpectNear(Vector2(corners[0]), c.worldMin);
        ExpectNear(Vector2(corners[1]), {c.worldMin.x, c.worldMax.y});
        ExpectNear(Vector2(corners[2]), c.worldMax);
        ExpectNear(Vector2(corners[3]), {c.worldMax.x, c.worldMin.y});
    }
}

// Whatever moved a root overlay canvas since the last frame, the late phase places it again (also when the
// move was read back in between, and when only something above it moved).
TEST_F(RectTransformTest, OverlayCanvasIsPlacedAgainAfterAnyMove) {
    struct Case {
        const char* name;
        void (*disturb)(eng::RectTransform* rt, eng::Transform* holder);
    };
    const Case cases[] = {
        {"position", [](eng::RectTransform* rt, eng::Transform*) { rt->SetPosition({5, 6, 7}); }},
        {"local scale", [](eng::RectTransform* rt, eng::Transform*) { rt->SetLocalScale({2, 2, 2}); }},
        {"rotation", [](eng::RectTransform* rt, eng::Transform*) { rt->SetLocalEulerAngles({0, 0, 30}); }},
        {"size", [](eng::RectTransform* rt, eng::Transform*) { rt->SetSizeDelta({10, 10}); }},
        {"pivot", [](eng::RectTransform* rt, eng::Transform*) { rt->SetPivot({0, 0}); }},
        {"anchors", [](eng::RectTransform* rt, eng::Transform*) { rt->SetAnchors({0, 0}, {1, 1}); }},
        {"moved holder", [](eng::RectTransform*, eng::Transform* holder) { holder->SetPosition({100, 0, 0}); }},
    };
    eng::SceneObject* holder = eng::SceneObject::Create("Holder");
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::RectTransform* rt = Rt(canvas->sceneObject());
    rt->SetParent(holder->transform(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        th.Step();
        ExpectNear(rt->position(), {960, 540, 0});
        c.disturb(rt, holder->transform());
        (void)rt->position(); // read back: world values current again
        (void)rt->rotation();
        th.Step();
        // Again right after the placement wrote, before anything read the result.
        c.disturb(rt, holder->transform());
        th.Step();
        // The same position is expected in the holder's case, with the holder still at x = 100, so
        // the placement has to work in world space and make up for what is above the canvas.
        ExpectNear(rt->position(), {960, 540, 0});
        ExpectNear(rt->lossyScale(), {1, 1, 1});
        EXPECT_NEAR(rt->rotation().z, 0.0f, kEps);
        EXPECT_EQ(rt->rect().width, 1920.0f);
        EXPECT_EQ(rt->rect().height, 1080.0f);
        EXPECT_EQ(rt->pivot().x, 0.5f);
        EXPECT_EQ(rt->anchorMax().x, 0.0f);
        holder->transform()->SetPosition({0, 0, 0});
    }
}

TEST_F(RectTransformTest, SetSizeWithCurrentAnchorsChangesOnlySizeDelta) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Rt(UiObject("Bar", canvas->sceneObject()));
    rt->SetAnchors({0, 0.5f}, {1, 0.5f});
    rt->SetPivot({0, 0.5f});
    rt->SetSizeDelta({-60, 80});
    rt->SetAnchoredPosition({30, 0});

    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 1000);
    // The anchors span the full width of 1920, so a width of 1000 takes a size delta of 1000 -
    // 1920 = -920.
    ExpectNear(rt->sizeDelta(), {1000 - 1920, 80});
    ExpectNear(rt->anchoredPosition(), {30, 0});
    ExpectNear(rt->anchorMin(), {0, 0.5f});
    ExpectNear(rt->anchorMax(), {1, 0.5f});
    EXPECT_NEAR(rt->rect().width, 1000, kEps);

    // In y the anchors meet, the span is 0 and the size delta is the height itself.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 10);
    ExpectNear(rt->sizeDelta(), {1000 - 1920, 10});
    ExpectNear(rt->anchoredPosition(), {30, 0});
}

TEST_F(RectTransformTest, ParentResizeKeepsChildAnchoredPositionsAndStretchesChildren) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = Rt(Box("Panel", canvas->sceneObject(), {0, 0}, {400, 200}));
    RectTransform* stretched = Rt(UiObject("Fill", parent->sceneObject()));
    stretched->SetAnchors({0, 0}, {1, 1});
    stretched->SetSizeDelta({-10, -10});
    RectTransform* corner = Rt(UiObject("Corner", stretched->sceneObject()));
    // Pinned to the top right of the stretched rect, so it moves when that grows while its
    // anchored position stays the same.
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetSizeDelta({20, 20});
    corner->SetAnchoredPosition({-15, -15});

    parent->SetSizeDelta({600, 300});
    // The fill is 10 smaller than its parent on each axis: 600 - 10 and 300 - 10. No step lies
    // between the resize and these reads, so the new size has to show at once.
    EXPECT_NEAR(stretched->rect().width, 590, kEps);
    EXPECT_NEAR(stretched->rect().height, 290, kEps);
    ExpectNear(corner->anchoredPosition(), {-15, -15});
    // The corner follows the top-right of the grown fill: fill half size (295, 145) minus 15.
    ExpectNear(Vector2(corner->localPosition()), {280, 130});
}

TEST_F(RectTransformTest, ScreenPointToLocalWithoutCamera) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Rt(Box("Box", canvas->sceneObject(), {100, 50}, {200, 100}));
    Vector2 local;
    ASSERT_TRUE(eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *rt, uitest::UiTest::Screen({110, 55}), nullptr, local));
    ExpectNear(local, {10, 5});
    // The box covers 0 to 200 in x and 0 to 100 in y, measured from the canvas centre; the first
    // point is just inside, the second is 1 past the right edge.
    EXPECT_TRUE(eng::RectTransformUtility::RectangleContainsScreenPoint(*rt, Screen({199, 99}), nullptr));
    EXPECT_FALSE(eng::RectTransformUtility::RectangleContainsScreenPoint(*rt, Screen({201, 50}), nullptr));

    // Depth does not matter in overlay space, a tilt does: a rect pushed far back and turned about y
    // still maps the screen point onto its own plane.
    rt->SetLocalPosition({rt->localPosition().x, rt->localPosition().y, -5000});
    rt->SetLocalEulerAngles({0, 60, 0});
    // Turned by 60 degrees, local x shrinks on screen by cos 60 = 0.5: local 10 appears 5 from the
    // pivot, at 100 + 5 = 105.
    ASSERT_TRUE(eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, Screen({105, 55}), nullptr,
                                                                              local));
    ExpectNear(local, {10, 5}, 1e-3f);
    // At 90 degrees the rect's plane runs along the line of sight, so the function reports
    // failure.
    rt->SetLocalEulerAngles({0, 90, 0});
    EXPECT_FALSE(
        eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, Screen({105, 55}), nullptr, local))
        << "edge-on: no single point";
}

TEST_F(RectTransformTest, ScreenPointToLocalThroughCameraAtPlaneDistance) {
    eng::SceneObject* camObj = eng::SceneObject::Create("Camera");
    // Moved and turned off the axes, so a conversion that ignored the camera's own transform would
    // miss.
    camObj->transform()->SetPosition({3, -2, 5});
    camObj->transform()->SetEulerAngles({10, 30, 0});
    auto* cam = camObj->AddComponent<eng::Camera>();
    eng::Canvas* canvas = MakeCanvas("Canvas", 0, eng::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(0.5f);
    RectTransform* rt = Rt(Box("Box", canvas->sceneObject(), {100, 50}, {200, 100}));

    // The canvas fills the view at the plane distance, so canvas units are still screen pixels.
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 1920, kEps);
    ExpectNear(cam->WorldToScreenPoint(canvas->transform()->position()), {960, 540, 0.5f}, 1e-3f);

    Vector2 local;
    ASSERT_TRUE(
        eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, Screen({110, 55}), cam, local));
    ExpectNear(local, {10, 5}, 1e-3f);
    // Outside the box, yet still converted: the function works on the rect's endless plane. The
    // result is -100 - 100 = -200 and -80 - 50 = -130.
    ASSERT_TRUE(
        eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, Screen({-100, -80}), cam, local));
    ExpectNear(local, {-200, -130}, 1e-3f);
}

TEST_F(RectTransformTest, ScreenPointToLocalUnderRotatedScaledParent) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* pivot = Box("Pivot", canvas->sceneObject(), {0, 0}, {100, 100});
    Rt(pivot)->SetLocalEulerAngles({0, 0, 90});
    Rt(pivot)->SetLocalScale({2, 2, 2});
    RectTransform* child = Rt(Box("Child", pivot, {50, 0}, {40, 40}));

    // Child-local (5, 3) is parent-local (55, 3): scaled (110, 6), turned a quarter about z.
    Vector3 world = child->TransformPoint({5, 3, 0});
    ExpectNear(Vector2(world), {960 - 6, 540 + 110});
    Vector2 local;
    ASSERT_TRUE(eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*child, Vector2(world), nullptr,
                                                                              local));
    ExpectNear(local, {5, 3});
    // Its world rectangle is 80 x 80 and turned: corners land on the far side of the canvas centre's x.
    Vector3 corners[4];
    child->GetWorldCorners(corners);
    // Corner (-20, -20) is (30, -20) in the parent, (60, -40) scaled and (40, 60) turned. The
    // opposite corner goes through (70, 20) and (140, 40) to (-40, 140).
    ExpectNear(Vector2(corners[0]), {960 + 40, 540 + 60});
    ExpectNear(Vector2(corners[2]), {960 - 40, 540 + 140});
}

TEST_F(RectTransformTest, RelativeBoundsEncloseLargerChild) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* panel = Box("Panel", canvas->sceneObject(), {300, 200}, {100, 100});
    Box("Wide", panel, {10, 0}, {300, 50});
    eng::Bounds b = eng::RectTransformUtility::CalculateRelativeRectTransformBounds(*panel->transform(),
                                                                                    *panel->transform());
    // Wide reaches from 10 - 150 = -140 to 160 in x and sets the width; in y its 25 is less than
    // the panel's 50, so the panel sets the height.
    ExpectNear(b.min(), {-140, -50, 0});
    ExpectNear(b.max(), {160, 50, 0});
}

struct ScalerCase {
    const char* name;
    // 0 follows the width, 1 the height, and values between blend the two.
    float match;
    float scale;
    Vector2 canvasSize;
};

class CanvasScalerTest : public ::testing::TestWithParam<ScalerCase> {};

TEST_P(CanvasScalerTest, ScalesWithScreenSize) {
    eng::TestHostOptions o;
    o.screenWidth = 2340;
    o.screenHeight = 1080;
    eng::TestHost th(o);
    eng::SceneObject* obj = eng::SceneObject::Create("Canvas");
    obj->AddComponent<RectTransform>();
    auto* canvas = obj->AddComponent<eng::Canvas>();
    auto* scaler = obj->AddComponent<eng::CanvasScaler>();
    scaler->uiScaleMode = eng::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    scaler->matchWidthOrHeight = GetParam().match;
    th.Step();

    EXPECT_NEAR(canvas->scaleFactor(), GetParam().scale, 1e-5f);
    Rect r = canvas->rectTransform()->rect();
    EXPECT_NEAR(r.width, GetParam().canvasSize.x, 1e-2f);
    // The wider tolerance leaves room for the rounded 886.15; the exact height is 1080 / 1.21875 =
    // 886.1538.
    EXPECT_NEAR(r.height, GetParam().canvasSize.y, 1e-2f);
    // The scaled canvas still covers the whole screen.
    Vector3 corners[4];
    canvas->rectTransform()->GetWorldCorners(corners);
    ExpectNear(Vector2(corners[2]), {2340, 1080}, 1e-2f);
}

// Against the 1920 by 1080 reference the width ratio is 2340 / 1920 = 1.21875 and the height ratio
// 1. Half way, the expected scale is the geometric mean, about 1.104, not the average of 1.109,
// which gives a canvas of roughly 2119.6 by 978.3. The lambda uses the case name as the test's
// suffix, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Match, CanvasScalerTest,
                         ::testing::Values(ScalerCase{"height", 1.0f, 1.0f, {2340, 1080}},
                                           ScalerCase{"width", 0.0f, 1.21875f, {1920, 886.15f}},
                                           ScalerCase{
                                               "half",
                                               0.5f,
                                               std::sqrt(1.21875f),
                                               {2340 / std::sqrt(1.21875f), 1080 / std::sqrt(1.21875f)}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
