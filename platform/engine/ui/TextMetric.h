#pragma once
// The fixed text metric of the headless toolkit: no fonts, no glyphs.
// - A code point (rich-text tags stripped) is 0.5 x font size wide; a line is 1.0 x font size high.
// - Wrapping, when on, breaks by code points only (no word breaks); '\n' always breaks.
// - Pure functions, callable from any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

struct TextExtent {
    float width = 0.0f;
    float height = 0.0f;
    int lines = 0;
};

namespace TextMetric {

// Removes the rich-text tags <b>, <i>, <color=..>, <size=..>, <material=..> and their closers; other '<'
// stay.
std::string StripRichText(std::string_view text);

// Number of UTF-8 code points; a malformed byte counts as one.
std::size_t CountCodePoints(std::string_view text);

// Preferred extent of `text`. `wrapWidth` is used only when `wrap` is set (and is then at least one
// character).
TextExtent Measure(std::string_view text, int fontSize, bool richText, bool wrap, float wrapWidth);

} // namespace TextMetric
} // namespace eng
