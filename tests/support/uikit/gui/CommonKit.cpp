/*
 * Lays out the tooltip by hand and takes the block screen, toast screen and toast item from the
 * framework's own definitions, so tests of those three see what ships. The tooltip first declares
 * its children by path, then a With step receives the built root, looks up the same paths and
 * sizes the rects. The two sets of paths must therefore stay in step.
 */
#include "tests/support/uikit/gui/CommonKit.h"

#include "framework/ui/screens/ScreenTemplates.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace guikit {

namespace {

eng::RectTransform* Rect(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

// The path must name an existing descendant, because the result of Find is used at once.
eng::SceneObject* At(eng::SceneObject& root, const char* path) {
    return root.transform()->Find(path)->sceneObject();
}

// With both anchors on one point the size delta is the size itself, so {300, 100} gives a 300x100
// rect whatever the parent measures.
void Centre(eng::SceneObject& o, eng::Vector2 size) {
    eng::RectTransform* rt = Rect(o);
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

} // namespace

// The shipped templates, under the kit's names.
uikit::Tpl BlockScreen() {
    return orn::ScreenTemplates::BlockScreen();
}

uikit::Tpl ToastScreen() {
    return orn::ScreenTemplates::ToastScreen();
}

uikit::Tpl ToastItem() {
    return orn::ScreenTemplates::ToastItem();
}

uikit::Tpl Tooltip() {
    uikit::Tpl t("ui_tooltip");
    t.Root()
        .Child("background", eng::Image{})
        .Child("background/text", eng::Text{})
        .Child("pointer_img", eng::Image{});
    t.With([](eng::SceneObject& root) {
        // The root can have zero size because the children anchor to its centre and take no size
        // from it.
        Centre(root, {0.0f, 0.0f});
        Centre(*At(root, "background"), {300.0f, 100.0f});
        Centre(*At(root, "background/text"), {280.0f, 80.0f});
        Centre(*At(root, "pointer_img"), {40.0f, 20.0f});
    });
    return t;
}

} // namespace guikit
