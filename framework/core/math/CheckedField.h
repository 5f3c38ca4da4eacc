#pragma once
// The one rule for a duration, speed, magnitude or count that a table or a server gives: a number within
// its field's bounds and the float range is kept, anything else (NaN, infinities, past the bounds) is
// refused with one warning
// naming the field, and the caller takes its refusal path. Any thread (the logger is).
#include <optional>
#include <string_view>

namespace orn {

std::optional<float> CheckedField(std::string_view field, double v, double lo, double hi);

} // namespace orn
