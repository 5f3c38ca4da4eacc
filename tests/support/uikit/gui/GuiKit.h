#pragma once
// The frame manager's part of the prefab kit: the layer asset and sample screens.
// - RegisterGuiBuiltins() registers the shipped interface templates, the frame manager's layer
//   "orn/uiframework/orn_layer" included (orn::GUIBuiltins).
// - FullScreen(name): a screen whose "Button" (Image + Button) covers the whole screen.
// - Popup(name): a screen whose "Body" (Image + Button) is a 400x300 rectangle in the centre of the
//   1920x1080 reference canvas; clicks elsewhere miss it.
// - Either with `animated`: a GUIFrameTransition and an Animator running uikit::TransitionScript() on the
//   root, whose clip events end each transition in its third frame.
#include <string>

#include "tests/support/uikit/Tpl.h"

namespace guikit {

inline constexpr const char* LAYER_PATH = "orn/uiframework/orn_layer";

void RegisterGuiBuiltins();
uikit::Tpl FullScreen(const std::string& name, bool animated = false);
uikit::Tpl Popup(const std::string& name, bool animated = false);
// Makes `obj`'s rect fill its parent.
void Stretch(eng::SceneObject& obj);

} // namespace guikit
