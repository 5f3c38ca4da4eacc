/*
 * Checks a panel of three tabs at three levels: the on and off events of the buttons, the group
 * that keeps a tab on, and the panel that shows the matching content. A click or a Select call
 * moves the on state to another tab and the panel swaps the active content, at once without an
 * animator or in an out phase and an in phase with one. The last two tests follow the animator
 * routine of a lone button built outside the panel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/widget/OrnTabs.h"
#include "platform/engine/anim/Animator.h"
#include "tests/framework/ui/widget/WidgetFixture.h"

namespace orn::testing {
namespace {

// Counts activations of a content object.
struct EnableCounter : eng::Behaviour {
    int enables = 0;
    void OnEnable() override { ++enables; }
};

class TabsTest : public WidgetFixture {
protected:
    uikit::TabPanelParts Make(bool animator) {
        auto p = uikit::MakeTabPanel(canvasObj, animator);
        for (int i = 0; i < 3; ++i) {
            p.buttons[static_cast<std::size_t>(i)]->onValueChanged.AddListener(
                [this, i](bool on) { log.push_back(std::to_string(i) + (on ? ":on" : ":off")); });
            counters.push_back(p.contents[static_cast<std::size_t>(i)]->AddComponent<EnableCounter>());
        }
        // The first frame selects the default tab; clearing the log afterwards leaves just the
        // events a test causes itself.
        th().Step();
        log.clear();
        return p;
    }
    // Tab centres lie 400 apart at height 300, so tab 2 is at canvas (400, 300), which is screen
    // point (1360, 840).
    static eng::Vector2 TabAt(int i) { return At({-400.0f + 400.0f * static_cast<float>(i), 300}); }
    std::vector<bool> Shown(const uikit::TabPanelParts& p) const {
        std::vector<bool> v;
        for (eng::SceneObject* c : p.contents)
            v.push_back(c->activeSelf());
        return v;
    }
    std::vector<std::string> log;
    std::vector<EnableCounter*> counters;
};

TEST_F(TabsTest, StartsOnTheDefaultTab) {
    auto p = Make(false);
    EXPECT_EQ(Shown(p), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(p.buttons[0]->IsOn());
    EXPECT_EQ(p.panel->CurTabData()->tabButton.Get(), p.buttons[0]);
    EXPECT_EQ(p.group->tabButtons().size(), 3u);
}

TEST_F(TabsTest, ClickingTheOnTabRaisesNothingButTheClickEventFires) {
    auto p = Make(false);
    ptr.Click(TabAt(0));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(p.buttons[0]->IsOn());
    ASSERT_EQ(clickEvents.size(), 1u);
    EXPECT_EQ(clickEvents[0], p.buttons[0]);
}

TEST_F(TabsTest, ClickingAnotherTabSwitchesOnceWithOffThenOn) {
    auto p = Make(false);
    // Building the panel may already have enabled this content, so the count is compared with this
    // baseline. A rise of exactly one shows that the switch does not turn the content on twice.
    const int before = counters[1]->enables;
    ptr.Click(TabAt(1));
    EXPECT_EQ(log, (std::vector<std::string>{"0:off", "1:on"}));
    EXPECT_EQ(Shown(p), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(counters[1]->enables, before + 1);
    EXPECT_EQ(p.panel->GetSelected()->tabButton.Get(), p.buttons[1]);
    EXPECT_EQ(clickEvents.size(), 1u);
}

TEST_F(TabsTest, RefusedSwitchOffRaisesTrueAndAllOffBypassesIt) {
    auto p = Make(false);
    // Tab 0 is the only one on, so the group refuses to let it go. The listener still hears about
    // the attempt, with the state that was kept: "0:on".
    p.buttons[0]->Set(false, false);
    EXPECT_TRUE(p.buttons[0]->IsOn());
    EXPECT_EQ(log, (std::vector<std::string>{"0:on"}));
    log.clear();
    // Turning all tabs off must work even while switching off is disallowed, and must leave that
    // setting as it was, which the last check confirms.
    p.group->SetAlowSwitchOff(false);
    p.group->SetAllTabButtonsOff();
    EXPECT_FALSE(p.group->AnyTabButtonOn());
    EXPECT_EQ(log, (std::vector<std::string>{"0:off"}));
    EXPECT_FALSE(p.group->alowSwitchOff());
}

TEST_F(TabsTest, ButtonOutsideTheGroupIsLoggedAndChangesNothing) {
    auto p = Make(false);
    // Placed directly under the canvas, the button never joins the panel's group, so the
    // notification has to be turned down before any tab changes state.
    auto* stranger = uikit::MakeWidgetButton<OrnTabButton>("Stranger", canvasObj, {0, -400});
    p.group->NotifyTabButtonOn(stranger);
    EXPECT_TRUE(
        th().HasLine(eng::LogKind::Error, "TabButton Stranger is not part of TabButtonGroup TabPanel"));
    EXPECT_TRUE(p.buttons[0]->IsOn());
    EXPECT_TRUE(log.empty());
}

TEST_F(TabsTest, CornerNumber) {
    auto p = Make(false);
    OrnResourceAndCornerTabButton* b = p.buttons[1];
    // The corner shows when it is enabled and the number is above 0. The text is written even
    // while hidden, so -1 still reads "-1".
    struct Case {
        int number;
        bool showCorner;
        bool visible;
    } cases[] = {{0, true, false}, {-1, true, false}, {3, true, true}, {3, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        b->SetShowCorner(c.showCorner);
        b->SetCornerNumber(c.number);
        EXPECT_EQ(b->iconCorner->sceneObject()->activeSelf(), c.visible) << c.number << " " << c.showCorner;
        EXPECT_EQ(b->txtCorner->sceneObject()->activeSelf(), c.visible) << c.number << " " << c.showCorner;
        EXPECT_EQ(b->txtCorner->text(), std::to_string(c.number));
    }
    b->SetShowIconHead(false);
    EXPECT_FALSE(b->iconHead->sceneObject()->activeSelf());
}

TEST_F(TabsTest, SelectClampsAndEnablingReturnsToTheDefault) {
    auto p = Make(false);
    p.panel->Select(99);
    EXPECT_EQ(Shown(p), (std::vector<bool>{false, false, true}));
    p.panel->Select(-3);
    EXPECT_EQ(Shown(p), (std::vector<bool>{true, false, false}));
    p.panel->Select(2);
    p.panel->SetDefaultSelectIndex(7);
    EXPECT_EQ(p.panel->DefaultSelectIndex(), 2);
    p.panel->SetDefaultSelectIndex(1);
    // Tab 2 is selected at this point. Switching the panel off and on drops that choice for the
    // default, tab 1, and the button states must follow the content.
    p.panel->sceneObject()->SetActive(false);
    p.panel->sceneObject()->SetActive(true);
    EXPECT_EQ(Shown(p), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(p.buttons[1]->IsOn());
    EXPECT_FALSE(p.buttons[2]->IsOn());
}

TEST_F(TabsTest, WithoutAnimatorSwitchesAtOnceWithoutCallbacks) {
    auto p = Make(false);
    int begins = 0, ends = 0;
    p.panel->PanelTransitionBeginCallback = [&begins] { ++begins; };
    p.panel->PanelTransitionEndCallback = [&ends] { ++ends; };
    p.panel->Select(2);
    EXPECT_EQ(Shown(p), (std::vector<bool>{false, false, true}));
    p.panel->PlayTabPanelTransitionIn();
    p.panel->PlayTabPanelTransitionOut();
    th().Step(3);
    // Neither counter can go below 0, so a sum of 0 proves that both callbacks stayed silent, even
    // for the two direct transition calls.
    EXPECT_EQ(begins + ends, 0);
}

TEST_F(TabsTest, AnimatedSwitchWaitsForEachClipEnd) {
    auto p = Make(true);
    std::vector<std::string> steps;
    p.panel->PanelTransitionBeginCallback = [&steps] { steps.push_back("begin"); };
    p.panel->PanelTransitionEndCallback = [&steps] { steps.push_back("end"); };
    // Building the panel may already have recorded animator calls, so the new ones are counted
    // from here.
    const std::size_t calls0 = p.animator->calls().size();
    p.panel->Select(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    ASSERT_EQ(p.animator->calls().size(), calls0 + 1);
    EXPECT_EQ(p.animator->calls().back(), "SetTrigger:Out0");
    th().Step(5);
    EXPECT_EQ(Shown(p), (std::vector<bool>{true, false, false})) << "waits for the out clip";

    // Stands in for the event at the end of a clip. The first call ends the out phase, and the
    // next frame swaps the contents and triggers "In1"; the second call, further down, ends the in
    // phase and brings the end callback.
    p.panel->OnTabAnimationFinished();
    th().Step();
    EXPECT_EQ(Shown(p), (std::vector<bool>{false, true, false}));
    const std::vector<std::string> tail(p.animator->calls().end() - 2, p.animator->calls().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SetTrigger:In1", "Evaluate:0"}));
    th().Step(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"})) << "waits for the in clip";

    p.panel->OnTabAnimationFinished();
    th().Step();
    EXPECT_EQ(steps, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TabsTest, ButtonDestroyedWhileItsAnimatorRoutineWaitsEndsIt) {
    auto* b = uikit::MakeWidgetButton<OrnTabButton>("T", canvasObj);
    auto* anim = b->sceneObject()->AddComponent<eng::Animator>();
    th().Step();
    // There is no matching release, so the button stays pressed and the routine is still waiting
    // when the object is destroyed.
    ptr.Down(At({0, 0}));
    ASSERT_TRUE(b->pressing());
    // Starts the routine; it waits for the press to end.
    const eng::RoutineHandle routine = RoutineStartedBy([&] { b->Set(true, false); });
    ASSERT_TRUE(routine) << "Set starts one routine";
    th().Step(3);
    EXPECT_EQ(anim->calls().back(), "SetBool:IsOn=true");
    EXPECT_TRUE(Running(routine)) << "it waits while the button is pressed";
    eng::Destroy(b->sceneObject());
    th().Step(2); // the routine polls a dead button: it must end, not touch it
    EXPECT_FALSE(Running(routine));
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 0);
}

TEST_F(TabsTest, AnimatorTriggerWaitsForThePressToEnd) {
    auto* b = uikit::MakeWidgetButton<OrnTabButton>("T", canvasObj);
    auto* anim = b->sceneObject()->AddComponent<eng::Animator>();
    th().Step();
    ptr.Down(At({0, 0}));
    // The IsOn flag reaches the animator during the press, but the toggle trigger is held back
    // until the release. With no press going on, the later Set(false, true) sends its trigger
    // within the call, without a frame in between.
    b->Set(true, false);
    th().Step(3);
    EXPECT_EQ(anim->calls().back(), "SetBool:IsOn=true");
    ptr.Up(At({0, 0}));
    th().Step(2);
    EXPECT_EQ(anim->calls().back(), "SetTrigger:TransitionToggle");
    b->Set(false, true);
    EXPECT_EQ(anim->calls().back(), "SetTrigger:SwitchToggle");
}

} // namespace
} // namespace orn::testing
