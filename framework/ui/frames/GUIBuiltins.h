#pragma once
// The frame manager's shipped templates, added to the host's built-in catalogue after the engine's own
// (eng::UiBuiltins): "orn/uiframework/orn_layer", the layer object (full-screen rect, Canvas with override
// sorting, Raycaster, GUILayerEventHook rooted at the layer) with the child "other" (Canvas with override
// sorting, Raycaster) holding, in this order, "back" (grey Image, raycast target off), "blocker" (transparent
// Image + Button bound to GUILayerEventHook::OnClickBlocker) and "closer" (OrnEmptyRaycast + Button targeting
// it, bound to GUILayerEventHook::OnCloseWhenClickOut). Everything stretches full screen.
// - Main thread only. Register is idempotent per host and returns the built-in catalogue.
#include <memory>
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace orn {

class GUIBuiltins {
public:
    static constexpr std::string_view LAYER_PATH = "orn/uiframework/orn_layer";
    static std::shared_ptr<eng::TemplateCatalog> Register();
};

} // namespace orn
