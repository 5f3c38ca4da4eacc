/*
 * Drives the button widgets with simulated input and checks how state changes tint their graphics,
 * when a click counts, and when a press or long press starts and ends. Tests build a button on the
 * fixture's canvas, step a frame, act with the pointer and read the outcome. Click events are
 * collected in the fixture's clickEvents, while the press tests read a log filled by handlers that
 * Record attaches. The table of animated-button cases skips the pointer and calls the button's
 * handlers itself, which makes its distances exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/anim/Animator.h"
#include "platform/engine/time/Time.h"
#include "tests/framework/ui/widget/WidgetFixture.h"

namespace orn::testing {
namespace {

using uikit::MakeWidgetButton;
using uikit::WidgetObject;

// Fades and multiplied colours carry float rounding, so each channel may differ by just under
// 0.0001.
bool Near(eng::Color a, eng::Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// Exposes the visual-state hook so a state change can be sent to an inactive button.
struct ProbeButton : OrnButton {
    using OrnButton::OnVisualState;
};

// The button is added last, as in a loaded asset: its first visual state (at enable) builds Graphics.
OrnButton* AddButton(eng::SceneObject* o) {
    // The object must already have its Image when this is called, since the button takes it as
    // target graphic.
    auto* img = o->GetComponent<eng::Image>();
    auto* b = o->AddComponent<OrnButton>();
    b->SetTargetGraphic(img);
    return b;
}

class OrnButtonTest : public WidgetFixture {};

// Body has no graphic of its own and Hidden is inactive when the list is built, so neither shows
// up. Icon and Label come before Tail because the walk finishes one child's subtree before going
// on to the next child.
TEST_F(OrnButtonTest, GraphicsAreTargetThenActiveGraphicsBelowInHierarchyOrderAndNeverRefreshed) {
    eng::SceneObject* o = WidgetObject("B", canvasObj);
    o->AddComponent<eng::Image>();
    eng::SceneObject* body = WidgetObject("Body", o);
    auto* icon = WidgetObject("Icon", body)->AddComponent<eng::Image>();
    auto* label = WidgetObject("Label", body)->AddComponent<eng::Text>();
    eng::SceneObject* hidden = WidgetObject("Hidden", o);
    hidden->AddComponent<eng::Image>();
    hidden->SetActive(false);
    auto* tail = WidgetObject("Tail", o)->AddComponent<eng::Image>();
    OrnButton* b = AddButton(o);

    std::vector<eng::Graphic*> got;
    for (const auto& w : b->Graphics())
        got.push_back(w.Get());
    std::vector<eng::Graphic*> want{b->targetGraphic(), icon, label, tail};
    EXPECT_EQ(got, want);

    // A rebuilt list would now hold six graphics, with Hidden and Late added; the size staying at
    // 4 shows that the first list is kept.
    hidden->SetActive(true);
    WidgetObject("Late", b->sceneObject())->AddComponent<eng::Image>();
    EXPECT_EQ(b->Graphics().size(), want.size()) << "built once";
}

TEST_F(OrnButtonTest, StateChangeFadesEveryGraphicToMultipliedColourInUnscaledTime) {
    eng::SceneObject* o = WidgetObject("B", canvasObj, {}, {200, 100});
    o->AddComponent<eng::Image>();
    auto* icon = WidgetObject("Icon", o, {}, {10, 10})->AddComponent<eng::Image>();
    OrnButton* b = AddButton(o);
    // The multiplier applies to alpha as well: 0.2, 0.4, 0.6 and 0.5 times 1.5 give the wanted
    // 0.3, 0.6, 0.9 and 0.75.
    b->colors.highlightedColor = eng::Color{0.2f, 0.4f, 0.6f, 0.5f};
    b->colors.colorMultiplier = 1.5f;
    b->colors.fadeDuration = 0.1f;
    th().Step();
    // With the scale at 0 scaled time stands still, so the fade can finish only if it runs on
    // unscaled time. The scale is global and has to be set back at the end for later tests.
    eng::Time::SetTimeScale(0);

    ptr.Move(At({0, 0}));
    ASSERT_EQ(b->currentSelectionState(), eng::Selectable::SelectionState::Highlighted);
    const eng::Color want{0.3f, 0.6f, 0.9f, 0.75f};
    EXPECT_FALSE(Near(icon->tint(), want)) << "a fade, not a jump";
    // Ten frames at 60 fps are about 0.17 s, longer than the 0.1 s fade.
    th().Step(10);
    EXPECT_TRUE(Near(b->targetGraphic()->tint(), want));
    EXPECT_TRUE(Near(icon->tint(), want)) << "children are tinted too, at time scale 0";
    eng::Time::SetTimeScale(1);
}

TEST_F(OrnButtonTest, InactiveButtonKeepsItsColours) {
    eng::SceneObject* o = WidgetObject("B", canvasObj);
    auto* img = o->AddComponent<eng::Image>();
    auto* b = o->AddComponent<ProbeButton>();
    b->SetTargetGraphic(img);
    th().Step();
    const eng::Color before = img->tint();
    o->SetActive(false);
    // Changing the state through the hook itself reaches the button although its object is
    // inactive, so the guard against tinting is what gets tested.
    b->OnVisualState(eng::Selectable::SelectionState::Disabled, true);
    EXPECT_TRUE(Near(img->tint(), before));
}

TEST_F(OrnButtonTest, OneClickEventPerClickForEachButtonKindAndForClones) {
    auto* plain = MakeWidgetButton<OrnButton>("Plain", canvasObj, {-500, 0});
    auto* anim = MakeWidgetButton<OrnAnimButton>("Anim", canvasObj, {0, 0});
    // A template that already carries its hook, cloned.
    auto* tpl = MakeWidgetButton<OrnButton>("Tpl", canvasObj, {500, 0});
    ASSERT_NE(tpl->sceneObject()->GetComponent<OrnButtonEventHook>(), nullptr);
    auto* clone = eng::Instantiate(tpl, canvasObj->transform());
    // The template and its clone share one position, so the template is switched off to leave the
    // click to the clone.
    tpl->sceneObject()->SetActive(false);
    th().Step();
    // The clone copies the template's hook. A second one added on top would report every click
    // twice.
    EXPECT_EQ(clone->sceneObject()->GetComponents<OrnButtonEventHook>().size(), 1u);

    struct Case {
        eng::Button* button;
        eng::Vector2 pos;
    } cases[] = {{plain, {-500, 0}}, {anim, {0, 0}}, {clone, {500, 0}}};
    for (const Case& c : cases) {
        clickEvents.clear();
        ptr.Click(At(c.pos));
        ASSERT_EQ(clickEvents.size(), 1u) << c.button->sceneObject()->name();
        EXPECT_EQ(clickEvents[0], c.button);
    }
}

// One row of the table below. onClickSet tells whether the OnClick function is assigned, and this
// changes the rule: with it, the pointer's travel decides whether a click counts; without it,
// travel is ignored. A drag rules out the click either way.
struct AnimCase {
    const char* name;
    bool onClickSet;
    float travel; // pixels, vertical, on a 1080-high screen
    bool dragged;
    bool interactable;
    int onClickCalls;
    int clickEvents;
};

class OrnAnimButtonTest : public WidgetFixture, public ::testing::WithParamInterface<AnimCase> {};

TEST_P(OrnAnimButtonTest, ClickIsDecidedAtPointerUp) {
    const AnimCase& c = GetParam();
    eng::SceneObject* o = WidgetObject("A", canvasObj, {}, {200, 100});
    auto* animator = o->AddComponent<eng::Animator>();
    auto* img = o->AddComponent<eng::Image>();
    auto* b = o->AddComponent<OrnAnimButton>();
    b->SetTargetGraphic(img);
    ASSERT_EQ(b->anim(), animator);
    b->SetInteractable(c.interactable);
    int onClick = 0, clicks = 0;
    // OnClick is one assignable function that gets the pointer event, onClick a list of listeners.
    // They are counted apart because a click can reach the second without the first, as in
    // FarWithout.
    if (c.onClickSet) b->OnClick = [&onClick](const eng::PointerEvent&) { ++onClick; };
    b->onClick.AddListener([&clicks] { ++clicks; });

    eng::PointerEvent down;
    down.position = {960, 540};
    down.pressPosition = down.position;
    b->OnPointerDown(down);
    // The copy keeps pressPosition at the point of the press, so the distance between press and
    // release is exactly travel.
    eng::PointerEvent up = down;
    up.position = {960, 540 + c.travel};
    up.dragging = c.dragged;
    b->OnPointerUp(up);

    EXPECT_EQ(onClick, c.onClickCalls);
    EXPECT_EQ(clicks, c.clickEvents);
    // The animation triggers depend on interactable alone: a press that moved too far or became a
    // drag still plays Press and Release.
    const std::vector<std::string> triggers =
        c.interactable
            ? std::vector<std::string>{"ResetTrigger:Release", "SetTrigger:Press", "SetTrigger:Release"}
            : std::vector<std::string>{};
    EXPECT_EQ(animator->calls(), triggers);
}

// TenPx and ElevenPx mark the limit from both sides: 10 pixels still click, 11 do not. FarWithout
// moves 500 pixels with no OnClick set and still raises the event.
INSTANTIATE_TEST_SUITE_P(Table, OrnAnimButtonTest,
                         ::testing::Values(AnimCase{"Still", true, 0, false, true, 1, 1},
                                           AnimCase{"TenPx", true, 10, false, true, 1, 1},
                                           AnimCase{"ElevenPx", true, 11, false, true, 0, 0},
                                           AnimCase{"DragWithOnClick", true, 0, true, true, 0, 0},
                                           AnimCase{"DragWithout", false, 0, true, true, 0, 0},
                                           AnimCase{"FarWithout", false, 500, false, true, 0, 1},
                                           AnimCase{"NotInteractable", true, 0, false, false, 0, 0},
                                           AnimCase{"NotInteractableWithout", false, 0, false, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class OrnPressButtonTest : public WidgetFixture {
protected:
    OrnPressButton* b = MakeWidgetButton<OrnPressButton>("P", canvasObj);
    std::vector<std::string> log;
    // Attaches to whatever button b points to now, so a test that replaces b has to call this
    // again.
    void Record() {
        b->onPressDown.Add([this](const eng::PointerEvent&) { log.push_back("down"); });
        b->onPressUp.Add([this](const eng::PointerEvent&) { log.push_back("up"); });
        b->onPointerEnter.Add([this](const eng::PointerEvent&) { log.push_back("enter"); });
        b->onPointerExit.Add([this](const eng::PointerEvent&) { log.push_back("exit"); });
    }
};

TEST_F(OrnPressButtonTest, LongPressBeginsInFirstFrameWhoseAccumulatedTimeReachesThreshold) {
    th().Step();
    ptr.Down(At({0, 0}));
    ASSERT_TRUE(b->pressing());
    float acc = 0;
    int frames = 0;
    // Adds up the same frame times as the button does, and demands no long press as long as the
    // sum is below 0.5 s. The limit of 100 frames stops the loop if time does not advance.
    while (frames < 100) {
        th().Step();
        ++frames;
        acc += eng::Time::deltaTime();
        if (acc >= 0.5f) break;
        ASSERT_FALSE(b->longPressing()) << "frame " << frames;
    }
    EXPECT_TRUE(b->longPressing()) << "frame " << frames;
    // 0.5 s at 60 fps is 30 frames; float rounding of the sum may shift that by one.
    EXPECT_NEAR(frames, 30, 1);
    // The timer is back at zero once the long press has begun.
    EXPECT_EQ(b->longPresingTimer(), 0.0f);
    ptr.Up(At({0, 0}));
    EXPECT_FALSE(b->pressing());
    EXPECT_FALSE(b->longPressing());
}

TEST_F(OrnPressButtonTest, ExitClearsAtOnceAndLaterUpStillFires) {
    Record();
    th().Step();
    ptr.Move(At({0, 0}));
    ptr.Down(At({0, 0}));
    // Forty frames are about 0.67 s, well past the 0.5 s threshold.
    th().Step(40);
    ASSERT_TRUE(b->longPressing());
    // No frame is stepped after this move, so the checks below show that leaving the button clears
    // the press inside the pointer event.
    ptr.Move(At({700, 400}));
    EXPECT_FALSE(b->pressing());
    EXPECT_FALSE(b->longPressing());
    EXPECT_EQ(b->longPresingTimer(), 0.0f);
    ptr.Up(At({700, 400}));
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "exit", "up"}));
}

TEST_F(OrnPressButtonTest, MadeNonInteractableWhileHeldClearsNextFrameAndTheUpStillEndsThePress) {
    Record();
    th().Step();
    ptr.Down(At({0, 0}));
    th().Step(40);
    ASSERT_TRUE(b->longPressing());
    b->SetInteractable(false);
    EXPECT_TRUE(b->pressing()) << "cleared by the frame, not at once";
    th().Step();
    EXPECT_FALSE(b->pressing());
    EXPECT_FALSE(b->longPressing());
    // Drops the entries of the press itself, so that the log shows what the release alone adds.
    log.clear();
    int clicks = 0;
    b->onClick.AddListener([&clicks] { ++clicks; });
    ptr.Up(At({0, 0}));
    EXPECT_EQ(log, std::vector<std::string>{"up"}) << "the press that was delivered gets its end";
    // The press gets its closing up event, but a button that is not interactable does not turn it
    // into a click.
    EXPECT_EQ(clicks, 0);

    // A press while it takes none starts nothing, so its release ends nothing.
    log.clear();
    th().Step();
    ptr.Down(At({0, 0}));
    EXPECT_FALSE(b->pressing());
    ptr.Up(At({0, 0}));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clicks, 0);
}

// A held press whose object goes inactive or away hears no lift any more: the press ends there, once.
TEST_F(OrnPressButtonTest, AHeldPressEndsOnceWhenItsObjectGoesInactiveOrAway) {
    // The first pass deactivates the held button, the second destroys a new one, since each way of
    // losing the object has to end the press.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        if (destroy) {
            b = MakeWidgetButton<OrnPressButton>("P2", canvasObj);
            log.clear();
        }
        Record();
        th().Step();
        ptr.Down(At({0, 0}));
        ASSERT_TRUE(b->pressing());
        log.clear();
        if (destroy) {
            eng::Destroy(b->sceneObject());
            // The destroyed case is checked after a frame, while the deactivated one below is
            // checked with no step in between.
            th().Step();
            EXPECT_EQ(log, std::vector<std::string>{"up"});
            ptr.Up(At({700, 400})); // elsewhere: the pointer's last hit went with the object
            EXPECT_EQ(log.size(), 1u);
            continue;
        }
        b->sceneObject()->SetActive(false);
        EXPECT_EQ(log, std::vector<std::string>{"up"}) << "ended at once";
        EXPECT_FALSE(b->pressing());
        ptr.Up(At({0, 0}));
        EXPECT_EQ(log.size(), 1u) << "the lift of an inactive button reaches nothing";
        // Switching the button on again must not repeat the end of the old press, so the log still
        // has one entry.
        b->sceneObject()->SetActive(true);
        th().Step();
        EXPECT_EQ(log.size(), 1u);
    }
}

} // namespace
} // namespace orn::testing
