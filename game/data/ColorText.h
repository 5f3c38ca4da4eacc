#pragma once
// Colour texts of the tables: 1 to 8 hex digits, either case, read as one unsigned 32-bit number RRGGBBAA
// (so "FF0000" is red 0, green 255, blue 0, alpha 0). Anything else gives opaque white and logs the error
// "invalid colour text:<text>".
#include <string_view>

#include "platform/engine/math/Color.h"

namespace skarn {

eng::Color ParseColorText(std::string_view text);

} // namespace skarn
