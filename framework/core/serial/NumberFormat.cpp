/*
 * Appends numbers to a string as a format specifier asks. The first character decides the path: a
 * letter selects a standard form, anything else is a custom pattern laid out by AppendCustom.
 * Integers handle D and X themselves and pass other letters on to the double overload. Fixed does
 * the rounding and Group the commas, both on finished decimal text, so the F, N, P and custom
 * forms round alike. A specifier that cannot be read falls back to AppendText.
 */
#include "framework/core/serial/NumberFormat.h"

#include <cmath>
#include <cstdio>

#include "framework/core/log/ToText.h"

namespace orn {
namespace {

constexpr int kMaxPrecision = 40;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the precision after a standard letter; -1 when none, false when the rest is not digits.
bool ReadPrecision(std::string_view rest, int& precision) {
    precision = -1;
    if (rest.empty()) return true;
    // At most two digits, so p stays at 99 or below; "F100" is refused and the number gets its
    // plain text form.
    if (rest.size() > 2) return false;
    int p = 0;
    for (char c : rest) {
        if (!IsDigit(c)) return false;
        p = p * 10 + (c - '0');
    }
    precision = p;
    return true;
}

std::string Print(double v, int decimals) {
    // The largest double has 309 integer digits; with sign, point and 70 decimals that is 381
    // characters, which fits. Custom patterns can ask for more places and then take the second,
    // exactly sized print.
    char buf[400];
    int n = std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof(buf)) return std::string(buf, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", decimals, v);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Rounds half away from zero on the (nearly) exact decimal digits, so 2.25 with one decimal is "2.3".
std::string Fixed(double v, int decimals) {
    // printf would round at the wanted place by its own rule, so 30 more digits are printed and
    // the first dropped digit decides.
    constexpr int kGuard = 30;
    std::string t = Print(v, decimals + kGuard);
    std::size_t point = t.find('.');
    // Only infinity and NaN have no point here, since at least 30 decimals are asked for.
    if (point == std::string::npos) return t;
    std::size_t cut = point + 1 + static_cast<std::size_t>(decimals);
    bool up = t[cut] >= '5';
    // Without decimals the point goes too, or "3." would remain.
    t.resize(decimals == 0 ? point : cut);
    if (up) {
        std::size_t i = t.size();
        // Carries to the left through nines: 9.96 with one decimal is cut to "9.9", becomes "0.0"
        // and gets a leading 1, giving "10.0". For a negative number the new 1 goes behind the
        // minus sign.
        while (i > 0) {
            --i;
            if (t[i] == '.') continue;
            if (t[i] == '-') {
                t.insert(i + 1, 1, '1');
                break;
            }
            if (t[i] == '9') {
                t[i] = '0';
                if (i == 0) t.insert(0, 1, '1');
                continue;
            }
            ++t[i];
            break;
        }
    }
    // A value rounded to zero loses its sign: -0.04 with one decimal is "0.0".
    if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
    return t;
}

// Inserts "," every three digits of the integer part of a fixed text ("-1234.5" -> "-1,234.5").
std::string Group(const std::string& fixed) {
    std::size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    std::size_t end = fixed.find('.');
    if (end == std::string::npos) end = fixed.size();
    std::string out = fixed.substr(0, start);
    std::size_t digits = end - start;
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes in when the digits still to come are a multiple of 3: in "1234567" before
        // the 2 (6 left) and before the 5 (3 left).
        if (i > 0 && (digits - i) % 3 == 0) out.push_back(',');
        out.push_back(fixed[start + i]);
    }
    out.append(fixed, end, std::string::npos);
    return out;
}

bool IsPlace(char c) {
    return c == '0' || c == '#';
}

// The first and last place characters bound the number; what stands before and after them is
// copied as literal text. A pattern without places is copied whole and the value is not shown.
void AppendCustom(std::string& out, double v, std::string_view spec) {
    std::size_t first = spec.find_first_of("0#");
    std::size_t last = spec.find_last_of("0#");
    if (first == std::string_view::npos) {
        out.append(spec);
        return;
    }
    std::string_view body = spec.substr(first, last - first + 1);
    std::size_t dot = spec.find('.', first);
    // A point counts only when a place follows it; in "0." it belongs to the literal tail.
    bool hasDot = dot != std::string_view::npos && dot < last;
    std::string_view intPart = hasDot ? spec.substr(first, dot - first) : body;
    std::string_view fracPart = hasDot ? spec.substr(dot + 1, last - dot) : std::string_view{};
    int minInt = 0;
    bool group = false;
    for (char c : intPart) {
        if (c == '0') ++minInt;
        if (c == ',') group = true;
    }
    int minFrac = 0;
    int maxFrac = 0;
    for (char c : fracPart) {
        if (IsPlace(c)) ++maxFrac;
        // The last "0" sets the minimum, so "0.#0" shows at least two decimals.
        if (c == '0') minFrac = maxFrac;
    }
    // Scaling comes before rounding: 0.1234 with "0.0%" becomes 12.34 and then "12.3". The sign
    // itself is copied with the literal text.
    if (spec.find('%') != std::string_view::npos) v *= 100.0;
    std::string text = Fixed(v, maxFrac);
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    std::size_t point = text.find('.');
    if (point != std::string::npos) {
        // Drops zeros that only "#" places asked for: with "0.0##", 1.5 goes from "1.500" to
        // "1.5". If no decimal is left, the point goes as well.
        std::size_t keep = point + 1 + static_cast<std::size_t>(minFrac);
        while (text.size() > keep && text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    point = text.find('.');
    std::size_t intLen = point == std::string::npos ? text.size() : point;
    // With no "0" before the point a lone zero is dropped: 0.5 with "#.##" is ".5".
    if (intLen == 1 && text[0] == '0' && minInt == 0) {
        text.erase(0, 1);
        intLen = 0;
    }
    // Padding precedes grouping so the added zeros are grouped too: 7 with "0,000" becomes "0007",
    // then "0,007".
    if (static_cast<int>(intLen) < minInt) text.insert(0, static_cast<std::size_t>(minInt) - intLen, '0');
    if (group) text = Group(text);
    bool allZero = text.find_first_not_of("0.,") == std::string::npos;
    out.append(spec.substr(0, first));
    // The sign follows the literal prefix: -5 with "(0)" is "(-5)".
    if (negative && !allZero) out.push_back('-');
    out.append(text);
    out.append(spec.substr(last + 1));
}

bool StandardLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <typename I> void AppendIntegerSpec(std::string& out, I v, std::string_view spec) {
    if (spec.empty() || !StandardLetter(spec[0])) {
        if (spec.empty()) {
            AppendText(out, v);
        } else {
            AppendCustom(out, static_cast<double>(v), spec);
        }
        return;
    }
    int precision = -1;
    if (!ReadPrecision(spec.substr(1), precision)) {
        AppendText(out, v);
        return;
    }
    char letter = spec[0];
    if (letter == 'D' || letter == 'd') {
        std::string digits = ToText(v);
        // The sign is set aside so that the precision counts digits only: -5 with "D3" is "-005".
        bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.erase(0, 1);
        if (static_cast<int>(digits.size()) < precision) {
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        }
        if (negative) out.push_back('-');
        out.append(digits);
        return;
    }
    if (letter == 'X' || letter == 'x') {
        char buf[32];
        // Negative values print as two's complement in their own width: a 64-bit -1 with "X" is
        // sixteen F's.
        auto u = static_cast<unsigned long long>(static_cast<std::make_unsigned_t<I>>(v));
        std::snprintf(buf, sizeof(buf), letter == 'X' ? "%0*llX" : "%0*llx", precision < 0 ? 0 : precision,
                      u);
        out.append(buf);
        return;
    }
    AppendWithSpec(out, static_cast<double>(v), spec);
}

} // namespace

void AppendWithSpec(std::string& out, double v, std::string_view spec) {
    if (spec.empty()) {
        AppendText(out, v);
        return;
    }
    if (!StandardLetter(spec[0])) {
        // Infinity and NaN have no digits to lay out in a pattern.
        if (!std::isfinite(v)) {
            AppendText(out, v);
            return;
        }
        AppendCustom(out, v, spec);
        return;
    }
    int precision = -1;
    if (!ReadPrecision(spec.substr(1), precision) || !std::isfinite(v)) {
        AppendText(out, v);
        return;
    }
    if (precision > kMaxPrecision) precision = kMaxPrecision;
    int decimals = precision < 0 ? 2 : precision;
    switch (spec[0]) {
    case 'F':
    case 'f':
        out.append(Fixed(v, decimals));
        return;
    case 'N':
    case 'n':
        out.append(Group(Fixed(v, decimals)));
        return;
    case 'P':
    case 'p':
        out.append(Group(Fixed(v * 100.0, decimals)));
        out.push_back('%');
        return;
    // G ends here, and so do D and X when the value is a double.
    default:
        AppendText(out, v);
        return;
    }
}

void AppendWithSpec(std::string& out, std::int64_t v, std::string_view spec) {
    AppendIntegerSpec(out, v, spec);
}

void AppendWithSpec(std::string& out, std::uint64_t v, std::string_view spec) {
    AppendIntegerSpec(out, v, spec);
}

} // namespace orn
