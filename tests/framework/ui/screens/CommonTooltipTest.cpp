// Tooltip placement: a table over the pure placement (side, bubble, arrow, arrow rotation checked against
// glm), and the screen on the authored foreground layer (out of sight until the end of the frame, the
// written-back side, closing while not Ready).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "framework/ui/screens/CommonTooltip.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/CommonKit.h"

namespace orn::testing {
namespace {

using A = CommonTooltipLogic::Alignment;
using FS = GUIFrame::FrameState;
constexpr float EPS = 1e-5f;

// The arrow's base rotation followed by `extra` degrees about the forward axis, built with glm.
glm::quat ExpectedRotation(float extra) {
    const glm::vec3 right(1, 0, 0), up(0, 1, 0), fwd(0, 0, 1);
    glm::quat q = glm::angleAxis(glm::radians(180.0f), right);
    q = q * glm::angleAxis(glm::radians(0.0f), up);
    q = q * glm::angleAxis(glm::radians(90.0f), fwd);
    return q * glm::angleAxis(glm::radians(extra), fwd);
}

void ExpectSameRotation(const eng::Quaternion& got, const glm::quat& want, const std::string& name) {
    // q and -q are the same rotation.
    const float sign = (got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(got.x, sign * want.x, EPS) << name;
    EXPECT_NEAR(got.y, sign * want.y, EPS) << name;
    EXPECT_NEAR(got.z, sign * want.z, EPS) << name;
    EXPECT_NEAR(got.w, sign * want.w, EPS) << name;
}

TEST(CommonTooltipPlacementTest, SideBubbleArrowAndRotation) {
    // An unscaled 1280x720 canvas whose parent origin is its centre; background 300x100, arrow 40 long,
    // offset (20, 10).
    struct Case {
        const char* name;
        A request;
        eng::Vector2 point;
        float bgWidth;
        A side;
        eng::Vector2 bubble;
        eng::Vector2 arrow;
        bool arrowShown;
        float extra;
    };
    const Case cases[] = {
        {"horizontal at 0.8w", A::Horizontal, {1024, 360}, 300, A::Right, {174, 0}, {160, 0}, true, 0},
        {"horizontal at 0.5w", A::Horizontal, {640, 360}, 300, A::Left, {210, 0}, {-160, 0}, true, 180},
        {"5 under the top", A::Horizontal, {1024, 715}, 300, A::Right, {174, 300}, {160, 55}, true, 0},
        {"vertical, lower half", A::Vertical, {640, 200}, 300, A::Bottom, {0, -60}, {0, -60}, true, 90},
        {"vertical, upper half", A::Vertical, {640, 500}, 300, A::Top, {0, 40}, {0, 60}, true, -90},
        {"top at the left edge", A::Vertical, {20, 500}, 300, A::Top, {-480, 40}, {-140, 60}, true, -90},
        {"center: no arrow, no clamp",
         A::Center,
         {1200, 700},
         300,
         A::Center,
         {350, 340},
         {1200, 700},
         false,
         0},
        {"resolved side kept", A::Left, {1200, 360}, 300, A::Left, {480, 0}, {-160, 0}, true, 180},
        // Wider than the canvas: lo = 70, hi = -70; lo only for points below lo.
        {"too wide, below lo", A::Right, {1024, 360}, 1400, A::Right, {70, 0}, {710, 0}, true, 0},
        {"too wide, above lo", A::Left, {640, 360}, 1400, A::Left, {-70, 0}, {-710, 0}, true, 180},
    };
    CommonTooltipLogic logic;
    for (const Case& c : cases) {
        CommonTooltipLogic::PlacementInput in{};
        in.screenSize = {1280, 720};
        in.screenPoint = c.point;
        in.offset = {20, 10};
        in.alignment = c.request;
        in.localPoint = {c.point.x - 640, c.point.y - 360};
        in.bounds = {c.bgWidth, 100};
        in.backgroundWidth = c.bgWidth;
        in.backgroundHeight = 100;
        in.arrowWidth = 40;
        in.canvasSize = {1280, 720};
        const CommonTooltipLogic::Placement out = logic.ComputePlacement(in);
        EXPECT_EQ(out.side, c.side) << c.name;
        EXPECT_NEAR(out.bubble.x, c.bubble.x, EPS) << c.name;
        EXPECT_NEAR(out.bubble.y, c.bubble.y, EPS) << c.name;
        EXPECT_NEAR(out.arrow.x, c.arrow.x, EPS) << c.name;
        EXPECT_NEAR(out.arrow.y, c.arrow.y, EPS) << c.name;
        EXPECT_EQ(out.arrowShown, c.arrowShown) << c.name;
        ExpectSameRotation(out.arrowRotation, ExpectedRotation(c.extra), c.name);
    }
}

TEST(CommonTooltipPlacementTest, ClampFollowsLoThenHi) {
    struct Case {
        float x, lo, hi, want;
    };
    const Case cases[] = {{5, 0, 10, 5},      {-1, 0, 10, 0},     {11, 0, 10, 10},   {0, 70, -70, 70},
                          {80, 70, -70, -70}, {-80, 70, -70, 70}, {70, 70, -70, -70}};
    for (const Case& c : cases)
        EXPECT_EQ(CommonTooltipLogic::ClampEdge(c.x, c.lo, c.hi), c.want)
            << c.x << " in " << c.lo << ".." << c.hi;
}

class CommonTooltipTest : public GuiFixture {
protected:
    CommonTooltipTest() {
        Prepare(*GUIFrameLayerConfig::LoadBuiltin());
        AddScreen(guikit::Tooltip());
    }
    GUIFrame* Frame() { return fm().GetFrame(CommonTooltipLogic::RES_ID); }
    eng::RectTransform* RootRect() { return dynamic_cast<eng::RectTransform*>(Frame()->Root()->transform()); }
    eng::RectTransform* Child(const char* path) {
        return dynamic_cast<eng::RectTransform*>(Frame()->Root()->transform()->Find(path));
    }
    bool StepTo(FS s) {
        return th().StepUntil([&] { return Frame() && Frame()->State() == s; }, 30);
    }
};

TEST_F(CommonTooltipTest, PlacedAtTheEndOfTheFrameItsTransitionBegins) {
    const float w = static_cast<float>(eng::Screen::width());
    const float h = static_cast<float>(eng::Screen::height());
    auto cfg = std::make_shared<CommonTooltipLogic::Config>();
    cfg->message = "hold";
    cfg->alignment = A::Horizontal;
    cfg->screenPoint = {w * 0.8f, h * 0.5f};
    cfg->offset = {20, 10};
    eng::Vector2 atTransition{-1, -1};
    fm().AddStateChangedHandler([&](const GUIFrameInfoPtr& info, FS s) {
        if (info->ID == CommonTooltipLogic::RES_ID && s == FS::TransitionIn)
            atTransition = RootRect()->anchoredPosition();
    });
    CommonTooltipLogic::Open(cfg);
    ASSERT_TRUE(StepTo(FS::Ready));
    EXPECT_EQ(atTransition, (eng::Vector2{2 * w, 2 * h})) << "out of sight until the end of the frame";
    th().Step();
    EXPECT_EQ(cfg->alignment, A::Right) << "the resolved side is written back";
    auto* logic = dynamic_cast<CommonTooltipLogic*>(Frame()->Logic());
    EXPECT_EQ(logic->contentTxt()->text(), "hold");
    // Canvas units per screen pixel (the authored layers scale to their reference size).
    eng::Canvas* canvas = eng::Canvas::Of(RootRect()->parent()->sceneObject());
    ASSERT_NE(canvas, nullptr);
    const float k = canvas->rectTransform()->rect().width / w;
    // Right of the centre line: the bubble sits Wb/2 + Wa + offset.x left of the point.
    const eng::Vector2 p = RootRect()->anchoredPosition();
    EXPECT_NEAR(p.x, w * 0.3f * k - (150 + 40 + 20), 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    EXPECT_NEAR(Child("pointer_img")->anchoredPosition().x, 150 + 20 - 10, 1e-3f);
    EXPECT_TRUE(Child("pointer_img")->sceneObject()->activeSelf());
    ExpectSameRotation(Child("pointer_img")->rotation(), ExpectedRotation(0), "arrow");

    // Reopened with the same Config on the other half: the side resolved first is kept.
    CommonTooltipLogic::Close();
    ASSERT_TRUE(StepTo(FS::Hide));
    cfg->screenPoint = {w * 0.2f, h * 0.5f};
    CommonTooltipLogic::Open(cfg);
    ASSERT_TRUE(StepTo(FS::Ready));
    th().Step();
    EXPECT_EQ(cfg->alignment, A::Right);
    EXPECT_NEAR(RootRect()->anchoredPosition().x, -w * 0.3f * k - 210, 1e-3f);
}

TEST_F(CommonTooltipTest, CloseWhileNotReadyIsRefused) {
    auto cfg = std::make_shared<CommonTooltipLogic::Config>();
    cfg->alignment = A::Center;
    CommonTooltipLogic::Open(cfg);
    CommonTooltipLogic::Close();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "frame is not ready,u should not close:ui_tooltip"));
    ASSERT_TRUE(StepTo(FS::Ready));
    th().Step();
    EXPECT_FALSE(Child("pointer_img")->sceneObject()->activeSelf()) << "center shows no arrow";
    CommonTooltipLogic::Close();
    EXPECT_TRUE(StepTo(FS::Hide));
}

// The frame is destroyed as its transition in begins, before the end of that frame where the placement would
// run: the placement finds no logic and resolves nothing. The next tooltip is placed as usual.
TEST_F(CommonTooltipTest, PlacementForAGoneLogicDoesNothing) {
    auto cfg = std::make_shared<CommonTooltipLogic::Config>();
    cfg->alignment = A::Horizontal;
    cfg->screenPoint = {100, 100};
    bool destroyOnShow = true, destroyed = false;
    std::weak_ptr<GUIFrameLogic> logic;
    const auto handler = fm().AddStateChangedHandler([&](const GUIFrameInfoPtr& info, FS s) {
        if (!destroyOnShow || info->ID != CommonTooltipLogic::RES_ID || s != FS::TransitionIn) return;
        destroyOnShow = false;
        logic = info->Logic;
        fm().Destroy(CommonTooltipLogic::RES_ID);
        destroyed = true;
    });
    CommonTooltipLogic::Open(cfg);
    ASSERT_TRUE(th().StepUntil([&] { return destroyed; }, 30));
    th().Step(2);
    EXPECT_TRUE(logic.expired()) << "the logic went with its frame";
    EXPECT_EQ(cfg->alignment, A::Horizontal) << "no placement ran: the side was never resolved";
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
    CommonTooltipLogic::Close(); // no frame: nothing
    EXPECT_EQ(Frame(), nullptr);

    auto next = std::make_shared<CommonTooltipLogic::Config>(*cfg);
    CommonTooltipLogic::Open(next);
    ASSERT_TRUE(StepTo(FS::Ready));
    th().Step();
    EXPECT_EQ(next->alignment, A::Left) << "a live logic places its tooltip";
    fm().RemoveStateChangedHandler(handler);
}

} // namespace
} // namespace orn::testing
