#include "framework/core/log/TextUnits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "framework/core/log/Utf8.h"

namespace orn::TextUnits {
namespace {

bool IsContinuation(unsigned char c) {
    return (c >> 6) == 0x2;
}

inline Utf8::Step Step(std::string_view s, std::size_t i) {
    return Utf8::Decode<Utf8::Form::Structural>(reinterpret_cast<const unsigned char*>(s.data()) + i,
                                                s.size() - i);
}

// A bad sequence is read one byte at a time: each of its bytes is a U+FFFD of its own.
inline char32_t Decode(std::string_view s, std::size_t& i) {
    const Utf8::Step st = Step(s, i);
    i += st.ok ? st.len : 1;
    return st.cp;
}

template <typename W> std::size_t FirstDiff(const char* a, const char* b) {
    W x, y;
    std::memcpy(&x, a, sizeof(W));
    std::memcpy(&y, b, sizeof(W));
    return x == y ? sizeof(W) : static_cast<std::size_t>(std::countr_zero(x ^ y)) >> 3;
}

// The length of the texts' common byte prefix, a word at a time; the tail is one word ending at the last byte
// (overlapping bytes already known equal).
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 8) {
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8)
                if (std::size_t d = FirstDiff<std::uint64_t>(a.data() + i, b.data() + i); d < 8) return i + d;
            if (i == n) return n;
            return n - 8 + FirstDiff<std::uint64_t>(a.data() + n - 8, b.data() + n - 8);
        }
        if (n >= 4) {
            if (std::size_t d = FirstDiff<std::uint32_t>(a.data(), b.data()); d < 4) return d;
            return n - 4 + FirstDiff<std::uint32_t>(a.data() + n - 4, b.data() + n - 4);
        }
    }
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Lead bytes in UTF-16 order: EE and EF (U+E000..U+FFFF) after F0..F4 (supplementary, first unit a
// surrogate); every other byte keeps its place.
constexpr std::array<std::uint16_t, 256> kOrderKey = [] {
    std::array<std::uint16_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<std::uint16_t>(c == 0xEE || c == 0xEF ? c + 0x100 : c);
    return t;
}();

// The byte length of the shortest-form, non-surrogate sequence at s[i], 0 for any other: only such code
// points order like their bytes (an overlong form or an encoded surrogate half reads as units its bytes do
// not order by).
std::size_t StrictLength(std::string_view s, std::size_t i) {
    const Utf8::Step st =
        Utf8::Decode<Utf8::Form::Strict>(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i);
    return st.ok ? st.len : 0;
}

char32_t FoldAscii(char32_t cp) {
    return (cp >= 'A' && cp <= 'Z') ? cp - 'A' + 'a' : cp;
}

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

char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    return Decode(s, i);
}

std::size_t Utf16Length(std::string_view s) {
    std::size_t n = 0;
    ForEachCodePoint(s, [&](char32_t cp) { n += cp >= 0x10000 ? 2 : 1; });
    return n;
}

std::string_view CutUtf16(std::string_view s, std::size_t units) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        n += NextCodePoint(s, i) >= 0x10000 ? 2 : 1;
        if (n > units) return s.substr(0, start);
    }
    return s;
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
    const bool inA = m < a.size(), inB = m < b.size();
    const unsigned char x = inA ? static_cast<unsigned char>(a[m]) : 0,
                        y = inB ? static_cast<unsigned char>(b[m]) : 0;
    // Two ASCII bytes end every sequence before them alike and are whole code points.
    if (inA && inB && (x | y) < 0x80) return x < y ? -1 : 1;
    // A byte that is not a continuation byte always starts a code point, in both texts alike; a code point
    // holding byte m starts at most three bytes before it.
    std::size_t from = m;
    if ((inA && IsContinuation(x)) || (inB && IsContinuation(y))) {
        auto lead = [&](std::size_t k) {
            return k <= m && !IsContinuation(static_cast<unsigned char>(a[m - k]));
        };
        from = m - (lead(1) ? 1 : lead(2) ? 2 : lead(3) ? 3 : 0);
    }
    if (from == a.size()) return -1;
    if (from == b.size()) return 1;
    // Two well-formed code points that differ order by their bytes, except a U+E000..U+FFFF one against a
    // supplementary one, whose first unit is a surrogate.
    const std::size_t la = StrictLength(a, from), lb = StrictLength(b, from);
    if (la != 0 && lb != 0 && m < from + la && m < from + lb) {
        // Inside one sequence both bytes are continuation bytes, which the key leaves in byte order.
        return kOrderKey[x] < kOrderKey[y] ? -1 : 1;
    }
    UnitCursor ca(a, from), cb(b, from);
    while (!ca.Done() && !cb.Done()) {
        const std::uint16_t u = ca.Next(), v = cb.Next();
        if (u != v) return u < v ? -1 : 1;
    }
    if (ca.Done() && cb.Done()) return 0;
    return ca.Done() ? -1 : 1;
}

void SortOrdinalUtf16(std::vector<std::string>& names) {
    // Every name's units go big-endian into one buffer, so bytewise order is unit order.
    struct Key {
        std::size_t at, len, index;
    };
    std::string units;
    std::vector<Key> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t at = units.size();
        ForEachUtf16Unit(names[i], [&](std::uint16_t u) {
            units.push_back(static_cast<char>(u >> 8));
            units.push_back(static_cast<char>(u & 0xFF));
        });
        keys.push_back({at, units.size() - at, i});
    }
    const char* base = units.data();
    std::sort(keys.begin(), keys.end(), [base](const Key& x, const Key& y) {
        if (const int c = std::memcmp(base + x.at, base + y.at, std::min(x.len, y.len)); c != 0) return c < 0;
        return x.len != y.len ? x.len < y.len : x.index < y.index;
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(names[k.index]));
    names.swap(sorted);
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
