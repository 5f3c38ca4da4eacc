/*
 * Drives buttons, toggles and an input field through simulated pointer moves and direct calls,
 * then checks visual states, group rules, navigation and cloning. The fixture creates an event
 * system and a canvas before a test body runs. Tests place boxes on that canvas and aim at them
 * through Screen, which turns canvas coordinates into pointer positions. Pointer calls change a
 * control's state at once, while fades, destroys and the look that follows a group edit are
 * checked after th.Step has run frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/time/Time.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using eng::Color;
using eng::PointerSim;
using eng::SceneObject;
using State = eng::Selectable::SelectionState;

// A button that reports every visual state change, then lets the base apply it.
class WatchedButton : public eng::Button {
public:
    // Pairs each state with its instant flag, in call order. The flag is true when the look is
    // applied without a fade.
    std::vector<std::pair<State, bool>> seen;

protected:
    // Records first, then forwards. Without the base call the button would log its states but no
    // longer show them.
    void OnVisualState(State state, bool instant) override {
        seen.emplace_back(state, instant);
        eng::Button::OnVisualState(state, instant);
    }
};

// Members initialise in declaration order once the base fixture is built, so the event system and
// canvas exist before a test places a control or moves the pointer.
class SelectableTest : public uitest::UiTest {
protected:
    eng::EventSystem* es = MakeEventSystem();
    eng::Canvas* canvas = MakeCanvas("Canvas");
    PointerSim ptr;

    WatchedButton* MakeWatched(eng::SceneObject* parent) {
        SceneObject* o = Box("Watched", parent, {0, 0}, {200, 100});
        auto* img = o->AddComponent<eng::Image>();
        auto* b = o->AddComponent<WatchedButton>();
        b->SetTargetGraphic(img);
        // Adding the button to an active object already reports an instant Normal. Clearing it
        // lets a test's log start with its own changes.
        b->seen.clear();
        return b;
    }
};

// The pointer stays over the button from the first Move to the end, so hovering is a constant and
// the other causes of a state can be told apart.
TEST_F(SelectableTest, StatesFollowHoverPressAndInteractability) {
    WatchedButton* b = MakeWatched(canvas->sceneObject());
    EXPECT_EQ(b->currentSelectionState(), State::Normal);
    ptr.Move(Screen({0, 0}));
    EXPECT_EQ(b->currentSelectionState(), State::Highlighted);
    ptr.Down(Screen({0, 0}));
    EXPECT_EQ(b->currentSelectionState(), State::Pressed);
    ptr.Up(Screen({0, 0}));
    // The pointer still hovers, but the press also selected the button, and Selected outranks
    // Highlighted.
    EXPECT_EQ(b->currentSelectionState(), State::Selected);

    b->SetInteractable(false);
    EXPECT_EQ(b->currentSelectionState(), State::Disabled);
    // Losing interactability gives up the selection too, which is why the button comes back as
    // Highlighted below and not as Selected.
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
    b->SetInteractable(true);
    EXPECT_EQ(b->currentSelectionState(), State::Highlighted);

    // A group above turns it disabled; the change is noticed in the next update.
    auto* group = canvas->sceneObject()->AddComponent<eng::CanvasGroup>();
    // This is a plain field write that notifies nobody. IsInteractable gives the new answer as
    // soon as it is asked, while the visual state waits for the frame step.
    group->interactable = false;
    EXPECT_FALSE(b->IsInteractable());
    th.Step();
    EXPECT_EQ(b->seen.back().first, State::Disabled);
    EXPECT_FALSE(b->seen.back().second);

    // Normal is absent because MakeWatched cleared it. The first Disabled comes from
    // SetInteractable, the last one from the group.
    std::vector<State> states;
    for (auto& [s, instant] : b->seen) {
        states.push_back(s);
    }
    EXPECT_EQ(states, (std::vector<State>{State::Highlighted, State::Pressed, State::Selected,
                                          State::Disabled, State::Highlighted, State::Disabled}));
}

// A button keeps its groups' answer between asks: every change to a group above it, or to its ancestors,
// must reach the next ask.
TEST_F(SelectableTest, GroupAnswerFollowsEveryGroupAndParentChange) {
    // Builds Outer > Inner > button, with Elsewhere beside Outer, so the button can be moved
    // between two separate chains of groups.
    SceneObject* outer = Box("Outer", canvas->sceneObject(), {0, 0}, {400, 400});
    SceneObject* inner = Box("Inner", outer, {0, 0}, {300, 300});
    SceneObject* elsewhere = Box("Elsewhere", canvas->sceneObject(), {0, 0}, {100, 100});
    WatchedButton* b = MakeWatched(inner);
    auto* closed = elsewhere->AddComponent<eng::CanvasGroup>();
    closed->interactable = false;
    // Filled in by the second step and captured by reference, so later lambdas reach the same
    // group. The steps build on one another and cannot be reordered or run alone.
    eng::CanvasGroup* group = nullptr;
    struct Step {
        const char* change;
        std::function<void()> apply;
        bool interactable;
    };
    const Step steps[] = {
        {"no group", [] {}, true},
        {"group added above", [&] { group = outer->AddComponent<eng::CanvasGroup>(); }, true},
        {"group closed", [&] { group->interactable = false; }, false},
        {"inner ignores parents without a group", [&] {}, false},
        {"inner group that ignores parents",
         [&] { inner->AddComponent<eng::CanvasGroup>()->ignoreParentGroups = true; }, true},
        {"that group disabled", [&] { inner->GetComponent<eng::CanvasGroup>()->SetEnabled(false); }, false},
        {"group opened", [&] { group->interactable = true; }, true},
        {"button moved under the closed group", [&] { b->transform()->SetParent(elsewhere->transform()); },
         false},
        {"closed group destroyed",
         [&] {
             // The frame step lets the destroy take effect before the next ask. The button sits
             // directly under Elsewhere here, so no closed group remains above it.
             eng::Destroy(closed);
             th.Step();
         },
         true},
        {"button back, outer closed again",
         [&] {
             // The group on Inner is still disabled from an earlier step, so it does not shield
             // the button and the closed outer group counts again.
             group->interactable = false;
             b->transform()->SetParent(inner->transform());
         },
         false},
        {"outer made inactive, asked while inactive", [&] { outer->SetActive(false); }, false},
        {"group disabled while inactive (no hook), outer active again",
         [&] {
             // The group is switched off while its object is inactive, so the change has to be
             // picked up when the object becomes active again.
             group->SetEnabled(false);
             outer->SetActive(true);
         },
         true},
        {"group enabled again", [&] { group->SetEnabled(true); }, false},
        {"outer group destroyed",
         [&] {
             eng::Destroy(group);
             th.Step();
         },
         true},
    };
    // Asking after each step matters: it leaves an answer stored that the following change must
    // make stale.
    for (const auto& step : steps) {
        step.apply();
        EXPECT_EQ(b->IsInteractable(), step.interactable) << step.change;
    }
}

TEST_F(SelectableTest, OverrideSeesEnableInstantAndChangesFaded) {
    SceneObject* o = Box("W", canvas->sceneObject(), {0, 0}, {200, 100});
    // Going inactive before the button is added holds back its enable. MakeWatched is not used
    // here because it would clear the very entry under test.
    o->SetActive(false);
    o->AddComponent<eng::Image>();
    auto* b = o->AddComponent<WatchedButton>();
    EXPECT_TRUE(b->seen.empty()) << "nothing shown while inactive";
    o->SetActive(true);
    // Stops the test here on a wrong size, since the next line reads element 0.
    ASSERT_EQ(b->seen.size(), 1u);
    EXPECT_EQ(b->seen[0], std::make_pair(State::Normal, true));
    ptr.Move(Screen({0, 0}));
    EXPECT_EQ(b->seen.back(), std::make_pair(State::Highlighted, false));
}

TEST_F(SelectableTest, ColourTintReachesTargetAfterFadeInUnscaledTime) {
    eng::Button* b = MakeButton("B", canvas->sceneObject(), {0, 0});
    b->colors.highlightedColor = Color(1, 0, 0, 1);
    b->colors.fadeDuration = 0.1f;
    // With scaled time frozen, the fade can only advance on unscaled time.
    eng::Time::SetTimeScale(0.0f);
    ptr.Move(Screen({0, 0}));
    eng::Graphic* g = b->targetGraphic();
    EXPECT_TRUE(g->isFading());
    th.Step(3); // 0.05 s
    // Green fades from 1 to 0 over 0.1 s, so after 0.05 s it stands at 1 - 0.05 / 0.1 = 0.5. The
    // tolerance absorbs rounding in the summed frame times.
    EXPECT_NEAR(g->canvasRendererColor().g, 0.5f, 1e-3f);
    th.Step(3); // 0.1 s
    EXPECT_FALSE(g->isFading());
    Color c = g->canvasRendererColor();
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.g, 0);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 1);
}

class ToggleTest : public SelectableTest {
protected:
    // A null group gives a free-standing toggle. The listener is added after SetGroup, so nothing
    // that joining might raise is logged. It keeps the name as a bare pointer, so pass a string
    // literal or something else that outlives the toggle.
    eng::Toggle* MakeToggle(const char* name, float x, eng::ToggleGroup* group) {
        SceneObject* o = Box(name, canvas->sceneObject(), {x, 0}, {100, 100});
        o->AddComponent<eng::Image>();
        auto* t = o->AddComponent<eng::Toggle>();
        t->SetGroup(group);
        t->onValueChanged.AddListener(
            [this, name](bool v) { log.push_back(std::string(name) + (v ? "=on" : "=off")); });
        return t;
    }
    // Shared by all toggles of a test, so the order of events between two toggles can be checked
    // as well.
    std::vector<std::string> log;
};

TEST_F(ToggleTest, GroupWithoutSwitchOff) {
    auto* group = UiObject("Group", canvas->sceneObject())->AddComponent<eng::ToggleGroup>();
    eng::Toggle* a = MakeToggle("A", -200, group);
    eng::Toggle* b = MakeToggle("B", 200, group);
    a->SetIsOn(true);
    log.clear();

    b->SetIsOn(true);
    // The group switches the old toggle off before the new one announces itself, so listeners
    // never hear of B while A still claims to be on.
    EXPECT_EQ(log, (std::vector<std::string>{"A=off", "B=on"}));
    EXPECT_FALSE(a->isOn());
    log.clear();

    // The click would turn B off and leave the group empty. The group refuses, as allowSwitchOff
    // was not set.
    ptr.Click(Screen({200, 0}));
    EXPECT_TRUE(b->isOn()) << "the only on toggle stays on";
    EXPECT_TRUE(log.empty()) << "and says nothing";

    // Skipping the notification does not skip the group rule: B still goes off, and neither toggle
    // raises an event.
    a->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(a->isOn());
    EXPECT_FALSE(b->isOn());
    EXPECT_TRUE(log.empty());
}

TEST_F(ToggleTest, GroupWithSwitchOffAndNoGroup) {
    auto* group = UiObject("Group", canvas->sceneObject())->AddComponent<eng::ToggleGroup>();
    group->allowSwitchOff = true;
    eng::Toggle* a = MakeToggle("A", -200, group);
    eng::Toggle* free = MakeToggle("Free", 200, nullptr);
    a->SetIsOn(true);
    log.clear();
    ptr.Click(Screen({-200, 0}));
    EXPECT_FALSE(a->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
    // Without a group nothing holds the toggle, so two clicks turn it on and off again.
    ptr.Click(Screen({200, 0}));
    ptr.Click(Screen({200, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"A=off", "Free=on", "Free=off"}));
    EXPECT_FALSE(free->isOn());
}

TEST_F(SelectableTest, InputFieldTextEventsAndCharacterLimit) {
    SceneObject* o = Box("Input", canvas->sceneObject(), {0, 0}, {300, 60});
    auto* text = Box("Text", o, {0, 0}, {300, 60})->AddComponent<eng::Text>();
    auto* field = o->AddComponent<eng::InputField>();
    field->SetTextComponent(text);
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](std::string s) { changes.push_back(std::move(s)); });

    field->SetText("ab");
    // Setting the text it already has raises no second event.
    field->SetText("ab");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(text->text(), "ab");

    field->characterLimit = 4;
    // The literal is split because a hex escape takes in as many hex digits as follow, and d and e
    // are hex digits. Two of the four typed characters fit: "ab" plus c and é reaches the limit of
    // 4.
    field->AppendTyped("c\xC3\xA9"
                       "de"); // "céde": c, é (two bytes), d, e
    // The limit counts characters, not bytes: this text is 4 characters but 5 bytes. The whole
    // append raised one event.
    EXPECT_EQ(field->text(), "abc\xC3\xA9");
    field->AppendTyped("x");
    EXPECT_EQ(changes.size(), 2u) << "nothing fits: no change";
    // Removes both bytes of é together. Cutting one byte would leave broken UTF-8.
    field->Backspace();
    EXPECT_EQ(field->text(), "abc");
    field->SetTextWithoutNotify("zz");
    // The three events are "ab", "abcé" and "abc"; the silent set adds none.
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_EQ(field->text(), "zz");
}

TEST_F(SelectableTest, ExplicitNavigationNamesNeighbours) {
    eng::Button* a = MakeButton("A", canvas->sceneObject(), {-300, 0});
    eng::Button* b = MakeButton("B", canvas->sceneObject(), {300, 0});
    a->navigation.mode = eng::Navigation::Mode::Explicit;
    a->navigation.selectOnRight = b;
    EXPECT_EQ(a->FindSelectableOnRight(), b);
    // Explicit mode uses the named neighbours alone, so an unset side gives null.
    EXPECT_EQ(a->FindSelectableOnLeft(), nullptr);
    b->navigation.mode = eng::Navigation::Mode::None;
    b->navigation.selectOnLeft = a;
    // Mode None wins over a neighbour that has been set.
    EXPECT_EQ(b->FindSelectableOnLeft(), nullptr);
}

// A component the template's button calls back.
class ClickSink : public eng::Behaviour {
public:
    int clicks = 0;
    void OnClicked() { ++clicks; }
};

TEST_F(SelectableTest, CloneRetargetsTemplateReferencesNotRuntimeListeners) {
    SceneObject* tpl = Box("Tpl", canvas->sceneObject(), {0, 0}, {200, 100});
    auto* sink = tpl->AddComponent<ClickSink>();
    auto* button = tpl->AddComponent<eng::Button>();
    // The icon is a child of the template, so the clone gets its own copy, which the button's
    // target must then follow.
    auto* icon = Box("Icon", tpl, {0, 0}, {200, 100})->AddComponent<eng::Image>();
    button->SetTargetGraphic(icon);
    // A persistent listener stores a target and a method, so cloning can swap the target for its
    // copy. The lambda below has no such target and is not carried over.
    button->onClick.AddPersistentListener(sink, &ClickSink::OnClicked);
    int runtime = 0;
    button->onClick.AddListener([&runtime] { ++runtime; });

    SceneObject* clone = eng::Instantiate(tpl, canvas->transform());
    auto* cButton = clone->GetComponent<eng::Button>();
    auto* cSink = clone->GetComponent<ClickSink>();
    auto* cIcon = clone->transform()->Find("Icon")->sceneObject()->GetComponent<eng::Image>();
    ASSERT_NE(cButton, nullptr);
    EXPECT_EQ(cButton->targetGraphic(), cIcon);
    EXPECT_EQ(cButton->onClick.GetPersistentTarget(0), cSink);
    EXPECT_EQ(cButton->onClick.GetRuntimeListenerCount(), 0u);

    cButton->onClick.Invoke();
    EXPECT_EQ(cSink->clicks, 1);
    EXPECT_EQ(sink->clicks, 0);
    EXPECT_EQ(runtime, 0);

    // Remove-all drops only runtime listeners.
    button->onClick.RemoveAllListeners();
    button->onClick.Invoke();
    EXPECT_EQ(sink->clicks, 1);
    // Still 0, because the lambda was removed before the template's own button was ever invoked.
    EXPECT_EQ(runtime, 0);
}

} // namespace
