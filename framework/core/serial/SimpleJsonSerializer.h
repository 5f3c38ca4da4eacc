#pragma once
// Display-only JSON writer: renders an object graph as compact JSON text for logs and debug views.
// - DISPLAY ONLY. Strings are written between double quotes with NOTHING escaped, so the output is not
//   valid JSON for arbitrary text. Never use it for anything sent or stored: wire and file JSON goes through
//   nlohmann-json.
// - A written type describes its fields with ORN_JSON_FIELDS(Type, field...) at namespace scope (public
//   fields), or ORN_JSON_FRIEND_FIELDS(Type, field...) inside the class (any fields), in declaration order.
// - Kinds (TypeHelper): enums as integers; numbers and bool in the shared text forms (ToText.h); other
//   values with a text form but no field list by that form; strings quoted; std::array and C arrays;
//   lists (std::vector and other sequences); dictionaries (orn::OrderedMap in insertion order, std::map);
//   objects with a field list; nullables (std::optional, raw, shared and unique pointers).
// - A field type of no kind fails to compile.
// - Null strings give the null-string text, other nulls (also a null list element) the null-object text.
// - The configuration screens only the object given to Stringify and the fields of objects: a list or
//   dictionary is judged by its element (value) type, a nullable by its value type, anything else by itself.
// - No blanks are written; IsPretty adds a line feed after every separator and bracket.
// - Pure; any thread. A configuration must not change while a Stringify call uses it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "framework/core/log/ToText.h"

namespace orn {

// One described field: its name and member pointer.
template <typename C, typename M> struct JsonField {
    std::string_view name;
    M C::*member;
};

struct SimpleJsonConfig {
    std::function<std::string(const std::string&)> KeyFilter;
    std::function<bool(std::type_index)> typeFilter;
    std::vector<std::type_index> excludes;
    std::function<std::string()> nullStringIndicator;
    std::function<std::string()> nullObjectIndicator;
    std::function<std::string(const std::string&)> seperatorFilter;
    std::function<std::string(const std::string&)> objBracketFilter;
    std::function<std::string(const std::string&)> arrBracketFilter;

    bool IsPretty() const { return isPretty; }
    // True installs filters that add "\n" after the separator and every bracket; false removes them.
    void SetIsPretty(bool pretty);

    // Whether fields of type t are written: not in excludes, then typeFilter when set.
    bool ScreenType(std::type_index t) const;

private:
    bool isPretty = false;
};

namespace TypeHelper {

template <typename T> struct StdArray : std::false_type {};
template <typename E, std::size_t N> struct StdArray<std::array<E, N>> : std::true_type {};

template <typename T> struct Nullable : std::false_type {};
template <typename E> struct Nullable<std::optional<E>> : std::true_type { using Value = E; };
template <typename E> struct Nullable<E*> : std::true_type { using Value = E; };
template <typename E> struct Nullable<std::shared_ptr<E>> : std::true_type { using Value = E; };
template <typename E, typename D> struct Nullable<std::unique_ptr<E, D>> : std::true_type {
    using Value = E;
};

template <typename T>
inline constexpr bool IsNullable =
    Nullable<T>::value && !std::is_same_v<T, const char*> && !std::is_same_v<T, char*>;

template <typename T> inline constexpr bool IsEnum = std::is_enum_v<T>;

template <typename T>
inline constexpr bool IsString = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
                                 std::is_same_v<T, const char*> || std::is_same_v<T, char*>;

template <typename T> inline constexpr bool IsArrayType = std::is_array_v<T> || StdArray<T>::value;

template <typename T> inline constexpr bool IsDictionary = requires {
    typename T::key_type;
    typename T::mapped_type;
}
&&requires(const T& t) {
    t.begin();
    t.end();
};

template <typename T>
inline constexpr bool IsList = !IsString<T> && !IsArrayType<T> && !IsDictionary<T> && requires {
    typename T::value_type;
}
&&requires(const T& t) {
    t.begin();
    t.end();
};

template <typename T> inline constexpr bool IsGenericType = IsList<T> || IsDictionary<T> || IsNullable<T>;

template <typename T>
concept HasFields = requires(const T* p) {
    OrnJsonFields(p);
};

// A value with a text form of its own: numbers, bool, char, and value records without a field list.
template <typename T>
inline constexpr bool IsValue = std::is_arithmetic_v<T> || IsEnum<T> ||
                                (!HasFields<T> && !IsString<T> && !IsArrayType<T> && !IsList<T> &&
                                 !IsDictionary<T> && !IsNullable<T> &&
                                 requires(std::string & s, const T& v) { AppendText(s, v); });

template <typename T> inline constexpr bool IsObject = HasFields<T>;

// The type a configuration judges T by: lists by their element, dictionaries by their value, nullables by
// their value type (then by that type's element when it is generic), anything else by itself.
template <typename T> struct ElementTypeOf { using type = T; };
template <typename T>
requires IsNullable<T>
struct ElementTypeOf<T> {
    using type = typename ElementTypeOf<std::remove_const_t<typename Nullable<T>::Value>>::type;
};
template <typename T>
requires IsList<T>
struct ElementTypeOf<T> {
    using type = typename T::value_type;
};
template <typename T>
requires IsDictionary<T>
struct ElementTypeOf<T> {
    using type = typename T::mapped_type;
};
template <typename T> using GetElementType = typename ElementTypeOf<T>::type;

// A default-constructed value for value types, null for all others.
template <typename T> auto GetDefaultValue() {
    if constexpr (IsValue<T>) {
        return T{};
    } else {
        return static_cast<const T*>(nullptr);
    }
}

} // namespace TypeHelper

// The separator, brackets and null texts of one Stringify call, each filter applied once.
class SimpleJsonWriter {
public:
    explicit SimpleJsonWriter(const SimpleJsonConfig* cfg);

