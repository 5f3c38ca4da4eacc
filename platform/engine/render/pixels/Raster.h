#pragma once
// An RGB24 canvas for debug pictures: rows top to bottom, pixel (x, y) covering [x, x+1) x [y, y+1).
// Shapes take pixel-space coordinates and are clipped to the canvas; a shape covers the pixels whose centre
// lies inside it. `half` fills blend 50 % with what is there. Sides are clamped to 0..PNG_MAX_SIDE.
// - A plain value; any thread for a canvas the caller owns.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/math/Vector.h"
#include "platform/engine/ui/PngCodec.h"

namespace eng {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    static constexpr Rgb Hex(std::uint32_t v) {
        return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v)};
    }
    bool operator==(const Rgb&) const = default;
};

class Raster {
public:
    Raster(int width, int height, Rgb background);

    int width() const { return width_; }
    int height() const { return height_; }
    // Null outside the canvas.
    std::optional<Rgb> At(int x, int y) const;

    void Plot(int x, int y, Rgb c, bool half = false);
    // Pixels x0 <= x < x1, y0 <= y < y1 (corners in any order).
    void FillRect(float x0, float y0, float x1, float y1, Rgb c, bool half = false);
    // A band of `thickness` pixels inside the rectangle's edge.
    void StrokeRect(float x0, float y0, float x1, float y1, float thickness, Rgb c);
    void FillDisc(float cx, float cy, float radius, Rgb c, bool half = false);
    // The band between radius - thickness and radius.
    void Ring(float cx, float cy, float radius, float thickness, Rgb c);
    // A segment `thickness` pixels wide (at least one pixel is drawn along it).
    void Line(float x0, float y0, float x1, float y1, float thickness, Rgb c);
    // Even-odd fill of a closed polygon.
    void FillPolygon(std::span<const Vector2> points, Rgb c, bool half = false);
    void PolygonOutline(std::span<const Vector2> points, float thickness, Rgb c);

    // RGBA8 rows with alpha 255, then PNG bytes (empty for an empty canvas).
    std::vector<std::uint8_t> Rgba() const;
    // `texts` go into the file as tEXt chunks.
    std::vector<std::uint8_t> Png(std::span<const PngText> texts = {}) const;
    // Written to `path` + ".tmp" and renamed over `path`; false (and no file left behind) on any failure.
    bool WritePng(const std::string& path, std::span<const PngText> texts = {}) const;

private:
    template <typename Inside> void Fill(float x0, float y0, float x1, float y1, Rgb c, bool half, Inside in);

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> px_;
};

} // namespace eng
