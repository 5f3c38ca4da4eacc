/*
 * Builds the two sample screens for frame tests and registers the interface templates they run
 * beside. Each screen names its children first, then a With step sets up rects and button graphics
 * on the built objects, and Animate adds the transition parts last if asked. The layouts differ in
 * how much of the screen takes clicks.
 */
#include "tests/support/uikit/gui/GuiKit.h"

#include "framework/ui/frames/GUIBuiltins.h"
#include "framework/ui/frames/GUIFrameTransition.h"
#include "framework/ui/frames/GUILayerEventHook.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/support/uikit/UiKit.h"

namespace guikit {

namespace {

eng::RectTransform* Rect(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

eng::SceneObject* At(eng::SceneObject& root, const char* path) {
    return root.transform()->Find(path)->sceneObject();
}

// The step captures nothing, so it stays valid after this function returns, when the template is
// built later. Without `animated` the root gets neither component.
void Animate(uikit::Tpl& t, bool animated) {
    if (!animated) return;
    t.With([](eng::SceneObject& root) {
        root.AddComponent<orn::GUIFrameTransition>();
        auto* a = root.AddComponent<eng::Animator>();
        a->SetScript(uikit::TransitionScript());
        // Handed over disabled, so building a screen does not by itself set the script running.
        a->SetEnabled(false);
    });
}

} // namespace

void Stretch(eng::SceneObject& obj) {
    eng::RectTransform* rt = Rect(obj);
    // An object whose transform is not a RectTransform has no rect to stretch and is left as it
    // is.
    if (rt == nullptr) return;
    // Anchors on opposite corners turn the size delta into a difference from the parent's size:
    // zero under a 1920x1080 parent gives 1920x1080, and the rect follows later changes of the
    // parent.
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

void RegisterGuiBuiltins() {
    orn::GUIBuiltins::Register();
}

uikit::Tpl FullScreen(const std::string& name, bool animated) {
    uikit::Tpl t(name);
    t.Root().Child("Button", eng::Image{}, eng::Button{});
    t.With([](eng::SceneObject& root) {
        Stretch(root);
        eng::SceneObject* b = At(root, "Button");
        Stretch(*b);
        // The graphic has to be the Image of the built object, so it is set here and not on the
        // Button value passed to Child.
        b->GetComponent<eng::Button>()->SetTargetGraphic(b->GetComponent<eng::Image>());
    });
    Animate(t, animated);
    return t;
}

uikit::Tpl Popup(const std::string& name, bool animated) {
    uikit::Tpl t(name);
    t.Root().Child("Body", eng::Image{}, eng::Button{});
    t.With([](eng::SceneObject& root) {
        Stretch(root);
        eng::SceneObject* b = At(root, "Body");
        Rect(*b)->SetSizeDelta({400.0f, 300.0f});
        Rect(*b)->SetAnchoredPosition({0.0f, 0.0f});
        b->GetComponent<eng::Button>()->SetTargetGraphic(b->GetComponent<eng::Image>());
    });
    Animate(t, animated);
    return t;
}

} // namespace guikit