    const SimpleJsonConfig* Config() const { return cfg; }
    // With no configuration every type is valid.
    bool IsValid(std::type_index t) const { return cfg == nullptr || cfg->ScreenType(t); }
    std::string FilterKey(std::string_view fieldName) const;

    std::string out;
    std::string separator, objOpen, objClose, arrOpen, arrClose, nullObject, nullString;

    // Removes the separator just written (after the last element of a sequence).
    void DropSeparator() { out.resize(out.size() - separator.size()); }

    template <typename T> void Write(const T& v);

private:
    template <typename T> void WriteSequence(const T& seq);
    template <typename T> void WriteElement(const T& v);
    template <typename T> void WriteKey(const T& key);
    template <typename T> void WriteObject(const T& obj);

    const SimpleJsonConfig* cfg;
};

template <typename T> void SimpleJsonWriter::Write(const T& v) {
    using namespace TypeHelper;
    if constexpr (IsNullable<T>) {
        using V = std::remove_const_t<typename Nullable<T>::Value>;
        if (!v) {
            out += IsString<V> ? nullString : nullObject;
        } else {
            Write<V>(*v);
        }
    } else if constexpr (IsEnum<T>) {
        AppendText(out, static_cast<std::int64_t>(v));
    } else if constexpr (IsString<T>) {
        if constexpr (std::is_pointer_v<T>) {
            if (v == nullptr) {
                out += nullString;
                return;
            }
        }
        // Deliberately unescaped: display text only.
        out += '"';
        out += std::string_view(v);
        out += '"';
    } else if constexpr (IsValue<T>) {
        AppendText(out, v);
    } else if constexpr (IsArrayType<T> || IsList<T>) {
        WriteSequence(v);
    } else if constexpr (IsDictionary<T>) {
        out += objOpen;
        bool any = false;
        for (const auto& [key, value] : v) {
            WriteKey(key);
            out += ':';
            Write(value);
            out += separator;
            any = true;
        }
        if (any) DropSeparator();
        out += objClose;
    } else if constexpr (IsObject<T>) {
        WriteObject(v);
    } else {
        static_assert(sizeof(T) == 0, "type not supported by SimpleJsonSerializer: add ORN_JSON_FIELDS");
    }
}

template <typename T> void SimpleJsonWriter::WriteSequence(const T& seq) {
    out += arrOpen;
    bool any = false;
    for (const auto& e : seq) {
        WriteElement(e);
        out += separator;
        any = true;
    }
    if (any) DropSeparator();
    out += arrClose;
}

template <typename T> void SimpleJsonWriter::WriteElement(const T& v) {
    // A null element, string or not, is the null-object text.
    if constexpr (TypeHelper::IsNullable<T>) {
        if (!v) {
            out += nullObject;
            return;
        }
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (v == nullptr) {
            out += nullObject;
            return;
        }
    }
    Write(v);
}

template <typename T> void SimpleJsonWriter::WriteKey(const T& key) {
    const std::size_t start = out.size();
    Write(key);
    if (out.size() == start || out[start] != '"') {
        out.insert(start, 1, '"');
        out += '"';
    }
}

template <typename T> void SimpleJsonWriter::WriteObject(const T& obj) {
    out += objOpen;
    bool any = false;
    std::apply(
        [&](const auto&... field) {
            auto one = [&](const auto& f) {
                using M = std::remove_cvref_t<decltype(obj.*(f.member))>;
                if (!IsValid(std::type_index(typeid(TypeHelper::GetElementType<M>)))) return;
                out += '"';
                if (cfg != nullptr && cfg->KeyFilter) {
                    out += FilterKey(f.name);
                } else {
                    out += f.name;
                }
                out += "\":";
                Write(obj.*(f.member));
                out += separator;
                any = true;
            };
            (one(field), ...);
        },
        OrnJsonFields(static_cast<const T*>(nullptr)));
    if (any) DropSeparator();
    out += objClose;
}

class SimpleJsonSerializer {
public:
    static constexpr std::string_view DEFAULT_NULL_STRING_INDICATOR = "\"\"";
    static constexpr std::string_view DEFAULT_NULL_OBJECT_INDICATOR = "null";
    static constexpr std::string_view DEFAULT_SEPERATOR = ",";

