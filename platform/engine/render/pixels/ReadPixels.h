#pragma once
// Reads pixels of the active render texture (RenderTexture::active()) into a CPU texture; without an active
// render texture it reads the screen, which the headless engine keeps black.
// - Main thread only.
// - `source` is in pixels, bottom-left origin; it is clipped to the source, and writes outside `dest` are
//   dropped. The destination keeps its own format (an RGB24 texture drops alpha).
#include "platform/engine/math/Rect.h"
#include "platform/engine/ui/Texture2D.h"

namespace eng {

void ReadPixels(Texture2D& dest, Rect source, int destX, int destY);

} // namespace eng
