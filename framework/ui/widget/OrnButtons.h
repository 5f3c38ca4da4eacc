#pragma once
// The framework's button family on top of the toolkit's button control.
// - OrnButton tints its target graphic and every graphic that was active below it at first use.
// - OrnAnimButton plays "Press"/"Release" and clicks on pointer up: never after a drag and, when OnClick is
//   set, only within 1 % of the screen height of the press position.
// - OrnPressButton tracks pressing and long pressing (game time) and raises four multicast events; a press
//   it delivered always gets one press-up, interactable or not by then, or when the button goes inactive.
// - OrnButtonEventHook emits OrnButtonClickEvent on the GUI bus for every click of the button on its object.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Animator;
}

namespace orn {

class OrnButtonEventHook : public eng::Behaviour {
public:
    class OrnButtonClickEvent : public Event {
    public:
        static constexpr const char* NAME = "OrnButtonClickEvent";
        explicit OrnButtonClickEvent(eng::Button* b) : Event(NAME), Button(b) {}
        eng::Button* Button;
    };

    eng::Button* btn() const { return btn_.Get(); }

    void OnCreate() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override { v(btn_); }

private:
    void OnClicked();
    eng::Ref<eng::Button> btn_;
    eng::ListenerId listener_ = 0;
};

// Adds a hook to `obj` unless one is there.
void EnsureButtonEventHook(eng::SceneObject& obj);

class OrnButton : public eng::Button {
public:
    // Built once, on first use, from the graphics active at that moment; never refreshed.
    const std::vector<eng::Weak<eng::Graphic>>& Graphics();

    void OnCreate() override;

protected:
    void OnVisualState(SelectionState state, bool instant) override;

private:
    std::vector<eng::Weak<eng::Graphic>> m_graphics;
};

class OrnAnimButton : public eng::Button {
public:
    static constexpr float maxDis = 0.01f;

    std::function<void(const eng::PointerEvent&)> OnClick;
    eng::Vector2 start;

    eng::Animator* anim() const { return anim_.Get(); }

    void OnCreate() override;
    void OnPointerDown(eng::PointerEvent& e) override;
    void OnPointerUp(eng::PointerEvent& e) override;
    // The click is decided at pointer up.
    void OnPointerClick(eng::PointerEvent&) override {}
    void VisitRefs(eng::RefVisitor& v) override {
        eng::Button::VisitRefs(v);
        v(anim_);
    }

private:
    eng::Ref<eng::Animator> anim_;
};

class OrnPressButton : public eng::Button {
public:
    eng::Multicast<const eng::PointerEvent&> onPressDown;
    eng::Multicast<const eng::PointerEvent&> onPressUp;
    eng::Multicast<const eng::PointerEvent&> onPointerEnter;
    eng::Multicast<const eng::PointerEvent&> onPointerExit;

    float longPressingThreshold = 0.5f;

    OrnPressButton() = default;
    // Run-time handlers stay with the original.
    OrnPressButton(const OrnPressButton& o)
        : eng::Button(o), longPressingThreshold(o.longPressingThreshold) {}

    bool pressing() const { return pressing_; }
    bool longPressing() const { return longPressing_; }
    float longPresingTimer() const { return timer_; }

    void OnPointerDown(eng::PointerEvent& e) override;
    void OnPointerUp(eng::PointerEvent& e) override;
    void OnPointerEnter(eng::PointerEvent& e) override;
    void OnPointerExit(eng::PointerEvent& e) override;
    void OnDisable() override;
    void Update() override;

private:
    bool pressing_ = false;
    bool longPressing_ = false;
    bool held_ = false; // a delivered press-down not yet matched by its press-up
    float timer_ = 0;
};

// Holders: references for screen code, set in the screen asset.
class OrnIconAndNumber : public eng::Behaviour {
public:
    eng::Ref<eng::Image> Icon;
    eng::Ref<eng::Text> Number;
    void VisitRefs(eng::RefVisitor& v) override { v(Icon, Number); }
};

class OrnCornerMarkButton : public eng::Behaviour {
public:
    eng::Ref<OrnPressButton> Button;
    eng::Ref<eng::Text> ButtonText;
    eng::Ref<eng::Text> CornerMarkText;
    eng::Ref<eng::Image> CornerMarkIcon;
    // The click event of Button (null without one).
    eng::UIEvent<>* OnClick() const { return Button.Get() ? &Button.Get()->onClick : nullptr; }
    void VisitRefs(eng::RefVisitor& v) override { v(Button, ButtonText, CornerMarkText, CornerMarkIcon); }
};

class OrnSimpleResourceButton : public eng::Behaviour {
public:
    eng::Ref<eng::Button> Button;
    eng::Ref<OrnIconAndNumber> Resouce;
    void VisitRefs(eng::RefVisitor& v) override { v(Button, Resouce); }
};

class OrnResourceButton : public OrnSimpleResourceButton {
public:
    eng::Ref<eng::Text> ButtonText;
    void VisitRefs(eng::RefVisitor& v) override {
        OrnSimpleResourceButton::VisitRefs(v);
        v(ButtonText);
    }
};

} // namespace orn
