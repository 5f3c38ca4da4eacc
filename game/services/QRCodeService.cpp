/*
 * Draws text as a QR code texture and copies the centre out of a pixel buffer. Drawing walks the
 * pixels and looks up the module each falls in, so a size that is no multiple of the module count
 * still fills the whole image. Both keep their buffers between calls; the reference returned by a
 * crop therefore shows the next crop's pixels once that has run.
 */
#include "game/services/QRCodeService.h"

#include <qrencode.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "framework/core/log/Logger.h"

namespace skarn {

namespace {

// Lets unique_ptr release the code with the library's own function on every return path.
struct QRcodeFree {
    void operator()(QRcode* q) const { QRcode_free(q); }
};

constexpr int kMargin = 1;

} // namespace

std::shared_ptr<eng::Texture2D> QRCodeService::EncodeStringToImg(std::string_view str, int width,
                                                                 int height) const {
    // The length limit keeps the cast to int below from overflowing.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_SIZE || height > MAX_IMAGE_SIZE || str.empty() ||
        str.size() > static_cast<std::size_t>(INT32_MAX)) {
        orn::Logger::LogError("qr encode failed:{0}", static_cast<std::int64_t>(str.size()));
        return nullptr;
    }
    // Version 0 lets the library pick the smallest symbol that holds the data. The length is
    // passed explicitly, so a zero byte in the text is encoded like any other.
    std::unique_ptr<QRcode, QRcodeFree> code(QRcode_encodeData(
        static_cast<int>(str.size()), reinterpret_cast<const unsigned char*>(str.data()), 0, QR_ECLEVEL_H));
    if (!code) {
        orn::Logger::LogError("qr encode failed:{0}", static_cast<std::int64_t>(str.size()));
        return nullptr;
    }
    const std::int64_t modules = code->width;
    const std::int64_t n = modules + 2 * kMargin;
    auto tex = std::make_shared<eng::Texture2D>(width, height, eng::TextureFormat::RGB24);
    // Every pixel is written below: the buffer kept from the last call is reused as it is.
    std::vector<eng::Color32>& px = pixels_;
    px.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const eng::Color32 dark{0, 0, 0, 255};
    const eng::Color32 light{255, 255, 255, 255};
    // The module column of each pixel column, once; pixel rows over the same module row are copies.
    std::vector<std::int64_t>& cols = columns_;
    cols.resize(static_cast<std::size_t>(width));
    // With 21 modules n is 23; at width 230, x 0 to 9 give -1 (margin), x 10 gives module 0 and x
    // 229 gives 21, the margin on the other side.
    for (std::int64_t x = 0; x < width; ++x)
        cols[static_cast<std::size_t>(x)] = x * n / width - kMargin;
    // Lower than any row index, which starts at -1, so the first row never counts as a repeat.
    std::int64_t prev = -1 - modules;
    for (std::int64_t y = 0; y < height; ++y) {
        // Pixel rows run bottom to top, module rows top to bottom. With n 23 and height 230, y 0
        // gives 21, the bottom margin, and y 229 gives -1, the top one.
        const std::int64_t r = (height - 1 - y) * n / height - kMargin;
        eng::Color32* row = px.data() + y * width;
        if (y > 0 && r == prev) {
            std::copy(row - width, row, row);
            continue;
        }
        prev = r;
        const unsigned char* modRow =
            r >= 0 && r < modules ? code->data + static_cast<std::size_t>(r * modules) : nullptr;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::int64_t c = cols[static_cast<std::size_t>(x)];
            // The lowest bit of a module byte is its colour; the range tests come first so that
            // margin columns never index the row.
            const bool isDark = modRow != nullptr && c >= 0 && c < modules && (modRow[c] & 1) != 0;
            row[x] = isDark ? dark : light;
        }
    }
    tex->SetPixels32(px);
    tex->Apply();
    return tex;
}

const std::vector<eng::Color32>& QRCodeService::GetCentralPixels(std::span<const eng::Color32> pixels,
                                                                 int originWidth, int originHeight,
                                                                 int requestWidth, int requestHeight) {
    // Widened to 64 bits so that the products below cannot overflow an int.
    const std::int64_t ow = originWidth, oh = originHeight, rw = requestWidth, rh = requestHeight;
    if (ow <= 0 || oh <= 0 || rw <= 0 || rh <= 0 || rw > ow || rh > oh) {
        orn::Logger::LogWarning("central pixels: bad size {0}x{1} of {2}x{3}", rw, rh, ow, oh);
        return none_;
    }
    if (static_cast<std::uint64_t>(ow * oh) > pixels.size()) {
        orn::Logger::LogWarning("central pixels: buffer of {0} pixels is short for {1}x{2}",
                                static_cast<std::int64_t>(pixels.size()), ow, oh);
        return none_;
    }
    const std::size_t need = static_cast<std::size_t>(rw * rh);
    if (decodePartialPixels.size() != need) decodePartialPixels.assign(need, eng::Color32{0, 0, 0, 0});
    // Whole halves, as the single-precision form gives for every size that fits it exactly.
    std::int64_t start = (ow - rw) / 2 + ow * ((oh - rh) / 2);
    std::size_t out = 0;
    // For a 2x2 crop of a 5x4 source, start is 1 + 5 * 1 = 6: the loop copies pixels 6 and 7,
    // steps one source row, then copies 11 and 12.
    for (std::int64_t row = 0; row < rh; ++row) {
        for (std::int64_t i = 0; i < rw; ++i)
            decodePartialPixels[out++] = pixels[static_cast<std::size_t>(start + i)];
        start += ow;
    }
    return decodePartialPixels;
}

} // namespace skarn
