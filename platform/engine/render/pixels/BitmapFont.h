#pragma once
// A 5 x 7 pixel font built in, for captions on debug pictures: digits, capital letters (small ones are drawn
// as capitals) and ":-./%+,()_#" ; any other character is drawn as a space. Each glyph is 6 pixels wide with
// its gap.
#include <cstdint>
#include <string_view>

namespace eng {

class Raster;
struct Rgb;

inline constexpr int GLYPH_W = 5;
inline constexpr int GLYPH_H = 7;
inline constexpr int GLYPH_ADVANCE = GLYPH_W + 1;

// The glyph's rows, top to bottom, bit 4 the leftmost pixel; all zero for an unknown character.
const std::uint8_t* Glyph(char c);
// Draws `text` with its top left at (x, y), each font pixel `scale` pixels square; returns the x after it.
int DrawText(Raster& r, int x, int y, std::string_view text, const Rgb& colour, int scale = 1);

} // namespace eng
