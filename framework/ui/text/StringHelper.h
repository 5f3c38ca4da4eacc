#pragma once
// Composite formatting for interface and battle texts: "{0}", "{1,-5}", "{0:F1}", "{0:P1}" ("12.5%"),
// "{0:D3}", custom "{0:0.##}", "{{" and "}}".
// - An empty format gives "". A bad format (missing argument index, unbalanced brace) logs one error and
//   gives the format unchanged; nothing throws.
// - Numbers take the specifiers of framework/core/serial/NumberFormat.h; other values their shared text form.
// - Any thread (the error goes through Logger).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "framework/core/log/Format.h"
#include "framework/core/serial/NumberFormat.h"

namespace orn {

namespace detail {

template <typename T> void AppendSpecArg(std::string& out, const void* p, std::string_view spec) {
    const T& v = *static_cast<const T*>(p);
    if constexpr (std::is_floating_point_v<T>) {
        if (spec.empty()) {
            AppendText(out, v);
        } else {
            AppendWithSpec(out, static_cast<double>(v), spec);
        }
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) {
        if constexpr (std::is_signed_v<T>) {
            AppendWithSpec(out, static_cast<std::int64_t>(v), spec);
        } else {
            AppendWithSpec(out, static_cast<std::uint64_t>(v), spec);
        }
    } else if constexpr (requires { AppendText(out, v); }) {
        AppendText(out, v);
    } else {
        out.append(ToText(v));
    }
}

} // namespace detail

class StringHelper {
public:
    template <typename... Args> static std::string Format(std::string_view format, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return FormatList(format, nullptr, 0);
        } else {
            const FormatArg list[] = {
                FormatArg{static_cast<const void*>(&args), &detail::AppendSpecArg<Args>}...};
            return FormatList(format, list, sizeof...(Args));
        }
    }
    // Text values, as the localised texts take them.
    static std::string FormatStrings(std::string_view format, std::span<const std::string> values);
    static std::string FormatList(std::string_view format, const FormatArg* args, std::size_t count);
};

} // namespace orn
