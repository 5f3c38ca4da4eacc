#pragma once
// The prefab kit: the framework's built-in interface templates and a sample screen for tests.
// - RegisterBuiltins() adds, as built-in paths of the current host:
//   "orn/uiframework/orn_canvas_screen_overlay" (overlay Canvas, CanvasScaler 1920x1080 matching height,
//   Raycaster), "orn/uiframework/orn_canvas_screen_cam" (the same in screen-camera mode, plane distance 100,
//   camera left for the caller) and "orn/uiframework/orn_eventsystem" (EventSystem); it also names layer 8
//   "ui_gfx" when no layer has that name.
// - SampleScreen(withAnimator): "ui_sample" with "Body" (Image), "Body/Title" (Text) and "Body/Close"
//   (Image + Button targeting it); with the animator, the root has an Animator running TransitionScript().
// - TransitionScript(): states "Idle", "TransitionIn", "Shown", "TransitionOut", "Hidden"; trigger
//   "TransitionInBegin" enters "TransitionIn", which raises "OnTransitionInEnd" in its third frame;
//   "TransitionOutBegin" enters "TransitionOut", which raises "OnTransitionOutEnd" in its third frame;
//   "TransitionInEnd" and "TransitionOutEnd" move on to "Shown" and "Hidden".
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "tests/support/uikit/Tpl.h"
#include <memory>
#include <string_view>

namespace uikit {

inline constexpr std::string_view CANVAS_OVERLAY_PATH = "orn/uiframework/orn_canvas_screen_overlay";
inline constexpr std::string_view CANVAS_CAM_PATH = "orn/uiframework/orn_canvas_screen_cam";
inline constexpr std::string_view EVENTSYSTEM_PATH = "orn/uiframework/orn_eventsystem";
inline constexpr std::string_view UI_GFX_LAYER = "ui_gfx";
inline constexpr int UI_GFX_LAYER_INDEX = 8;

// The built-in catalogue of the current host (registered on first call).
std::shared_ptr<eng::TemplateCatalog> RegisterBuiltins();

std::shared_ptr<const eng::AnimatorScript> TransitionScript();
Tpl SampleScreen(bool withAnimator);

} // namespace uikit
