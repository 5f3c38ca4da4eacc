#include "framework/core/log/TextUnits.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orn::TextUnits {
namespace {

bool IsContinuation(unsigned char c) { return (c >> 6) == 0x2; }

inline char32_t Decode(std::string_view s, std::size_t& i) {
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

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) return i + (std::countr_zero(x ^ y) >> 3);
            break;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The byte length of the well-formed sequence at s[i] as the decoder reads it, 0 for one it reads as a bad
// byte.
std::size_t WellFormedLength(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    const std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if (!IsContinuation(static_cast<unsigned char>(s[i + k]))) return 0;
    if (len == 4 && (c > 0xF4 || (c == 0xF4 && static_cast<unsigned char>(s[i + 1]) > 0x8F))) return 0;
    return len;
}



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
        char32_t cp = Decode(s_, i_);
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

char32_t NextCodePoint(std::string_view s, std::size_t& i) { return Decode(s, i); }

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
        if (!IsWhiteSpace(Decode(s, i))) {
            if (begin == s.size()) begin = at;
            end = i;
        }
    }
    return begin == s.size() ? std::string_view() : s.substr(begin, end - begin);
}

int CompareOrdinalUtf16(std::string_view a, std::string_view b) {
    // UTF-8 bytes order like code points, so the common prefix is found bytewise; only the code points
    // around the first difference are decoded.
    const std::size_t m = CommonPrefix(a, b);
    if (m == a.size() && m == b.size()) return 0;
    if (m < a.size() && m < b.size()) {
        // Two ASCII bytes end every sequence before them alike and are whole code points.
        const unsigned char x = static_cast<unsigned char>(a[m]), y = static_cast<unsigned char>(b[m]);
        if ((x | y) < 0x80) return x < y ? -1 : 1;
    }
    // A byte that is not a continuation byte always starts a code point, in both texts alike; a code point
    // holding byte m starts at most three bytes before it.
    std::size_t from = m;
    for (std::size_t k = 1; k <= 3 && k <= m; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(a[m - k]))) {
            from = m - k;
            break;
        }
    }
    if (from == a.size()) return -1;
    if (from == b.size()) return 1;
    // Two well-formed code points that differ order by their bytes, except a U+E000..U+FFFF one against a
    // supplementary one, whose first unit is a surrogate.
    const std::size_t la = WellFormedLength(a, from), lb = WellFormedLength(b, from);
    if (la != 0 && lb != 0 && m < from + la && m < from + lb) {
        const unsigned char x = static_cast<unsigned char>(a[m]), y = static_cast<unsigned char>(b[m]);
        if (from < m) return x < y ? -1 : 1; // one lead: one kind
        const bool xs = x >= 0xF0, ys = y >= 0xF0, xp = x >= 0xEE && x < 0xF0, yp = y >= 0xEE && y < 0xF0;
        if ((xs && yp) || (xp && ys)) return xs ? -1 : 1;
        return x < y ? -1 : 1;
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
        const char32_t x = FoldAscii(Decode(a, i)), y = FoldAscii(Decode(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return CompareOrdinalUtf16(a, b);
}

} // namespace orn::TextUnits
