#pragma once
// The prefab kit: the framework's built-in interface templates and a sample screen for tests.
// - RegisterBuiltins() registers the engine's shipped interface templates (eng::UiBuiltins) in the current
//   host's built-in catalogue and returns it.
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
