// The stored graphics choice and its popup: marks, requests, storing only on the server's answer, and the
// delayed close.
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"

#include <gtest/gtest.h>

#include "framework/core/scene/SceneMgr.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "platform/engine/app/Prefs.h"
#include "protocol/device_report.pb.h"
#include "tests/game/social/settings/SettingsFixture.h"

namespace skarn::test {
namespace {

using G = UserSettingGraphicsLogic;
// The four choice buttons, and the Border inside each that marks it, are found below this path.
const char* const CONTENT = "Body/Scroll View/Viewport/Content/";

// The stored choice needs only the preferences, so these tests run without the app and its
// screens.
class GraphicsLevelTest : public orn::testing::CoreFixture {};

TEST_F(GraphicsLevelTest, StoredQualityGivesTheServerLevelAndTheLabel) {
    EXPECT_FALSE(eng::Prefs::HasKey(G::PREF_KEY));
    // A missing key reads as auto, which has level 0.
    EXPECT_EQ(G::GetQuanlilty(), "auto");
    EXPECT_EQ(G::GetQuanliltyLevel(), 0);
    EXPECT_EQ(G::GetUIText(), "MS_ID_USER_SETTING_GRAPHICS_AUTO");
    struct Case {
        const char* stored;
        int level;
        const char* label;
    };
    // The comparison is case-sensitive: "high" gives level 10, while "High" falls back to level 0
    // and the AUTO label. The text itself is returned as it was stored, even when it is not a
    // known choice.
    for (const Case& c : {Case{"high", 10, "HIGH"}, Case{"medium", 5, "MEDIUM"}, Case{"low", 1, "LOW"},
                          Case{"High", 0, "AUTO"}, Case{"auto", 0, "AUTO"}, Case{"", 0, "AUTO"}}) {
        SCOPED_TRACE(c.stored);
        G::SetQuanlity(c.stored);
        EXPECT_EQ(G::GetQuanlilty(), c.stored);
        EXPECT_EQ(G::GetQuanliltyLevel(), c.level);
        EXPECT_EQ(G::GetUIText(), std::string("MS_ID_USER_SETTING_GRAPHICS_") + c.label);
    }
}

TEST_F(GraphicsLevelTest, AStoredChoiceIsSavedAtOnceAndReadByTheNextHost) {
    G::SetQuanlity("high");
    // Nothing saves explicitly before the restart, so the value survives only if SetQuanlity wrote
    // it out itself.
    th().Restart();
    EXPECT_EQ(G::GetQuanlilty(), "high");
    EXPECT_EQ(G::GetQuanliltyLevel(), 10);
}

class GraphicsPopupTest : public SettingsTest {
protected:
    // UseServer comes first because it creates world. The profile for level 10 carries a shaderlod
    // of 600, which a later test looks for to see that the answer was applied.
    void SetUp() override {
        UseServer();
        gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
        render = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
        render->OnStart();
        proto::PerformanceProfile high;
        high.set_shaderlod(600);
        world->SetPerformanceProfile(10, high);
    }
    void TearDown() override {
        // Runs before the base teardown, while the scene manager still owns the render manager.
        render->OnDestroy();
        SettingsTest::TearDown();
    }
    GlobalRenderMgr* render = nullptr;
    // Goes through the panel's own button, as a player would. The panel is opened once per test
    // and then reused.
    G* Open() {
        if (panel == nullptr) panel = OpenPanel();
        EXPECT_NE(panel, nullptr);
        panel->OnGraphicsBtnClick();
        EXPECT_TRUE(StepTo(G::ID, FS::Ready));
        return Logic<G>(G::ID);
    }
    eng::Button* Btn(const char* name) {
        return ui::FindComp<eng::Button>(Root(G::ID), std::string(CONTENT) + name);
    }
    // A missing button or border counts as not marked.
    bool Marked(const char* name) {
        eng::SceneObject* b = ui::FindObj(Root(G::ID), std::string(CONTENT) + name + "/Border");
        return b != nullptr && b->activeSelf();
    }
    std::string GraphicsLabel() { return TextAt(UserSettingLogic::ID, Panel("System/Graphics/IconText/Text")); }
    std::size_t Sent(int level) { return world->Requests("/performance/profile/" + std::to_string(level)).size(); }
    UserSettingLogic* panel = nullptr;
};

TEST_F(GraphicsPopupTest, TheStoredChoiceIsMarkedAndCannotBeChosenAgain) {
    struct Case {
        const char* stored; // nullptr: no preference
        const char* marked; // nullptr: none
    };
    // The case without a preference has to come first, because the later ones store a value that
    // stays. "High" matches no choice, so nothing is marked and all four buttons can be pressed.
    for (const Case& c : {Case{nullptr, "Auto"}, Case{"low", "Low"}, Case{"High", nullptr}}) {
        SCOPED_TRACE(c.stored ? c.stored : "<none>");
        if (c.stored) G::SetQuanlity(c.stored);
        Open();
        for (const char* name : {"High", "Medium", "Low", "Auto"}) {
            const bool mark = c.marked != nullptr && std::string(c.marked) == name;
            EXPECT_EQ(Marked(name), mark) << name;
            EXPECT_EQ(Btn(name)->interactable(), !mark) << name;
        }
        Click(G::ID, "Title/CloseButton");
        // Waits until the frame is gone, so the next Open builds the popup again from the new
        // preference.
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(G::ID) == nullptr; }));
        th().Step(2);
    }
}

