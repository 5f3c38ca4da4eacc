#pragma once
// Composite formatting: "{index[,alignment][:format]}" with "{{" and "}}" for literal braces.
// - Each argument is written in its shared text form (ToText.h); a negative alignment pads on the right,
//   a positive one on the left. The format part is accepted and, for now, ignored.
// - Never throws: a bad format (unclosed or stray brace, index without argument, bad number) gives the raw
//   format followed by " [bad format]".
// - Any thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "framework/core/log/ToText.h"

namespace orn {

inline constexpr std::string_view kBadFormatMark = " [bad format]";

// One type-erased argument; the pointed-to value must outlive the call.
struct FormatArg {
    const void* value;
    void (*append)(std::string& out, const void* value, std::string_view spec);
};

namespace detail {

template <typename T>
void AppendArg(std::string& out, const void* p, std::string_view /*spec*/) {
    const T& v = *static_cast<const T*>(p);
    if constexpr (requires { AppendText(out, v); }) {
        AppendText(out, v);
    } else {
        out.append(ToText(v));
    }
}

template <typename T>
FormatArg MakeArg(const T& v) {
    return FormatArg{static_cast<const void*>(&v), &AppendArg<T>};
}

} // namespace detail

// Appends the formatted text to `out`; returns false (and appends nothing) on a bad format.
bool TryFormatTo(std::string& out, std::string_view fmt, const FormatArg* args, std::size_t count);

// Appends the formatted text, or the raw format plus the bad-format mark.
void FormatArgsTo(std::string& out, std::string_view fmt, const FormatArg* args, std::size_t count);

template <typename... Args>
void FormatTo(std::string& out, std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        FormatArgsTo(out, fmt, nullptr, 0);
    } else {
        const FormatArg list[] = {detail::MakeArg(args)...};
        FormatArgsTo(out, fmt, list, sizeof...(Args));
    }
}

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    std::string out;
    FormatTo(out, fmt, args...);
    return out;
}

} // namespace orn
