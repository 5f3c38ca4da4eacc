/*
 * Paints shapes by testing pixel centres. Each shape method works out a bounding box and an inside
 * test and hands both to Fill, which clips the box to the canvas and sends the accepted pixels to
 * Plot. Plot is the one place that writes px_ after construction, so bounds checking and 50 %
 * blending live there. Export is a chain: Rgba expands the pixels, Png encodes them, and WritePng
 * stores the result through a temporary file.
 */
#include "platform/engine/render/pixels/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/engine/ui/PngCodec.h"

namespace eng {

namespace {

// A negative side becomes 0, which gives an empty canvas rather than a huge allocation.
int Side(int v) {
    return std::clamp(v, 0, static_cast<int>(PNG_MAX_SIDE));
}

// The sum is formed in int, so it cannot overflow a byte; halves round down, so 255 and 0 give
// 127.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b) / 2);
}

// Squared distance from (px, py) to the segment, which spares callers a square root per pixel.
float SegmentDistance2(float px, float py, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = dx * dx + dy * dy;
    // t is the position of the nearest point along the line, 0 at the start and 1 at the end. A
    // zero-length segment would divide by zero, so it is treated as its start point.
    float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
    // Clamping keeps the nearest point on the segment, which gives lines their round ends.
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = x0 + t * dx - px, ey = y0 + t * dy - py;
    return ex * ex + ey * ey;
}

} // namespace

Raster::Raster(int width, int height, Rgb background)
    : width_(Side(width)), height_(Side(height)),
      px_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {}

std::optional<Rgb> Raster::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
    return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Raster::Plot(int x, int y, Rgb c, bool half) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Rgb& p =
        px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    p = half ? Rgb{Mix(p.r, c.r), Mix(p.g, c.g), Mix(p.b, c.b)} : c;
}

// Visits the pixels of the clipped box whose centre `in` accepts. NaN or infinite boxes draw nothing.
template <typename Inside>
void Raster::Fill(float x0, float y0, float x1, float y1, Rgb c, bool half, Inside in) {
    // A NaN would pass through clamp, and converting it to int is undefined.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Clamping happens in float, before the cast, so a far-off coordinate cannot overflow int.
    const auto lo = [](float v, int n) {
        return static_cast<int>(std::clamp(std::floor(v), 0.0f, float(n)));
    };
    const auto hi = [](float v, int n) { return static_cast<int>(std::clamp(std::ceil(v), 0.0f, float(n))); };
    // With x0 = 1.2, x1 = 3.5 and width 10 this visits columns 1 to 3; FillRect then keeps 1 and
    // 2, as the centre 3.5 is not below x1.
    const int ax = lo(std::min(x0, x1), width_), bx = hi(std::max(x0, x1), width_);
    const int ay = lo(std::min(y0, y1), height_), by = hi(std::max(y0, y1), height_);
    for (int y = ay; y < by; ++y)
        for (int x = ax; x < bx; ++x)
            if (in(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) Plot(x, y, c, half);
}

void Raster::FillRect(float x0, float y0, float x1, float y1, Rgb c, bool half) {
    const float ax = std::min(x0, x1), bx = std::max(x0, x1), ay = std::min(y0, y1), by = std::max(y0, y1);
    // The far edges are exclusive, so rectangles that share an edge never paint a pixel twice,
    // which would show in a half blend.
    Fill(ax, ay, bx, by, c, half, [&](float x, float y) { return x >= ax && x < bx && y >= ay && y < by; });
}

void Raster::StrokeRect(float x0, float y0, float x1, float y1, float thickness, Rgb c) {
    const float ax = std::min(x0, x1), bx = std::max(x0, x1), ay = std::min(y0, y1), by = std::max(y0, y1);
    Fill(ax, ay, bx, by, c, false, [&](float x, float y) {
        // A thickness of at least half the shorter side leaves no hole and fills the whole
        // rectangle.
        return x >= ax && x < bx && y >= ay && y < by &&
               (x < ax + thickness || x >= bx - thickness || y < ay + thickness || y >= by - thickness);
    });
}

void Raster::FillDisc(float cx, float cy, float radius, Rgb c, bool half) {
    const float r2 = radius * radius;
    Fill(cx - radius, cy - radius, cx + radius, cy + radius, c, half,
         [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2; });
}

void Raster::Ring(float cx, float cy, float radius, float thickness, Rgb c) {
    const float outer = radius * radius;
    // A thickness above the radius gives an inner radius of 0, so the ring becomes a full disc.
    const float in = std::max(0.0f, radius - thickness);
    const float inner = in * in;
    Fill(cx - radius, cy - radius, cx + radius, cy + radius, c, false, [&](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= outer && d >= inner;
    });
}

void Raster::Line(float x0, float y0, float x1, float y1, float thickness, Rgb c) {
    // h is half the width, 1.5 for a thickness of 3. The box grows by h on every side so that the
    // round ends are not cut off.
    const float h = std::max(thickness, 1.0f) * 0.5f;
    Fill(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, c, false,
         [&](float x, float y) { return SegmentDistance2(x, y, x0, y0, x1, y1) <= h * h; });
}

void Raster::FillPolygon(std::span<const Vector2> points, Rgb c, bool half) {
    if (points.size() < 3) return;
    float ax = points[0].x, bx = ax, ay = points[0].y, by = ay;
    for (const Vector2& p : points) {
        ax = std::min(ax, p.x), bx = std::max(bx, p.x);
        ay = std::min(ay, p.y), by = std::max(by, p.y);
    }
    Fill(ax, ay, bx, by, c, half, [&](float x, float y) {
        bool inside = false;
        // j trails i by one and starts at the last point, so the closing edge is tested too.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Vector2 a = points[i], b = points[j];
            // Toggles for each edge that crosses the pixel's row to the right of its centre.
            // Comparing both ends with the same strict test counts a shared vertex once and skips
            // horizontal edges, so the division never sees a zero height.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside;
    });
}

void Raster::PolygonOutline(std::span<const Vector2> points, float thickness, Rgb c) {
    // With no points size() - 1 wraps around, but the loop body never runs, so j goes unused.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        Line(points[j].x, points[j].y, points[i].x, points[i].y, thickness, c);
}

std::vector<std::uint8_t> Raster::Rgba() const {
    std::vector<std::uint8_t> out;
    out.reserve(px_.size() * 4);
    for (const Rgb& p : px_)
        out.insert(out.end(), {p.r, p.g, p.b, 255});
    return out;
}

std::vector<std::uint8_t> Raster::Png(std::span<const PngText> texts) const {
    if (px_.empty()) return {};
    const auto rgba = Rgba();
    return EncodePng(width_, height_, rgba, texts);
}

bool Raster::WritePng(const std::string& path, std::span<const PngText> texts) const {
    const auto bytes = Png(texts);
    if (bytes.empty()) return false;
    // Writing beside the target and renaming last keeps an existing picture intact if the write
    // fails.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late write error shows in the check below, and the file
        // is no longer open when it is renamed.
        f.close();
        if (!f) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace eng
