#pragma once
// Small text helpers shared by the parsers of index files, config lines, tables and host lists. Pure; any
// thread. Lower-case ASCII is eng::ToLowerAscii (platform/engine/text/Ascii.h).
#include <string_view>
#include <vector>

namespace orn {

// s without the leading and trailing characters that are in `chars`.
inline std::string_view Trim(std::string_view s, std::string_view chars) {
    const auto b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

// s without leading and trailing white space (space, tab, CR, LF, VT, FF).
inline std::string_view TrimSpace(std::string_view s) {
    return Trim(s, " \t\r\n\v\f");
}

// The pieces of s between the separators, empty ones included: n separators give n + 1 pieces, "" one.
inline std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(sep, start);
        if (end == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

// ASCII case-insensitive equality (non-ASCII bytes compare exactly).
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace orn
