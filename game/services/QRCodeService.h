#pragma once
// QR codes as textures, and the centre crop of a pixel buffer (the camera's frames), as a service
// ("QRCodeService").
// - Main thread only.
// - EncodeStringToImg: `str`'s bytes at error-correction level H with a one-module margin, drawn over the
// whole
//   width x height (module (r, c) covers the pixels with floor(x*n/w) = c and floor((h-1-y)*n/h) = r, n the
//   modules with the margin); dark (0,0,0,1), light (1,1,1,1), RGB24. Null, and the error
//   "qr encode failed:" with the text's length (never the text), beyond the code's capacity or for a size
//   outside 1..4096.
// - GetCentralPixels: the central rectangle of a row-major buffer, in a buffer the service keeps and gives
// again
//   for the same size; an empty result and a warning for a request larger than the source or a buffer shorter
//   than the source's size.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/Modules.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

class QRCodeService : public orn::Service {
public:
    static constexpr int MAX_IMAGE_SIZE = 4096;

    std::string ID() const override { return "QRCodeService"; }

    std::shared_ptr<eng::Texture2D> EncodeStringToImg(std::string_view str, int width, int height) const;
    const std::vector<eng::Color32>& GetCentralPixels(std::span<const eng::Color32> pixels, int originWidth,
                                                      int originHeight, int requestWidth, int requestHeight);

private:
    // EncodeStringToImg's scratch, kept between calls (main thread only).
    mutable std::vector<eng::Color32> pixels_;
    mutable std::vector<std::int64_t> columns_;
    std::vector<eng::Color32> decodePartialPixels;
    const std::vector<eng::Color32> none_{};
};

} // namespace skarn
