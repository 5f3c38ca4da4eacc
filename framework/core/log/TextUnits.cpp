#include "framework/core/log/TextUnits.h"

#include <algorithm>

namespace orn::TextUnits {
namespace {

bool IsContinuation(unsigned char c) { return (c >> 6) == 0x2; }

char32_t FoldAscii(char32_t cp) { return (cp >= 'A' && cp <= 'Z') ? cp - 'A' + 'a' : cp; }

// Walks a text's UTF-16 units one at a time, from a code point boundary.
class UnitCursor {
public:
    UnitCursor(std::string_view s, std::size_t from) : s_(s), i_(from) {}
    bool Done() const { return trail_ == 0 && i_ >= s_.size(); }
    std::uint16_t Next() {
        if (trail_ != 0) {
            std::uint16_t u = trail_;
            trail_ = 0;
            return u;
        }
        char32_t cp = NextCodePoint(s_, i_);
        if (cp < 0x10000) return static_cast<std::uint16_t>(cp);
        cp -= 0x10000;
        trail_ = static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF));
        return static_cast<std::uint16_t>(0xD800 + (cp >> 10));
    }

private:
    std::string_view s_;
    std::size_t i_;
    std::uint16_t trail_ = 0;
};

} // namespace

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c >> 5) == 0x6) {
        len = 2;
    } else if ((c >> 4) == 0xE) {
        len = 3;
    } else if ((c >> 3) == 0x1E) {
        len = 4;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t v = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(cc)) {
            ++i;
            return 0xFFFD;
        }
        v = (v << 6) | (cc & 0x3F);
    }
    if (v > 0x10FFFF) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return v;
}

std::size_t Utf16Length(std::string_view s) {
    std::size_t n = 0;
    ForEachCodePoint(s, [&](char32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
    return n;
}

bool IsWhiteSpace(char32_t cp) {
    if (cp <= 0x20) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
    if (cp < 0x85) return false;
    switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string_view TrimWhiteSpace(std::string_view s) {
    std::size_t begin = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        if (!IsWhiteSpace(NextCodePoint(s, i))) {
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    return begin == s.size() ? std::string_view() : s.substr(begin, end - begin);
}

int CompareOrdinalUtf16(std::string_view a, std::string_view b) {
    // UTF-8 bytes order like code points, so the common prefix is found bytewise; only the code points
    // around the first difference are decoded.
    const std::size_t n = std::min(a.size(), b.size());
    const std::size_t m = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
    if (m == a.size() && m == b.size()) return 0;
    // A byte that is not a continuation byte always starts a code point, in both texts alike; a code point
    // holding byte m starts at most three bytes before it.
    std::size_t from = m;
    for (std::size_t k = 1; k <= 3 && k <= m; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(a[m - k]))) {
            from = m - k;
            break;
        }
    }
    UnitCursor x(a, from), y(b, from);
    while (!x.Done() && !y.Done()) {
        const std::uint16_t u = x.Next(), v = y.Next();
        if (u != v) return u < v ? -1 : 1;
    }
    if (x.Done() && y.Done()) return 0;
    return x.Done() ? -1 : 1;
}

int CompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = FoldAscii(NextCodePoint(a, i)), y = FoldAscii(NextCodePoint(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return CompareOrdinalUtf16(a, b);
}

} // namespace orn::TextUnits
