#pragma once
// Kit templates of the common screens: block screen, toast screen and item (the shipped ones,
// orn::ScreenTemplates), tooltip.
// - BlockScreen(): "ui_block_screen", a full-screen root with an OrnEmptyRaycast (raycast target off) and
//   an inactive child "Loading" (Image).
// - ToastScreen(): "ui_common_toast", an empty full-screen root.
// - ToastItem(): "CommonToastItem" (asset "CommonToastItem.prefab"): a root with a CanvasGroup, a
//   TweenPosition and a TweenAlpha (both idle) and CommonToastItem; a child "Content" with a Text and an
//   idle TweenAlpha.
// - Tooltip(): "ui_tooltip", a root anchored at its parent's centre holding "background" (Image, 300x100)
//   with its "text" (Text, 280x80) and "pointer_img" (Image, 40x20, laid out along x).
#include "tests/support/uikit/Tpl.h"

namespace guikit {

uikit::Tpl BlockScreen();
uikit::Tpl ToastScreen();
uikit::Tpl ToastItem();
uikit::Tpl Tooltip();

} // namespace guikit
