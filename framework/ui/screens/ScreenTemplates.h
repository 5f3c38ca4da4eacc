#pragma once
// The common screens' frame templates that ship with the client, added to the host's built-in template
// catalogue under their asset names ("<name>.prefab"):
// - BlockScreen(): "ui_block_screen", a full-screen root with an OrnEmptyRaycast (raycast target off) and
//   an inactive child "Loading" (Image).
// - ToastScreen(): "ui_common_toast", an empty full-screen root.
// - ToastItem(): "CommonToastItem": a root with a CanvasGroup, a TweenPosition and a TweenAlpha (both idle)
//   and CommonToastItem; a child "Content" with a Text and an idle TweenAlpha.
// - Main thread only. Register is idempotent per host and keeps a template already registered by that name.
#include "platform/engine/ui/Tpl.h"

namespace orn {

class ScreenTemplates {
public:
    static eng::Tpl BlockScreen();
    static eng::Tpl ToastScreen();
    static eng::Tpl ToastItem();
    static void Register();
};

} // namespace orn
