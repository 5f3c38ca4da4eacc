/*
 * Builds the block screen, the toast screen and the toast item in code and adds them to the
 * built-in template catalog. Each function declares the objects and components, then passes a With
 * step that sets anchors and sizes on the root it is given.
 */
#include "framework/ui/screens/ScreenTemplates.h"

#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace orn {
namespace {

eng::RectTransform* Rect(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

// The path must exist under root, as the result of Find is used without a check; keep paths in
// step with the Child names.
eng::SceneObject* At(eng::SceneObject& root, const char* path) {
    return root.transform()->Find(path)->sceneObject();
}

void Stretch(eng::SceneObject& o) {
    eng::RectTransform* rt = Rect(o);
    if (rt == nullptr) return;
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

void Centre(eng::SceneObject& o, eng::Vector2 size) {
    eng::RectTransform* rt = Rect(o);
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

// Tweeners start idle: the toast plays them when it shows an item.
template <class T> T Idle() {
    T t;
    t.SetEnabled(false);
    return t;
}

} // namespace

eng::Tpl ScreenTemplates::BlockScreen() {
    OrnEmptyRaycast blocker;
    blocker.raycastTarget = false;
    eng::Tpl t("ui_block_screen");
    t.Root(blocker).Child("Loading", eng::Image{});
    t.With([](eng::SceneObject& root) {
        Stretch(root);
        Centre(*At(root, "Loading"), {64.0f, 64.0f});
        At(root, "Loading")->SetActive(false);
    });
    return t;
}

eng::Tpl ScreenTemplates::ToastScreen() {
    eng::Tpl t("ui_common_toast");
    t.With([](eng::SceneObject& root) { Stretch(root); });
    return t;
}

// The root and the text each get their own alpha tweener, both disabled like the position tweener
// until an item is shown.
eng::Tpl ScreenTemplates::ToastItem() {
    eng::Tpl t("CommonToastItem");
    t.Root(eng::CanvasGroup{}, Idle<eng::TweenPosition>(), Idle<eng::TweenAlpha>(), CommonToastItem{})
        .Child("Content", eng::Text{}, Idle<eng::TweenAlpha>());
    t.With([](eng::SceneObject& root) {
        Centre(root, {400.0f, 60.0f});
        Stretch(*At(root, "Content"));
    });
    return t;
}

void ScreenTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // A name already in the catalog keeps its template, so calling this again adds nothing twice.
    for (const eng::Tpl& t : {BlockScreen(), ToastScreen(), ToastItem()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
}

} // namespace orn
