/*
 * Two colour types that convert implicitly into each other, so either can be passed where the
 * other is expected. Float components are not clamped on construction or in arithmetic; clamping
 * happens on the way to bytes.
 */
#pragma once
// Colours: float RGBA (Color) and byte RGBA (Color32). Color -> Color32 clamps to [0, 1], scales by 255
// and rounds halves to even.
#include <cstdint>

namespace eng {

// Declared ahead because Color's conversions name it before its definition.
struct Color32;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    Color(Color32 c);
    operator Color32() const;

    static Color Lerp(Color a, Color b, float t);
    static Color LerpUnclamped(Color a, Color b, float t);
    // The weights add up to 1, so white gives 1; alpha is ignored.
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

Color operator+(Color a, Color b);
Color operator-(Color a, Color b);
Color operator*(Color a, Color b);
Color operator*(Color a, float s);
// Being a tolerance, this is not transitive: many tiny steps can add up to a different colour.
bool operator==(Color a, Color b); // squared difference below 1e-10
inline bool operator!=(Color a, Color b) { return !(a == b); }

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
};

} // namespace eng
