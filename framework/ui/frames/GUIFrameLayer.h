#pragma once
// Layer settings: one record per screen layer, the configuration asset listing them, the fixed layer and
// layer-event names.
// - Main thread only. The frame manager works on clones of the configuration's records, so run-time
//   changes never touch the configuration.
// - GUIFrameLayerConfig is a data asset of the engine, loadable from the built-in path
//   "config_pfb/gui_layer_config" (LoadBuiltin); it owns its layer records.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/events/IGUILayer.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
}

namespace orn {

// Render modes of the engine's canvases.
enum class GUIRenderMode : std::int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class GUIFrameLayer : public IGUILayer {
public:
    bool GreyBack = false;
    bool Block = false;
    std::int32_t Order = 0;
    bool StackControl = false;
    GUIRenderMode Mode = GUIRenderMode::ScreenSpaceOverlay;
    bool AllowMulti = false;
    bool CloseWhenClickOut = false;
    GUIRenderMode TopMode = GUIRenderMode::ScreenSpaceOverlay;
    eng::Transform* LayerTransform = nullptr;
    bool Modal = false;

    // The name is an accessor (not a field) because the layer events expose it through IGUILayer.
    const std::string& Name() const override { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    // A new record with every field copied.
    std::shared_ptr<GUIFrameLayer> Clone() const { return std::make_shared<GUIFrameLayer>(*this); }

private:
    std::string name_;
};

class GUIFrameLayerConfig : public eng::Object {
public:
    static constexpr std::string_view BUILTIN_PATH = "config_pfb/gui_layer_config";

    std::vector<std::shared_ptr<GUIFrameLayer>> Layers;

    // A new list of the same records sorted by Order, ascending.
    std::vector<std::shared_ptr<GUIFrameLayer>> SortLayers() const;

    // Reads {"Layers":[{"Name":..., "Order":..., "Mode":0|1|2, ...}]}; null (with an error line) when the
    // text is not such an object. Missing fields keep their defaults.
    static std::unique_ptr<GUIFrameLayerConfig> FromJson(std::string_view text);
    // The built-in configuration of the current host (served through the asset layer); null when missing.
    static GUIFrameLayerConfig* LoadBuiltin();
    // Makes the built-in JSON resources a source of the current host's asset layer (once per host).
    static void RegisterBuiltinSource();
};

// Layer names used by the system.
struct GUIFrameLayerType {
    static constexpr const char* UI_BACKGROUND = "ui_background";
    static constexpr const char* UI_PANEL = "ui_panel";
    static constexpr const char* UI_DOCK = "ui_dock";
    static constexpr const char* UI_FLOATING_PANEL = "ui_floating_panel";
    static constexpr const char* UI_SCENE = "ui_scene";
    static constexpr const char* UI_POPUP = "ui_popup";
    static constexpr const char* UI_GAME_CORE = "ui_game_core";
    static constexpr const char* UI_DIALOG = "ui_dialog";
    static constexpr const char* UI_GLOBAL = "ui_global";
    static constexpr const char* UI_FOREGROUND = "ui_foreground";
};

struct GUILayerGeneralEvent {
    static constexpr const char* GUI_LAYER_CLOSED_BY_CLICKING_OUT =
        "GUIGeneralEvent.GUI_LAYER_CLOSED_BY_CLICKING_OUT";
    static constexpr const char* GUI_LAYER_CLICKED_BLOCKER = "GUIGeneralEvent.GUI_LAYER_CLICKED_BLOCKER";
};

} // namespace orn
