#pragma once
// The one UTF-8 decoder: reads the sequence at the start of a byte range and says whether it is well formed.
// - Strict is the Unicode reading: no overlong forms, no surrogates, nothing above U+10FFFF. Structural only
//   asks for a lead byte, its continuation bytes and a value up to U+10FFFF, so overlong forms and
//   surrogates decode to their values (the reading the UTF-16 text units were built on).
// - A bad sequence decodes to U+FFFD; its length is its maximal subpart (the lead and the continuation bytes
//   that were still acceptable, at least 1): a caller replaces that, or only the first byte.
// Pure; any thread.
#include <cstddef>
#include <cstdint>

namespace orn::Utf8 {

enum class Form { Strict, Structural };

struct Step {
    char32_t cp;
    std::uint32_t len;
    bool ok;
};

// `avail` is at least 1.
template <Form F> inline Step Decode(const unsigned char* s, std::size_t avail) {
    const unsigned char c = s[0];
    if (c < 0x80) return {c, 1, true};
    std::uint32_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= (F == Form::Strict ? 0xC2 : 0xC0) && c <= 0xDF) {
        need = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3;
        if (F == Form::Strict && c == 0xE0) lo = 0xA0; // overlong
        if (F == Form::Strict && c == 0xED) hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4;
        if (F == Form::Strict && c == 0xF0) lo = 0x90; // overlong
        if (c == 0xF4) hi = 0x8F;                      // above U+10FFFF
    } else {
        return {0xFFFD, 1, false};
    }
    char32_t cp = c & (0x7F >> need);
    std::uint32_t i = 1;
    for (; i < need && i < avail; ++i) {
        const unsigned char b = s[i];
        if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (i == need) return {cp, need, true};
    return {0xFFFD, i, false};
}

} // namespace orn::Utf8