    // The text of obj; cfg may be null. A null obj, or one whose type cfg screens out, gives the
    // null-object text.
    template <typename T> static std::string Stringify(const T& obj, const SimpleJsonConfig* cfg = nullptr) {
        SimpleJsonWriter w(cfg);
        if constexpr (TypeHelper::IsNullable<T>) {
            if (!obj) return w.nullObject;
        }
        if (!w.IsValid(std::type_index(typeid(TypeHelper::GetElementType<T>)))) return w.nullObject;
        w.Write(obj);
        return std::move(w.out);
    }
    static std::string Stringify(std::nullptr_t, const SimpleJsonConfig* cfg = nullptr) {
        return SimpleJsonWriter(cfg).nullObject;
    }
    template <typename T> static std::string Stringify(const T& obj, const SimpleJsonConfig& cfg) {
        return Stringify(obj, &cfg);
    }
};

} // namespace orn

// Field lists. Usage, in the type's namespace:  ORN_JSON_FIELDS(Point, x, y)
#define ORN_JSON_FIELDS(Type, ...)                                                                           \
    [[maybe_unused]] inline auto OrnJsonFields(const Type*) {                                                \
        return std::make_tuple(ORN_JSON_DETAIL_FOR_EACH(Type, __VA_ARGS__));                                 \
    }
// Inside the class body, for non-public fields.
#define ORN_JSON_FRIEND_FIELDS(Type, ...)                                                                    \
    friend auto OrnJsonFields(const Type*) {                                                                 \
        return std::make_tuple(ORN_JSON_DETAIL_FOR_EACH(Type, __VA_ARGS__));                                 \
    }

// clang-format off
#define ORN_JSON_DETAIL_FIELD(Type, f) ::orn::JsonField<Type, decltype(Type::f)>{#f, &Type::f}
// clang-format on
#define ORN_JSON_DETAIL_PARENS ()
#define ORN_JSON_DETAIL_EXPAND(...)                                                                          \
    ORN_JSON_DETAIL_EXPAND3(                                                                                 \
        ORN_JSON_DETAIL_EXPAND3(ORN_JSON_DETAIL_EXPAND3(ORN_JSON_DETAIL_EXPAND3(__VA_ARGS__))))
#define ORN_JSON_DETAIL_EXPAND3(...)                                                                         \
    ORN_JSON_DETAIL_EXPAND2(                                                                                 \
        ORN_JSON_DETAIL_EXPAND2(ORN_JSON_DETAIL_EXPAND2(ORN_JSON_DETAIL_EXPAND2(__VA_ARGS__))))
#define ORN_JSON_DETAIL_EXPAND2(...)                                                                         \
    ORN_JSON_DETAIL_EXPAND1(                                                                                 \
        ORN_JSON_DETAIL_EXPAND1(ORN_JSON_DETAIL_EXPAND1(ORN_JSON_DETAIL_EXPAND1(__VA_ARGS__))))
#define ORN_JSON_DETAIL_EXPAND1(...) __VA_ARGS__
#define ORN_JSON_DETAIL_FOR_EACH(Type, ...)                                                                  \
    __VA_OPT__(ORN_JSON_DETAIL_EXPAND(ORN_JSON_DETAIL_FOR_EACH_HELPER(Type, __VA_ARGS__)))
#define ORN_JSON_DETAIL_FOR_EACH_HELPER(Type, a1, ...)                                                       \
    ORN_JSON_DETAIL_FIELD(Type, a1)                                                                          \
    __VA_OPT__(, ORN_JSON_DETAIL_FOR_EACH_AGAIN ORN_JSON_DETAIL_PARENS(Type, __VA_ARGS__))
#define ORN_JSON_DETAIL_FOR_EACH_AGAIN() ORN_JSON_DETAIL_FOR_EACH_HELPER
