#include "framework/ui/widget/OrnButtons.h"

#include <cmath>

#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace orn {

void OrnButtonEventHook::OnCreate() {
    btn_ = sceneObject()->GetComponent<eng::Button>();
    if (eng::Button* b = btn_.Get()) {
        listener_ = b->onClick.AddListener([w = eng::Weak<OrnButtonEventHook>(this)] {
            if (OrnButtonEventHook* self = w.Get()) self->OnClicked();
        });
    }
}

void OrnButtonEventHook::OnDestroy() {
    if (eng::Button* b = btn_.Get(); b != nullptr && listener_ != 0) b->onClick.RemoveListener(listener_);
    listener_ = 0;
}

void OrnButtonEventHook::OnClicked() {
    GUIMgr* gui = GUIMgr::Instance();
    if (gui == nullptr) return;
    gui->GUIFrameMgr().EventMgr().EmitEvent(OrnButtonClickEvent(btn_.Get()));
}

void EnsureButtonEventHook(eng::SceneObject& obj) {
    if (obj.GetComponent<OrnButtonEventHook>() == nullptr) obj.AddComponent<OrnButtonEventHook>();
}

void OrnButton::OnCreate() {
    eng::Button::OnCreate();
    EnsureButtonEventHook(*sceneObject());
}

const std::vector<eng::Weak<eng::Graphic>>& OrnButton::Graphics() {
    if (m_graphics.empty()) {
        eng::Graphic* target = targetGraphic();
        m_graphics.emplace_back(target);
        if (target != nullptr) {
            for (eng::Graphic* g : target->sceneObject()->GetComponentsInChildren<eng::Graphic>(false)) {
                if (g != target) m_graphics.emplace_back(g);
            }
        }
    }
    return m_graphics;
}

void OrnButton::OnVisualState(SelectionState state, bool instant) {
    eng::Color c{0, 0, 0, 1};
    switch (state) {
    case SelectionState::Normal:
        c = colors.normalColor;
        break;
    case SelectionState::Highlighted:
        c = colors.highlightedColor;
        break;
    case SelectionState::Pressed:
        c = colors.pressedColor;
        break;
    case SelectionState::Disabled:
        c = colors.disabledColor;
        break;
    default:
        break;
    }
    if (!sceneObject()->activeInHierarchy()) return;
    if (transition != Transition::ColorTint) {
        eng::Button::OnVisualState(state, instant);
        return;
    }
    const float m = colors.colorMultiplier;
    c = eng::Color{c.r * m, c.g * m, c.b * m, c.a * m};
    if (targetGraphic() == nullptr) return;
    const float duration = instant ? 0.0f : colors.fadeDuration;
    for (const eng::Weak<eng::Graphic>& w : Graphics()) {
        if (eng::Graphic* g = w.Get()) g->CrossFadeColor(c, duration, true, true);
    }
}

void OrnAnimButton::OnCreate() {
    eng::Button::OnCreate();
    anim_ = sceneObject()->GetComponent<eng::Animator>();
    EnsureButtonEventHook(*sceneObject());
}

void OrnAnimButton::OnPointerDown(eng::PointerEvent& e) {
    eng::Button::OnPointerDown(e);
    if (!IsInteractable()) return;
    start = e.position;
    if (eng::Animator* a = anim_.Get()) {
        a->ResetTrigger("Release");
        a->SetTrigger("Press");
    }
}

void OrnAnimButton::OnPointerUp(eng::PointerEvent& e) {
    eng::Button::OnPointerUp(e);
    if (!IsInteractable()) return;
    if (eng::Animator* a = anim_.Get()) a->SetTrigger("Release");
    if (e.dragging) return;
    if (OnClick) {
        const float dx = e.position.x - start.x;
        const float dy = e.position.y - start.y;
        const float h = static_cast<float>(eng::Screen::height());
        if (h <= 0 || std::sqrt(dx * dx + dy * dy) / h > maxDis) return;
        OnClick(e);
    }
    onClick.Invoke();
}

void OrnPressButton::OnPointerDown(eng::PointerEvent& e) {
    if (!IsInteractable()) return;
    eng::Button::OnPointerDown(e);
    if (!IsInteractable()) return;
    pressing_ = held_ = true;
    onPressDown.Invoke(e);
}

void OrnPressButton::OnPointerUp(eng::PointerEvent& e) {
    // A press that was delivered is always ended, even if the button stopped taking presses meanwhile.
    if (!IsInteractable() && !held_) return;
    if (IsInteractable()) eng::Button::OnPointerUp(e);
    pressing_ = longPressing_ = held_ = false;
    timer_ = 0;
    onPressUp.Invoke(e);
}

void OrnPressButton::OnDisable() {
    eng::Button::OnDisable();
    // Inactive or going, the button hears no lift any more: a delivered press ends here.
    if (!held_) return;
    pressing_ = longPressing_ = held_ = false;
    timer_ = 0;
    eng::PointerEvent e;
    e.pointerPress = sceneObject();
    onPressUp.Invoke(e);
}

void OrnPressButton::OnPointerEnter(eng::PointerEvent& e) {
    if (!IsInteractable()) return;
    eng::Button::OnPointerEnter(e);
    onPointerEnter.Invoke(e);
}

void OrnPressButton::OnPointerExit(eng::PointerEvent& e) {
    if (!IsInteractable()) return;
    eng::Button::OnPointerExit(e);
    pressing_ = longPressing_ = false;
    timer_ = 0;
    onPointerExit.Invoke(e);
}

void OrnPressButton::Update() {
    eng::Button::Update();
    if (!IsInteractable()) {
        pressing_ = longPressing_ = false;
        return;
    }
    if (pressing_ && !longPressing_) {
        timer_ += eng::Time::deltaTime();
        if (timer_ >= longPressingThreshold) {
            timer_ = 0;
            longPressing_ = true;
        }
    }
}

} // namespace orn
