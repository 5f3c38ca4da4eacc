/*
 * Supplies ready-made pieces for interface tests: the engine's built-in templates, a scripted show
 * and hide animation, and a small sample screen that can carry that animation.
 */
#include "tests/support/uikit/UiKit.h"

#include "platform/engine/assets/Assets.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UiBuiltins.h"

namespace uikit {

std::shared_ptr<eng::TemplateCatalog> RegisterBuiltins() {
    return eng::UiBuiltins::Register();
}

std::shared_ptr<const eng::AnimatorScript> TransitionScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    // These names must match the triggers used in the transitions below.
    for (const char* t : {"TransitionInBegin", "TransitionInEnd", "TransitionOutBegin", "TransitionOutEnd"}) {
        eng::AnimatorControllerParameter p;
        p.name = t;
        p.type = eng::AnimatorControllerParameterType::Trigger;
        s->parameters.push_back(p);
    }
    s->states.push_back({"Idle", 0.0f, true, "", {}});
    s->states.push_back({"TransitionIn", 0.25f, false, "", {{3, -1.0f, "OnTransitionInEnd", {}}}});
    s->states.push_back({"Shown", 0.0f, true, "", {}});
    s->states.push_back({"TransitionOut", 0.25f, false, "", {{3, -1.0f, "OnTransitionOutEnd", {}}}});
    s->states.push_back({"Hidden", 0.0f, true, "", {}});
    // Showing goes through TransitionIn to Shown, and hiding through TransitionOut to Hidden. In
    // both cases the Begin trigger enters the moving state and the matching End trigger leaves it
    // for the resting one.
    s->transitions.push_back({"", "TransitionInBegin", "", true, "TransitionIn"});
    s->transitions.push_back({"TransitionIn", "TransitionInEnd", "", true, "Shown"});
    s->transitions.push_back({"", "TransitionOutBegin", "", true, "TransitionOut"});
    s->transitions.push_back({"TransitionOut", "TransitionOutEnd", "", true, "Hidden"});
    s->defaultState = "Idle";
    return s;
}

Tpl SampleScreen(bool withAnimator) {
    Tpl t("ui_sample");
    t.Child("Body", eng::Image{})
        .Child("Body/Title", eng::Text{})
        .Child("Body/Close", eng::Image{}, eng::Button{});
    // Captures the flag by value because the wiring runs when the template is built, after this
    // function has returned.
    t.With([withAnimator](eng::SceneObject& root) {
        eng::Transform* close = root.transform()->Find("Body/Close");
        auto* button = close->sceneObject()->GetComponent<eng::Button>();
        // The button must point at the Image of its own built copy, which exists only once the
        // tree does, so it is looked up here. The path has to match the "Body/Close" child added
        // above, as the result of Find is used unchecked.
        button->SetTargetGraphic(close->sceneObject()->GetComponent<eng::Image>());
        if (withAnimator) {
            auto* a = root.AddComponent<eng::Animator>();
            // Each build gets a newly made script, so screens built from this template don't share
            // one.
            a->SetScript(TransitionScript());
        }
    });
    return t;
}

} // namespace uikit
