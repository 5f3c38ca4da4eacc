// PNG bytes into Texture2D::LoadImage: never crashes or hangs; a refusal leaves the texture untouched; an
// accepted image is within the caps and survives an encode/decode round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/engine/ui/PngCodec.h"
#include "platform/engine/ui/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::Texture2D tex(2, 1);
    tex.SetPixel(1, 0, eng::Color(1, 0, 0, 1));
    if (!tex.LoadImage(std::span<const std::uint8_t>(data, size))) {
        if (tex.width() != 2 || tex.height() != 1 || tex.GetPixel32(1, 0).r != 255) {
            std::abort();
        }
        return 0;
    }
    if (tex.width() < 1 || tex.height() < 1 || tex.width() > static_cast<int>(eng::PNG_MAX_SIDE) ||
        tex.height() > static_cast<int>(eng::PNG_MAX_SIDE)) {
        std::abort();
    }
    if (tex.width() * tex.height() <= 64 * 64) {
        std::vector<std::uint8_t> png = tex.EncodeToPNG();
        eng::Texture2D again(1, 1);
        if (!again.LoadImage(png) || again.GetPixels32() != tex.GetPixels32()) {
            std::abort();
        }
    }
    return 0;
}
