#pragma once
// The UTF-16 view of UTF-8 text: lengths, limits and orders that are counted in UTF-16 code units.
// - A byte that does not start a well-formed sequence reads as one U+FFFD. Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orn::TextUnits {

// The code point starting at s[i], moving i past it; i must be below s.size().
char32_t NextCodePoint(std::string_view s, std::size_t& i);

template <typename F> void ForEachCodePoint(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();)
        f(NextCodePoint(s, i));
}

template <typename F> void ForEachUtf16Unit(std::string_view s, F&& f) {
    ForEachCodePoint(s, [&](char32_t cp) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            f(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            f(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            f(static_cast<std::uint16_t>(cp));
        }
    });
}

std::size_t Utf16Length(std::string_view s);
// The longest prefix of s of whole code points that is at most `units` UTF-16 units long.
std::string_view CutUtf16(std::string_view s, std::size_t units);
// Unicode White_Space (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000).
bool IsWhiteSpace(char32_t cp);
// s without leading and trailing white space; inner white space is kept.
std::string_view TrimWhiteSpace(std::string_view s);
// The order of the texts' UTF-16 unit sequences (supplementary characters sort before U+E000..U+FFFF).
// Negative, zero or positive.
int CompareOrdinalUtf16(std::string_view a, std::string_view b);
// Sorts names into CompareOrdinalUtf16's order; names it holds equal keep their order. Each name is read into
// its UTF-16 units once, so the sort itself compares plain bytes.
void SortOrdinalUtf16(std::vector<std::string>& names);
// The fixed culture order: ASCII letters folded to one case, then code points; ties broken ordinally.
int CompareText(std::string_view a, std::string_view b);

} // namespace orn::TextUnits
