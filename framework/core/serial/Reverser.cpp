/*
 * Gives property values one total order for sorting. ComparePropertyValues first ranks the two
 * values by kind and compares contents only when the kinds match, sending numbers to a numeric
 * comparison and text to a case-blind one. The text comparison decodes and folds both strings one
 * code point at a time, without building folded copies. No state is kept between calls.
 */
#include "framework/core/serial/Reverser.h"

#include <cmath>

namespace orn {

namespace {

// Decodes one code point and advances i; a malformed byte stands for itself.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t need = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The last byte needed is at i + need, so this also catches a sequence cut off by the end of
    // the text and keeps the loop below in bounds.
    if (need == 0 || i + need >= s.size()) {
        ++i;
        return c;
    }
    // Drops the length marker bits: C3 89 gives 3, then (3 << 6) | 9 = 0xC9.
    char32_t cp = c & (0x3F >> need);
    for (std::size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the next byte is decoded afresh: C3 41 yields
            // 0xC3, then 'A'.
            ++i;
            return c;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += need + 1;
    return cp;
}

// Simple case folding (one code point to one) for the Latin, Greek and Cyrillic blocks.
char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0xB5) return 0x3BC;
    if (c >= 0x100 && c <= 0x12F) return c | 1;
    if (c >= 0x132 && c <= 0x137) return c | 1;
    // Capitals are odd here (0x139 becomes 0x13A), but even in the ranges that use c | 1 (0x100
    // becomes 0x101).
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c == 0x17F) return 's';
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c == 0x3C2) return 0x3C3;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x460 && c <= 0x481) return c | 1;
    if (c >= 0x48A && c <= 0x4BF) return c | 1;
    return c;
}

int Sign(bool less, bool greater) {
    return less ? -1 : greater ? 1 : 0;
}

// NaN sorts before every other number.
int CompareNumbers(const PropertyValue& a, const PropertyValue& b) {
    const auto* ia = std::get_if<std::int64_t>(&a);
    const auto* ib = std::get_if<std::int64_t>(&b);
    if (ia && ib) return Sign(*ia<*ib, *ia> * ib);
    // long double holds every int64 exactly on this target.
    const long double x = ia ? static_cast<long double>(*ia) : std::get<double>(a);
    const long double y = ib ? static_cast<long double>(*ib) : std::get<double>(b);
    const bool nx = std::isnan(x), ny = std::isnan(y);
    // Two NaNs compare equal. With plain < a NaN would tie with every number, breaking the strict
    // weak ordering std::sort needs.
    if (nx || ny) return Sign(nx && !ny, ny && !nx);
    return Sign(x<y, x> y);
}

int Rank(const PropertyValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return 0;
    if (std::holds_alternative<std::string>(v)) return 2;
    return 1;
}

} // namespace

int CompareTextIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = Fold(NextCodePoint(a, i));
        const char32_t y = Fold(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    // At least one text has ended here; a proper prefix sorts first, so "ab" precedes "ABC".
    return Sign(i == a.size() && j < b.size(), i < a.size() && j == b.size());
}

int ComparePropertyValues(const PropertyValue& a, const PropertyValue& b) {
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return 0;
    if (ra == 2) return CompareTextIgnoreCase(std::get<std::string>(a), std::get<std::string>(b));
    return CompareNumbers(a, b);
}

} // namespace orn
