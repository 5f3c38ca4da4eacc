/*
 * Estimates the size of text by counting code points instead of shaping glyphs. Measure first
 * drops rich-text tags if asked, then walks the lines, counts each one's code points and turns the
 * counts into rows, width and height.
 */
#include "platform/engine/ui/TextMetric.h"

#include <algorithm>
#include <cmath>

namespace eng::TextMetric {

namespace {

bool IsTagName(std::string_view body) {
    if (!body.empty() && body.front() == '/') {
        body.remove_prefix(1);
    }
    // Cutting at '=' lets "color=red" match as "color"; the comparison is exact, so case and
    // spaces matter.
    std::string_view name = body.substr(0, body.find('='));
    static constexpr std::string_view kNames[] = {"b", "i", "color", "size", "material", "quad"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

} // namespace

std::string StripRichText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            auto close = text.find('>', i + 1);
            if (close != std::string_view::npos && IsTagName(text.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        // Only the '<' is kept and the scan moves one byte, so in "a < b <i>" the later tag is
        // still found.
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::size_t CountCodePoints(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character
        // counts once.
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

TextExtent Measure(std::string_view text, int fontSize, bool richText, bool wrap, float wrapWidth) {
    std::string plain = richText ? StripRichText(text) : std::string(text);
    const float charW = 0.5f * static_cast<float>(fontSize);
    const float lineH = static_cast<float>(fontSize);
    std::size_t perLine = 0;
    if (wrap && charW > 0.0f) {
        // Font size 20 and wrap width 45 give floor(45 / 10) = 4 per row; zero means no wrapping.
        perLine = static_cast<std::size_t>(std::max(1.0f, std::floor(wrapWidth / charW)));
    }
    TextExtent ext;
    std::size_t start = 0;
    while (true) {
        auto nl = plain.find('\n', start);
        std::string_view line =
            std::string_view(plain).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::size_t cps = CountCodePoints(line);
        if (perLine > 0 && cps > perLine) {
            // Rounds up: 10 code points at 4 per row take 3 rows.
            std::size_t rows = (cps + perLine - 1) / perLine;
            ext.lines += static_cast<int>(rows);
            ext.width = std::max(ext.width, static_cast<float>(perLine) * charW);
        } else {
            ext.lines += 1;
            ext.width = std::max(ext.width, static_cast<float>(cps) * charW);
        }
        if (nl == std::string::npos) {
            break;
        }
        start = nl + 1;
    }
    // The loop counts one line even for empty text, so text that is empty after stripping is reset
    // to zero height.
    if (plain.empty()) {
        ext.lines = 0;
    }
    ext.height = static_cast<float>(ext.lines) * lineH;
    return ext;
}

} // namespace eng::TextMetric
