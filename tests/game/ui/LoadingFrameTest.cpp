// The fade loading frame and the reconnect notice.
#include <gtest/gtest.h>

#include "framework/core/log/Logger.h"
#include "game/ui/LoadingFrameLogic.h"
#include "platform/engine/ui/Canvas.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

constexpr const char* FADE = "ui_fade_loading";

class LoadingFrameTest : public UiTest {
protected:
    LoadingFrameTest() { AddScreen(skarnkit::FadeScreen(FADE)); }
    float Alpha() { return Root(FADE)->GetComponent<eng::CanvasGroup>()->alpha; }
    std::shared_ptr<LoadingFrameLogic> LoadFade() {
        auto logic = std::make_shared<LoadingFrameLogic>();
        fm().Load(Info(FADE, "ui_foreground", logic));
        EXPECT_TRUE(StepTo(FADE, FS::Loaded));
        return logic;
    }
};

TEST_F(LoadingFrameTest, FadesInThenOutAndCloses) {
    auto logic = LoadFade();
    logic->StartLoading();
    th().Step(12); // 0.2 s
    EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
    EXPECT_EQ(StateOf(FADE), FS::Ready);
    th().Step(12);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    logic->EndLoading();
    th().Step(12);
    EXPECT_NEAR(Alpha(), 0.5f, 0.05f);
    EXPECT_EQ(StateOf(FADE), FS::Ready);
    ASSERT_TRUE(StepTo(FADE, FS::Hide, 15));
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
}

TEST_F(LoadingFrameTest, StartDuringFadeOutCancelsTheClose) {
    auto logic = LoadFade();
    logic->StartLoading();
    th().Step(30);
    logic->EndLoading();
    th().Step(12);
    logic->StartLoading();
    EXPECT_FLOAT_EQ(Alpha(), 0.0f) << "fades in again from transparent";
    th().Step(60);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_EQ(StateOf(FADE), FS::Ready);
}

TEST_F(LoadingFrameTest, CallsBeforeTheRootWarnAndDoNothing) {
    LoadingFrameLogic logic;
    logic.StartLoading();
    logic.EndLoading();
    EXPECT_TRUE(Warned("loading frame root not loaded, ignored: StartLoading"));
    EXPECT_TRUE(Warned("loading frame root not loaded, ignored: EndLoading"));
}

TEST_F(LoadingFrameTest, ReconnectNoticeLifeCycle) {
    AddScreen(skarnkit::FadeScreen(ReconnStageFrameLogic::RES_ID));
    const std::string id = ReconnStageFrameLogic::RES_ID;
    orn::GUIFrameInfoPtr info = ReconnStageFrameLogic::MakeInfo();
    EXPECT_TRUE(info->Persistent);
    EXPECT_TRUE(info->BackwardForbidden);
    EXPECT_EQ(info->ClosedType, orn::GUIFrameClosedType::Deactive);
    EXPECT_EQ(info->Layer, Layer("ui_foreground"));
    fm().Load(info);
    ASSERT_TRUE(StepTo(id, FS::Loaded));
    th().Step(3);
    EXPECT_EQ(StateOf(id), FS::Loaded) << "loading does not show it";
    fm().Open(id);
    ASSERT_TRUE(StepTo(id, FS::Ready));
    fm().Close(id, nullptr, true);
    ASSERT_TRUE(StepTo(id, FS::Hide));
    fm().GCFrames();
    EXPECT_NE(Frame(id), nullptr) << "persistent";
    fm().Destroy(id);
    EXPECT_TRUE(th().StepUntil([&] { return Frame(id) == nullptr; }, 10));
}

} // namespace
} // namespace skarn::test
