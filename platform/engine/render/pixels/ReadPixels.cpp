/*
 * Copies a rectangle pixel by pixel from the active render texture, or opaque black when there is
 * none, into a CPU texture. Pixels outside either side are skipped one by one.
 */
#include "platform/engine/render/pixels/ReadPixels.h"

#include <cmath>

#include "platform/engine/camera/Screen.h"
#include "platform/engine/render/RenderTexture.h"

namespace eng {

void ReadPixels(Texture2D& dest, Rect source, int destX, int destY) {
    const auto rt = RenderTexture::active();
    const int sw = rt ? rt->width() : Screen::width();
    const int sh = rt ? rt->height() : Screen::height();
    // floor, not a plain cast, so -0.5 starts at -1 instead of 0.
    const int x0 = static_cast<int>(std::floor(source.x));
    const int y0 = static_cast<int>(std::floor(source.y));
    const int w = static_cast<int>(source.width);
    const int h = static_cast<int>(source.height);
    for (int y = 0; y < h; ++y) {
        const int sy = y0 + y;
        const int dy = destY + y;
        if (sy < 0 || sy >= sh || dy < 0 || dy >= dest.height()) {
            continue;
        }
        for (int x = 0; x < w; ++x) {
            // Clipping does not shift the picture: with source.x = -2 and destX = 0, the first
            // column written is 2.
            const int sx = x0 + x;
            const int dx = destX + x;
            if (sx < 0 || sx >= sw || dx < 0 || dx >= dest.width()) {
                continue;
            }
            const Color32 c = rt ? rt->GetPixel32(sx, sy) : Color32{0, 0, 0, 255};
            dest.SetPixel(dx, dy, Color(c));
        }
    }
}

} // namespace eng
