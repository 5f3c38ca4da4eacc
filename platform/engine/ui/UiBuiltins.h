#pragma once
// The engine's shipped interface templates, added to the host's built-in catalogue:
// "orn/uiframework/orn_canvas_screen_overlay" (overlay Canvas, CanvasScaler 1920x1080 matching height,
// Raycaster), "orn/uiframework/orn_canvas_screen_cam" (the same in screen-camera mode, plane distance 100,
// camera left for the caller) and "orn/uiframework/orn_eventsystem" (EventSystem); layer 8 is named
// "ui_gfx" when no layer has that name.
// - Main thread only. Register is idempotent per host and returns the built-in catalogue.
#include <memory>
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {

class UiBuiltins {
public:
    static constexpr std::string_view CANVAS_OVERLAY_PATH = "orn/uiframework/orn_canvas_screen_overlay";
    static constexpr std::string_view CANVAS_CAM_PATH = "orn/uiframework/orn_canvas_screen_cam";
    static constexpr std::string_view EVENTSYSTEM_PATH = "orn/uiframework/orn_eventsystem";
    static constexpr std::string_view UI_GFX_LAYER = "ui_gfx";
    static constexpr int UI_GFX_LAYER_INDEX = 8;

    static std::shared_ptr<TemplateCatalog> Register();
};

} // namespace eng
