#pragma once
// The shared text forms of values, used by log lines, the composite formatter and the display JSON writer.
// - Integers in decimal; float with 7 and double with 15 significant digits ("C" locale, exponent "E+XX");
//   NaN is "NaN", infinities "Infinity" / "-Infinity", negative zero "0".
// - bool is "True" / "False"; strings as they are; a null C string is "".
// - Enums as their integer value, unless a name is found by ADL: `std::string_view EnumName(E)` returning a
//   non-empty view.
// - Other types: an ADL `ToText(const T&)` or a `ToString()` member.
// - Any thread; AppendText never allocates beyond growing `out`.
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace orn {

namespace detail {

template <typename I>
inline void AppendInteger(std::string& out, I v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, r.ptr);
}

void AppendFloating(std::string& out, double v, int precision);

} // namespace detail

inline void AppendText(std::string& out, bool v) { out.append(v ? "True" : "False"); }
inline void AppendText(std::string& out, char v) { out.push_back(v); }
inline void AppendText(std::string& out, std::string_view v) { out.append(v); }
inline void AppendText(std::string& out, const std::string& v) { out.append(v); }
inline void AppendText(std::string& out, const char* v) {
    if (v != nullptr) out.append(v);
}
inline void AppendText(std::string& out, float v) { detail::AppendFloating(out, static_cast<double>(v), 7); }
inline void AppendText(std::string& out, double v) { detail::AppendFloating(out, v, 15); }

template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
inline void AppendText(std::string& out, I v) {
    detail::AppendInteger(out, v);
}

template <typename E>
concept HasEnumName = std::is_enum_v<E> && requires(E e) {
    { EnumName(e) } -> std::convertible_to<std::string_view>;
};

template <typename E>
    requires std::is_enum_v<E>
inline void AppendText(std::string& out, E v) {
    if constexpr (HasEnumName<E>) {
        std::string_view name = EnumName(v);
        if (!name.empty()) {
            out.append(name);
            return;
        }
    }
    detail::AppendInteger(out, static_cast<std::underlying_type_t<E>>(v));
}

template <typename T>
concept HasToStringMember = requires(const T& t) {
    { t.ToString() } -> std::convertible_to<std::string>;
};

template <typename T>
    requires(HasToStringMember<T> && !std::is_arithmetic_v<T> && !std::is_enum_v<T>)
inline void AppendText(std::string& out, const T& v) {
    out.append(v.ToString());
}

template <typename T>
    requires requires(std::string& s, const T& v) { AppendText(s, v); }
inline std::string ToText(const T& v) {
    std::string s;
    AppendText(s, v);
    return s;
}

inline std::string ToText(const char* v) { return v ? std::string(v) : std::string(); }

} // namespace orn
