/*
 * Stores a corner and a size that may be negative; the min and max accessors sort the edges, and
 * Contains and Overlaps go through them, so a flipped rectangle covers the same area.
 */
#pragma once
// Axis-aligned rectangle (x, y, width, height). Contains is half-open: [xMin, xMax) x [yMin, yMax).
#include "platform/engine/math/Vector.h"

namespace eng {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    // Swapped bounds are kept as a negative size: x from 5 to 2 stores x 5 and width -3, and
    // xMin() still gives 2.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }

    float xMin() const { return width < 0 ? x + width : x; }
    float xMax() const { return width < 0 ? x : x + width; }
    float yMin() const { return height < 0 ? y + height : y; }
    float yMax() const { return height < 0 ? y : y + height; }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }

    bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
    // Strict comparisons mean that rectangles sharing only an edge do not overlap.
    bool Overlaps(const Rect& o) const
    {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    // Works from the raw x and width, so with a negative width n.x = 0 is the right edge.
    static Vector2 NormalizedToPoint(const Rect& r, Vector2 n) { return {r.x + r.width * n.x, r.y + r.height * n.y}; }
    static Vector2 PointToNormalized(const Rect& r, Vector2 p);
    bool operator==(const Rect&) const = default;
};

struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectInt&) const = default;
};

} // namespace eng
