/*
 * Puts builder functions for two canvases and an event system into the built-in catalogue.
 * Register only stores the builders; both canvas ones share AddCanvas and differ in render mode
 * and plane distance.
 */
#include "platform/engine/ui/UiBuiltins.h"

#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/RectTransform.h"

namespace eng {

namespace {

void AddCanvas(SceneObject& root, RenderMode mode) {
    // The RectTransform goes on before the Canvas; a root that already has one keeps it.
    if (dynamic_cast<RectTransform*>(root.transform()) == nullptr) root.AddComponent<RectTransform>();
    auto* c = root.AddComponent<Canvas>();
    c->SetRenderMode(mode);
    if (mode == RenderMode::ScreenSpaceCamera) c->SetPlaneDistance(100.0f);
    auto* s = root.AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1920.0f, 1080.0f};
    // Weight 1 follows height alone: a screen 1440 high scales by 1440 / 1080 = 1.33, whatever its
    // width.
    s->matchWidthOrHeight = 1.0f;
    root.AddComponent<Raycaster>();
}

} // namespace

std::shared_ptr<TemplateCatalog> UiBuiltins::Register() {
    auto cat = TemplateCatalog::Builtin();
    // The effect layer drawn by the interface's effect camera; "UI" is built in.
    if (LayerMask::NameToLayer(UI_GFX_LAYER) < 0) LayerMask::SetLayerName(UI_GFX_LAYER_INDEX, UI_GFX_LAYER);
    // Each path is checked on its own, so a repeated call adds nothing and an entry already under
    // a path is kept.
    if (!cat->Has(CANVAS_OVERLAY_PATH)) {
        cat->Add(CANVAS_OVERLAY_PATH,
                 [](SceneObject& root) { AddCanvas(root, RenderMode::ScreenSpaceOverlay); });
    }
    if (!cat->Has(CANVAS_CAM_PATH)) {
        cat->Add(CANVAS_CAM_PATH, [](SceneObject& root) { AddCanvas(root, RenderMode::ScreenSpaceCamera); });
    }
    if (!cat->Has(EVENTSYSTEM_PATH)) {
        cat->Add(EVENTSYSTEM_PATH, [](SceneObject& root) { root.AddComponent<EventSystem>(); });
    }
    return cat;
}

} // namespace eng
