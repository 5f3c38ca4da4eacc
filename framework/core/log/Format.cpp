/*
 * Turns a composite format and an array of type-erased arguments into text appended to the
 * caller's string. TryFormatTo makes one left-to-right pass that alternates between copying a
 * literal run and parsing a placeholder, sharing one cursor that the small parsing helpers advance
 * by reference. FormatArgsTo wraps it and falls back to the raw format plus the mark when the
 * parse is refused or something throws. Both note the string's length on entry, so text that was
 * already there survives a rollback.
 */
#include "framework/core/log/Format.h"

namespace orn {

namespace {

// Caps keep a hostile format from asking for a huge index or padding.
constexpr std::size_t kMaxIndex = 1000000;
constexpr std::size_t kMaxWidth = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipSpaces(std::string_view fmt, std::size_t& i) {
    while (i < fmt.size() && fmt[i] == ' ') ++i;
}

// Needs at least one digit and leaves the cursor just after the number. The cap is exclusive and
// tested after each digit, so a long run of digits cannot overflow: with a cap of 100000, "99999"
// passes and "100000" is refused at its sixth digit.
bool ReadNumber(std::string_view fmt, std::size_t& i, std::size_t cap, std::size_t& value) {
    if (i >= fmt.size() || !IsDigit(fmt[i])) return false;
    value = 0;
    while (i < fmt.size() && IsDigit(fmt[i])) {
        value = value * 10 + static_cast<std::size_t>(fmt[i] - '0');
        if (value >= cap) return false;
        ++i;
    }
    return true;
}

} // namespace

bool TryFormatTo(std::string& out, std::string_view fmt, const FormatArg* args, std::size_t count) {
    const std::size_t start = out.size();
    auto fail = [&] {
        out.resize(start);
        return false;
    };
    std::size_t i = 0;
    while (i < fmt.size()) {
        // Copy the literal run up to the next brace in one go (a plain scan: find_first_of calls memchr
        // once per character).
        std::size_t next = i;
        while (next < fmt.size() && fmt[next] != '{' && fmt[next] != '}')
            ++next;
        if (next == fmt.size()) {
            out.append(fmt.substr(i));
            break;
        }
        out.append(fmt.substr(i, next - i));
        i = next;
        char c = fmt[i];
        if (c == '}') {
            if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            return fail();
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        ++i;
        std::size_t index = 0;
        if (!ReadNumber(fmt, i, kMaxIndex, index)) return fail();
        SkipSpaces(fmt, i);
        bool left = false;
        std::size_t width = 0;
        if (i < fmt.size() && fmt[i] == ',') {
            ++i;
            SkipSpaces(fmt, i);
            if (i < fmt.size() && fmt[i] == '-') {
                left = true;
                ++i;
            }
            if (!ReadNumber(fmt, i, kMaxWidth, width)) return fail();
            SkipSpaces(fmt, i);
        }
        std::string_view spec;
        if (i < fmt.size() && fmt[i] == ':') {
            ++i;
            std::size_t specStart = i;
            while (i < fmt.size() && fmt[i] != '}' && fmt[i] != '{') ++i;
            spec = fmt.substr(specStart, i - specStart);
        }
        // The scan above also stops at an opening brace, so a brace inside the format part fails
        // here just like an unclosed placeholder.
        if (i >= fmt.size() || fmt[i] != '}') return fail();
        ++i;
        if (index >= count) return fail();
        const std::size_t argStart = out.size();
        args[index].append(out, args[index].value, spec);
        const std::size_t len = out.size() - argStart;
        // The padding waits until the argument is written, because its length is known only then:
        // width 5 and "42" give three spaces. Width counts bytes, and longer text is kept whole.
        if (len < width) {
            if (left) {
                out.append(width - len, ' ');
            } else {
                out.insert(argStart, width - len, ' ');
            }
        }
    }
    return true;
}

void FormatArgsTo(std::string& out, std::string_view fmt, const FormatArg* args, std::size_t count) {
    const std::size_t start = out.size();
    try {
        if (TryFormatTo(out, fmt, args, count)) return;
        // TryFormatTo has already cut its partial output, so the raw format lands right after the
        // caller's text.
        out.append(fmt);
        out.append(kBadFormatMark);
    } catch (...) {
        // An argument's own text form failed (or memory ran out): keep the raw line.
        try {
            // A throw skips that rollback, so the partial output has to be cut here.
            out.resize(start);
            out.append(fmt);
            out.append(kBadFormatMark);
        } catch (...) {
        }
    }
}

} // namespace orn
