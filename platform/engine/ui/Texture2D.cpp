/*
 * Holds a texture as a CPU-side pixel array and builds sprites that refer to it. Pixels are kept
 * as four bytes in R, G, B, A order whatever the format, with row 0 at the bottom; the format
 * matters only for the alpha that is stored and for the layout of the raw data. PNG import and
 * export flip the rows, since PNG starts at the top.
 */
#include "platform/engine/ui/Texture2D.h"

#include <algorithm>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/ui/PngCodec.h"

namespace eng {

Texture2D::Texture2D(int width, int height) : width_(0), height_(0) {
    Reinitialize(width, height);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : width_(0), height_(0), format_(format), mipChain_(mipChain) {
    // Reinitialize reads the format to choose the starting alpha, so the format must already be
    // set, as the initializer list does.
    Reinitialize(width, height);
}

void Texture2D::Reinitialize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Old pixels are discarded, not rescaled: everything becomes zero, and RGB24 then gets opaque
    // alpha below. Widening before the multiplication keeps the product out of int range limits.
    rgba_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u, 0);
    if (format_ == TextureFormat::RGB24) {
        for (std::size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
    }
}

std::vector<std::uint8_t> Texture2D::GetRawTextureData() const {
    if (format_ == TextureFormat::RGBA32) return rgba_;
    if (format_ == TextureFormat::ARGB32) {
        // Moves alpha to the front: a stored pixel 1, 2, 3, 4 comes out as 4, 1, 2, 3.
        std::vector<std::uint8_t> out(rgba_.size());
        for (std::size_t i = 0; i < rgba_.size(); i += 4) {
            out[i] = rgba_[i + 3];
            out[i + 1] = rgba_[i];
            out[i + 2] = rgba_[i + 1];
            out[i + 3] = rgba_[i + 2];
        }
        return out;
    }
    // The remaining case drops alpha and packs three bytes per pixel, without row padding.
    std::vector<std::uint8_t> out;
    out.reserve(rgba_.size() / 4u * 3u);
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        out.push_back(rgba_[i]);
        out.push_back(rgba_[i + 1]);
        out.push_back(rgba_[i + 2]);
    }
    return out;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // An empty texture must return before the clamps, whose upper bound would be -1, below the
    // lower bound.
    if (width_ == 0 || height_ == 0) {
        return Color32{0, 0, 0, 0};
    }
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                    static_cast<std::size_t>(x)) *
                                   4u];
    return Color32{p[0], p[1], p[2], p[3]};
}

// Fills with the main camera's background colour, or opaque black without a camera, rather than
// reading rendered pixels. The source is cut to the screen first, and its first remaining pixel
// lands on destX, destY.
void Texture2D::ReadPixels(Rect source, int destX, int destY) {
    Camera* cam = Camera::main();
    Color fill = cam != nullptr ? cam->backgroundColor : Color(0.0f, 0.0f, 0.0f, 1.0f);
    const int sx0 = std::max(0, static_cast<int>(source.x));
    const int sy0 = std::max(0, static_cast<int>(source.y));
    const int sx1 = std::min(Screen::width(), static_cast<int>(source.x + source.width));
    const int sy1 = std::min(Screen::height(), static_cast<int>(source.y + source.height));
    for (int y = sy0; y < sy1; ++y) {
        for (int x = sx0; x < sx1; ++x) SetPixel(destX + (x - sx0), destY + (y - sy0), fill);
    }
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Writes outside the texture are dropped, whereas GetPixel32 clamps to the edge; ReadPixels
    // relies on this when its target area overhangs.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    Color32 v = c;
    std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(x)) *
                             4u];
    p[0] = v.r;
    p[1] = v.g;
    p[2] = v.b;
    // RGB24 keeps alpha at 255 so that reads and PNG export see opaque pixels.
    p[3] = format_ == TextureFormat::RGB24 ? 255 : v.a;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    std::vector<Color32> out;
    out.reserve(rgba_.size() / 4u);
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        out.push_back(Color32{rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]});
    }
    return out;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
    // The span must hold exactly one entry per pixel; otherwise the texture stays unchanged.
    if (pixels.size() * 4u != rgba_.size()) {
        return;
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgba_[i * 4] = pixels[i].r;
        rgba_[i * 4 + 1] = pixels[i].g;
        rgba_[i * 4 + 2] = pixels[i].b;
        rgba_[i * 4 + 3] = format_ == TextureFormat::RGB24 ? 255 : pixels[i].a;
    }
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
    PngImage img;
    // Decoding goes into a temporary, so a failed load leaves size, format and pixels as they
    // were.
    if (!DecodePng(bytes, img)) {
        return false;
    }
    // PNG rows run top to bottom; texture rows bottom to top.
    const std::size_t rowBytes = static_cast<std::size_t>(img.width) * 4u;
    std::vector<std::uint8_t> flipped(img.rgba.size());
    for (int y = 0; y < img.height; ++y) {
        // With height 3, texture row 0 takes PNG row 2, and row 2 takes PNG row 0.
        std::copy_n(img.rgba.data() + static_cast<std::size_t>(img.height - 1 - y) * rowBytes, rowBytes,
                    flipped.data() + static_cast<std::size_t>(y) * rowBytes);
    }
    width_ = img.width;
    height_ = img.height;
    // The decoded data has four channels, so the texture becomes RGBA32 whatever format it had
    // before.
    format_ = TextureFormat::RGBA32;
    rgba_ = std::move(flipped);
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4u;
    // Flips into a separate buffer, the reverse of LoadImage, leaving the texture's own rows
    // untouched.
    std::vector<std::uint8_t> topDown(rgba_.size());
    for (int y = 0; y < height_; ++y) {
        std::copy_n(rgba_.data() + static_cast<std::size_t>(height_ - 1 - y) * rowBytes, rowBytes,
                    topDown.data() + static_cast<std::size_t>(y) * rowBytes);
    }
    return EncodePng(width_, height_, topDown);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, std::uint32_t extrude, SpriteMeshType meshType,
                                       Vector4 border) {
    auto s = std::make_shared<Sprite>();
    // The sprite shares ownership of the texture, which therefore lives at least as long as the
    // sprite refers to it.
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->extrude_ = extrude;
    s->meshType_ = meshType;
    s->border_ = border;
    return s;
}

} // namespace eng
