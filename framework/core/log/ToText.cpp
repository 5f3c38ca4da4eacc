/*
 * Gives a double its text: NaN, infinities and zero are spelled out first, and the rest go through
 * to_chars.
 */
#include "framework/core/log/ToText.h"

#include <cmath>

namespace orn::detail {

void AppendFloating(std::string& out, double v, int precision) {
    if (std::isnan(v)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v > 0 ? "Infinity" : "-Infinity");
        return;
    }
    if (v == 0) {
        out.push_back('0'); // negative zero too
        return;
    }
    // At 15 digits the longest text has 22 characters, such as -1.23456789012345E-300.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::general, precision);
    for (char* p = buf; p != r.ptr; ++p) {
        if (*p == 'e') *p = 'E';
    }
    out.append(buf, r.ptr);
}

} // namespace orn::detail
