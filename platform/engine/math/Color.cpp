/*
 * Converts between float and byte colours and does component-wise arithmetic and blending. Alpha
 * is treated like the other channels throughout. It also holds a Rect helper that maps a point to
 * fractions of the rectangle.
 */
#include "platform/engine/math/Color.h"

#include <cmath>
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Rect.h"

namespace eng {

namespace {
// Clamping comes first, as casting an out-of-range float to a byte is undefined. 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::nearbyint(Mathf::Clamp01(v) * 255.0f)); }
} // namespace

Color::Color(Color32 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

Color::operator Color32() const { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

Color Color::LerpUnclamped(Color x, Color y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color Color::Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }

Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
Color operator-(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color operator*(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }
bool operator==(Color a, Color b)
{
    const Color d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

Vector2 Rect::PointToNormalized(const Rect& r, Vector2 p)
{
    // Points outside clamp to the edge, and a side of zero length gives 0.
    return {Mathf::InverseLerp(r.x, r.xMax(), p.x), Mathf::InverseLerp(r.y, r.yMax(), p.y)};
}

} // namespace eng