TEST_F(GraphicsPopupTest, ChoosingTheStoredChoiceSendsNothing) {
    G::SetQuanlity("medium");
    G* g = Open();
    // Calls the handler directly, since the button of the stored choice is not interactable.
    g->SelectMedium();
    th().Step(5);
    EXPECT_EQ(Sent(5), 0u);
    EXPECT_EQ(StateOf(G::ID), FS::Ready);
}

TEST_F(GraphicsPopupTest, AnAnsweredChoiceIsStoredRelabelsThePanelAndClosesAfter300ms) {
    Open();
    EXPECT_EQ(GraphicsLabel(), "MS_ID_USER_SETTING_GRAPHICS_AUTO");
    Click(G::ID, std::string(CONTENT) + "High");
    // No preference existed at the start, so the key's appearance is the sign that the answer has
    // arrived.
    ASSERT_TRUE(StepUntil([&] { return eng::Prefs::HasKey(G::PREF_KEY); }));
    EXPECT_EQ(Sent(10), 1u);
    EXPECT_EQ(render->PerformanceMgr()->Profile().shaderlod(), 600);
    EXPECT_EQ(G::GetQuanlilty(), "high");
    EXPECT_EQ(GraphicsLabel(), "MS_ID_USER_SETTING_GRAPHICS_HIGH");
    EXPECT_TRUE(Marked("High"));
    // 0.25 s is short of the 300 ms delay; the further 0.1 s makes 0.35 s and passes it.
    th().StepFor(0.25);
    EXPECT_EQ(StateOf(G::ID), FS::Ready) << "not before 300 ms";
    th().StepFor(0.1);
    EXPECT_TRUE(StepTo(G::ID, FS::Closed));
    EXPECT_EQ(StateOf(UserSettingLogic::ID), FS::Ready);
}

TEST_F(GraphicsPopupTest, ARefusalStoresNothingOnlyAutomaticStillCloses) {
    world->FailPath("/performance/profile/10", 30);
    world->FailPath("/performance/profile/0", 30);
    G::SetQuanlity("low");
    G* g = Open();
    g->SelectHigh();
    ASSERT_TRUE(StepUntil([&] { return hooks.toast.shown.size() == 1; }));
    // Longer than the close delay, so a popup that is still Ready shows that no timer was started.
    th().StepFor(0.5);
    EXPECT_EQ(StateOf(G::ID), FS::Ready);
    EXPECT_EQ(G::GetQuanlilty(), "low");
    EXPECT_EQ(Sent(10), 1u);

    // Automatic is refused as well and low stays stored, yet the popup closes after the delay.
    g->SelectAuto();
    ASSERT_TRUE(StepUntil([&] { return hooks.toast.shown.size() == 2; }));
    EXPECT_EQ(G::GetQuanlilty(), "low");
    EXPECT_EQ(GraphicsLabel(), "MS_ID_USER_SETTING_GRAPHICS_LOW");
    th().StepFor(0.4);
    EXPECT_TRUE(StepTo(G::ID, FS::Closed));
}

TEST_F(GraphicsPopupTest, ACloseTimerAfterTheFrameIsGoneDoesNothing) {
    G* g = Open();
    g->Close();
    // Closes the frame itself before the delay started by the line above has run out.
    fm().Close(G::ID);
    ASSERT_TRUE(StepTo(G::ID, FS::Closed));
    th().StepFor(0.5); // the timer fires with no frame
    EXPECT_EQ(StateOf(UserSettingLogic::ID), FS::Ready);
    // A logic that was never opened has no frame either.
    G bare;
    bare.Close();
    bare.setBtnStatus();
    th().StepFor(0.5);
    EXPECT_EQ(StateOf(UserSettingLogic::ID), FS::Ready);
}

} // namespace
} // namespace skarn::test
