#pragma once
// CPU textures and sprites. Nothing is uploaded or drawn.
// - Main thread only. Held by std::shared_ptr; whoever loads one owns it.
// - LoadImage decodes PNG only, within the caps of PngCodec.h; on any failure it returns false and leaves
//   the texture as it was.
// - Pixels are RGBA32 (the default) or RGB24, rows bottom to top (row 0 is the bottom), as GetPixel(x, y)
//   reads them. An RGB24 texture has no alpha: writes drop it and reads give 255.
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace eng {

enum class TextureFormat : int { RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };
enum class TextureWrapMode : int { Repeat = 0, Clamp = 1, Mirror = 2 };
enum class FilterMode : int { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture2D : public Object {
public:
    Texture2D(int width = 2, int height = 2);
    Texture2D(int width, int height, TextureFormat format, bool mipChain = false);

    TextureFormat format() const { return format_; }
    bool mipmap() const { return mipChain_; }
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Bilinear;
    // The pixels in the texture's format, row by row from the bottom: 3 or 4 bytes each (ARGB32: alpha first).
    std::vector<std::uint8_t> GetRawTextureData() const;

    int width() const { return width_; }
    int height() const { return height_; }

    // Resizes and clears to transparent black (opaque black in RGB24); the format stays.
    void Reinitialize(int width, int height);
    Color32 GetPixel32(int x, int y) const; // clamped coordinates
    Color GetPixel(int x, int y) const { return Color(GetPixel32(x, y)); }
    void SetPixel(int x, int y, Color c); // out of range: ignored
    std::vector<Color32> GetPixels32() const;
    void SetPixels32(std::span<const Color32> pixels); // size must match, else ignored
    // Copies the screen's rectangle `source` (bottom-left origin) to (destX, destY). The headless framebuffer
    // holds the main camera's backgroundColor (opaque black without one); outside the screen is left as is.
    void ReadPixels(Rect source, int destX, int destY);
    // Counts calls, for tests that check uploads happen.
    void Apply() { ++applyCount_; }
    int applyCount() const { return applyCount_; }

    bool LoadImage(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> EncodeToPNG() const;

private:
    int width_;
    int height_;
    TextureFormat format_ = TextureFormat::RGBA32;
    bool mipChain_ = false;
    std::vector<std::uint8_t> rgba_; // always 4 bytes a pixel; alpha 255 in RGB24
    int applyCount_ = 0;
};

enum class SpriteMeshType : int { FullRect = 0, Tight = 1 };

class Sprite : public Object {
public:
    // Stores every argument as given.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f, std::uint32_t extrude = 0,
                                          SpriteMeshType meshType = SpriteMeshType::Tight,
                                          Vector4 border = Vector4());

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    std::uint32_t extrude() const { return extrude_; }
    SpriteMeshType meshType() const { return meshType_; }
    Vector4 border() const { return border_; }

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_ = 100.0f;
    std::uint32_t extrude_ = 0;
    SpriteMeshType meshType_ = SpriteMeshType::Tight;
    Vector4 border_;
};

} // namespace eng
