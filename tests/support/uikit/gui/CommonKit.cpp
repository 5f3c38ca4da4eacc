#include "tests/support/uikit/gui/CommonKit.h"

#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace guikit {

namespace {

eng::RectTransform* Rect(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

eng::SceneObject* At(eng::SceneObject& root, const char* path) {
    return root.transform()->Find(path)->sceneObject();
}

void Centre(eng::SceneObject& o, eng::Vector2 size) {
    eng::RectTransform* rt = Rect(o);
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

template <class T> T Idle() {
    T t;
    t.SetEnabled(false);
    return t;
}

} // namespace

uikit::Tpl BlockScreen() {
    orn::OrnEmptyRaycast blocker;
    blocker.raycastTarget = false;
    uikit::Tpl t("ui_block_screen");
    t.Root(blocker).Child("Loading", eng::Image{});
    t.With([](eng::SceneObject& root) {
        Stretch(root);
        Centre(*At(root, "Loading"), {64.0f, 64.0f});
        At(root, "Loading")->SetActive(false);
    });
    return t;
}

uikit::Tpl ToastScreen() {
    uikit::Tpl t("ui_common_toast");
    t.With([](eng::SceneObject& root) { Stretch(root); });
    return t;
}

uikit::Tpl ToastItem() {
    uikit::Tpl t("CommonToastItem");
    t.Root(eng::CanvasGroup{}, Idle<eng::TweenPosition>(), Idle<eng::TweenAlpha>(), orn::CommonToastItem{})
        .Child("Content", eng::Text{}, Idle<eng::TweenAlpha>());
    t.With([](eng::SceneObject& root) {
        Centre(root, {400.0f, 60.0f});
        Stretch(*At(root, "Content"));
    });
    return t;
}

uikit::Tpl Tooltip() {
    uikit::Tpl t("ui_tooltip");
    t.Root()
        .Child("background", eng::Image{})
        .Child("background/text", eng::Text{})
        .Child("pointer_img", eng::Image{});
    t.With([](eng::SceneObject& root) {
        Centre(root, {0.0f, 0.0f});
        Centre(*At(root, "background"), {300.0f, 100.0f});
        Centre(*At(root, "background/text"), {280.0f, 80.0f});
        Centre(*At(root, "pointer_img"), {40.0f, 20.0f});
    });
    return t;
}

} // namespace guikit
