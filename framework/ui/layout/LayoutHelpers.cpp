/*
 * Holds small independent scene helpers. Two follow a target rectangle each frame, one for
 * position and one for size; another sets the canvas scaling from the screen's shape on creation.
 * The rest switch objects on and off by path, keep an animator flag in step with a toggle, and map
 * rarity numbers to colours.
 */
#include "framework/ui/layout/LayoutHelpers.h"

#include <algorithm>

#include "framework/core/log/Logger.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"

namespace orn {

void RectTransformLocator::Start() {
    rectTransform = sceneObject()->GetComponent<eng::RectTransform>();
}

void RectTransformLocator::Update() {
    eng::RectTransform* t = target.Get();
    // The target is optional; without one the rectangle stays where it was last put.
    if (t == nullptr || rectTransform == nullptr) return;
    eng::Vector2 p = t->anchoredPosition();
    eng::Vector2 s = t->sizeDelta();
    // Anchors is a fraction of the target's size, measured so that 0.5 is the target's own
    // anchored position. For position 100 and width 40, an anchor of 0 gives 80, 0.5 gives 100 and
    // 1 gives 120.
    rectTransform->SetAnchoredPosition(
        eng::Vector2(p.x + s.x * Anchors.x - s.x / 2, p.y + s.y * Anchors.y - s.y / 2));
}

void RectTransformSizeFilter::Start() {
    rectTransform = sceneObject()->GetComponent<eng::RectTransform>();
}

void RectTransformSizeFilter::Update() {
    Apply();
}

void RectTransformSizeFilter::Apply() {
    // Looked up here as well, so that Apply works before Start has run.
    if (rectTransform == nullptr) rectTransform = sceneObject()->GetComponent<eng::RectTransform>();
    eng::RectTransform* t = target.Get();
    if (t == nullptr || rectTransform == nullptr) return;
    eng::Vector2 s = t->sizeDelta();
    // The swap comes before the offset and limits, so these refer to the resulting axes, not to
    // the target's.
    if (inverse) s = eng::Vector2(s.y, s.x);
    s = eng::Vector2(s.x + Offset.x, s.y + Offset.y);
    // Max is applied last and wins if the limits cross. With Min 50 and Max 200, a width of 30
    // becomes 50 and one of 250 becomes 200.
    float w = std::min(std::max(Min.x, s.x), Max.x);
    float h = std::min(std::max(Min.y, s.y), Max.y);
    if (FilterX) rectTransform->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal, w);
    if (FilterY) rectTransform->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, h);
}

void OrnUIAutoScaler::OnCreate() {
    auto* scaler = sceneObject()->GetComponent<eng::CanvasScaler>();
    if (scaler == nullptr) {
        Logger::LogError("CanvasScaler is missing:" + sceneObject()->name());
        return;
    }
    float r = static_cast<float>(eng::Screen::width()) / static_cast<float>(eng::Screen::height());
    // A screen wider than the standard ratio matches by height (1), any other by width (0). The
    // margin of 0.001 keeps rounding from tipping an equal ratio over.
    if (static_cast<double>(r) - static_cast<double>(standardAspectRatio) > 0.001) {
        scaler->matchWidthOrHeight = 1.0f;
    } else {
        scaler->matchWidthOrHeight = 0.0f;
    }
}

void SetGOActiveAnimationHook::ActiveGoByPath(const std::string& path) {
    eng::Transform* t = transform()->Find(path);
    SetGoActive(t != nullptr ? t->sceneObject() : nullptr, true);
}

void SetGOActiveAnimationHook::DeactiveGoByPath(const std::string& path) {
    eng::Transform* t = transform()->Find(path);
    SetGoActive(t != nullptr ? t->sceneObject() : nullptr, false);
}

void SetGOActiveAnimationHook::SetGoActive(eng::SceneObject* go, bool active) {
    // A path that finds nothing arrives as null and is ignored. The object's own flag is compared,
    // so an object under an inactive parent can still be switched.
    if (go != nullptr && go->activeSelf() != active) go->SetActive(active);
}

void UserSettingToggle::Mirror(bool on) {
    auto* animator = sceneObject()->GetComponent<eng::Animator>();
    if (animator != nullptr) animator->SetBool("IsOn", on);
}

void UserSettingToggle::OnCreate() {
    eng::Toggle::OnCreate();
    // The listener holds the toggle weakly, so a call after its destruction returns early.
    eng::Weak<UserSettingToggle> self(this);
    onValueChanged.AddListener([self](bool on) {
        UserSettingToggle* t = self.Get();
        if (t == nullptr) return;
        auto* animator = t->sceneObject()->GetComponent<eng::Animator>();
        // An inactive animator is skipped here; OnEnable copies the current value to it later.
        if (animator != nullptr && animator->sceneObject()->activeInHierarchy())
            animator->SetBool("IsOn", on);
    });
}

void UserSettingToggle::OnEnable() {
    eng::Toggle::OnEnable();
    Mirror(isOn());
}

void UserSettingToggle::OnPointerClick(eng::PointerEvent& e) {
    eng::Toggle::OnPointerClick(e);
    // Runs on the click, after the base class has handled it.
    if (PointerDownHandler) PointerDownHandler();
}

const std::map<int, eng::Color>& MiscDef::RarityColorDict() {
    // Built on the first call and shared from then on. Only 1 to 4 have entries, so a lookup must
    // allow for a missing number.
    static const std::map<int, eng::Color> dict{
        {1, eng::Color(0, 1, 0, 1)},
        {2, eng::Color(0, 0, 1, 1)},
        {3, eng::Color(0.5f, 0, 1, 1)},
        {4, eng::Color(1, 0.5f, 0, 1)},
    };
    return dict;
}

} // namespace orn
