/*
 * Builds the layer object in code and offers it in the built-in catalogue under LAYER_PATH.
 * Register only stores BuildLayer as the builder. When run, BuildLayer creates the object tree,
 * then stretches the rects, and last binds the two buttons to the hook on the root.
 */
#include "framework/ui/frames/GUIBuiltins.h"

#include "framework/ui/frames/GUILayerEventHook.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UiBuiltins.h"

namespace orn {

namespace {

eng::SceneObject& RectChild(eng::SceneObject& parent, std::string_view name) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent.transform());
    o->AddComponent<eng::RectTransform>();
    return *o;
}

// Anchors from 0 to 1 with a zero size delta make the rect exactly as large as its parent. An
// object without a RectTransform is left as it is.
void Stretch(eng::SceneObject& obj) {
    auto* rt = dynamic_cast<eng::RectTransform*>(obj.transform());
    if (rt == nullptr) return;
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

void AddSortingCanvas(eng::SceneObject& o) {
    auto* c = o.AddComponent<eng::Canvas>();
    c->overrideSorting = true;
    o.AddComponent<eng::Raycaster>();
}

void BuildLayer(eng::SceneObject& root) {
    // Stretch skips objects without a RectTransform, so the root must have one before it is
    // stretched below.
    if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr)
        root.AddComponent<eng::RectTransform>();
    AddSortingCanvas(root);
    auto* hook = root.AddComponent<GUILayerEventHook>();
    eng::SceneObject& other = RectChild(root, "other");
    AddSortingCanvas(other);

    eng::SceneObject& back = RectChild(other, "back");
    auto* backImg = back.AddComponent<eng::Image>();
    // The grey is only visual: it must not take the clicks meant for other objects.
    backImg->raycastTarget = false;
    backImg->SetColor({0.0f, 0.0f, 0.0f, 0.5f});

    eng::SceneObject& blocker = RectChild(other, "blocker");
    auto* blockImg = blocker.AddComponent<eng::Image>();
    blockImg->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    auto* blockButton = blocker.AddComponent<eng::Button>();

    eng::SceneObject& closer = RectChild(other, "closer");
    auto* closeRaycast = closer.AddComponent<OrnEmptyRaycast>();
    auto* closeButton = closer.AddComponent<eng::Button>();

    for (eng::SceneObject* o : {&other, &back, &blocker, &closer, &root})
        Stretch(*o);
    hook->root = root.transform();
    blockButton->SetTargetGraphic(blockImg);
    // The hook sits on the root and the buttons below it, so listener and target belong to the
    // same object tree.
    blockButton->onClick.AddPersistentListener(hook, &GUILayerEventHook::OnClickBlocker);
    closeButton->SetTargetGraphic(closeRaycast);
    closeButton->onClick.AddPersistentListener(hook, &GUILayerEventHook::OnCloseWhenClickOut);
}

} // namespace

std::shared_ptr<eng::TemplateCatalog> GUIBuiltins::Register() {
    auto cat = eng::UiBuiltins::Register();
    // The check keeps a repeated Register from adding the template twice.
    if (!cat->Has(LAYER_PATH)) cat->Add(LAYER_PATH, BuildLayer);
    return cat;
}

} // namespace orn
