#pragma once
// ASCII case of text: only 'A' to 'Z' change, every other byte (UTF-8 included) stays. Header-only and
// without dependencies. Pure; any thread.
#include <string>

namespace eng {

inline std::string ToLowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace eng
