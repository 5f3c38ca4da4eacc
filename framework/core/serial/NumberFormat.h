#pragma once
// Numeric format specifiers for composite formatting ("{0:F1}", "{0:P1}", "{0:D3}", "{0:0.00}").
// - Standard: F/f fixed (default 2 decimals), N/n fixed with "," groups, P/p percent ("12.5%"), D/d integer
//   zero-padded (integers only), X/x hexadecimal (integers only), G/g the plain text form.
// - Custom: "0" and "#" digit places, one ".", "," grouping, "%" scales by 100; other characters are literal.
// - An empty or unknown specifier gives the plain text form. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace orn {

void AppendWithSpec(std::string& out, double v, std::string_view spec);
void AppendWithSpec(std::string& out, std::int64_t v, std::string_view spec);
void AppendWithSpec(std::string& out, std::uint64_t v, std::string_view spec);

} // namespace orn
