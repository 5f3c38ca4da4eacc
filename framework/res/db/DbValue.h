#pragma once
// Values that cross the database boundary.
// - `DbValue` is what a read gives for one column: none (NULL), a 64-bit integer, a double, UTF-8 text or
// bytes.
//   Integers are never narrowed.
// - `DbArg` is one bound argument. It is built only from 16-, 32- or 64-bit integers, floating point, text or
//   bytes; a bool does not compile (store "True"/"False" text or 0/1 explicitly).
// - `ConstSql` is SQL text fixed at compile time (a string literal); runtime strings do not convert to it, so
// a
//   script can never carry data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orn {

using DbBytes = std::vector<std::uint8_t>;

class DbValue {
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, DbBytes>;

    DbValue() = default;
    explicit DbValue(std::int64_t v) : v(v) {}
    explicit DbValue(double v) : v(v) {}
    explicit DbValue(std::string v) : v(std::move(v)) {}
    explicit DbValue(DbBytes v) : v(std::move(v)) {}

    bool IsNull() const { return v.index() == 0; }
    bool IsInt() const { return v.index() == 1; }
    bool IsDouble() const { return v.index() == 2; }
    bool IsText() const { return v.index() == 3; }
    bool IsBlob() const { return v.index() == 4; }

    // Typed reads: none when the value holds another type (no conversion between text and numbers).
    std::optional<std::int64_t> AsInt() const;
    // An integer reads as double too.
    std::optional<double> AsDouble() const;
    const std::string* AsText() const { return std::get_if<std::string>(&v); }
    const DbBytes* AsBlob() const { return std::get_if<DbBytes>(&v); }

    const Storage& Get() const { return v; }
    bool operator==(const DbValue& o) const = default;

private:
    Storage v;
};

class DbArg {
public:
    enum class Kind { Int, Double, Text, Blob }; // the order of the held types

    DbArg(bool) = delete;
    DbArg(std::int16_t x) : v(std::int64_t{x}) {}
    DbArg(std::uint16_t x) : v(std::int64_t{x}) {}
    DbArg(std::int32_t x) : v(std::int64_t{x}) {}
    DbArg(std::uint32_t x) : v(std::int64_t{x}) {}
    DbArg(long x) : v(static_cast<std::int64_t>(x)) {}
    DbArg(long long x) : v(static_cast<std::int64_t>(x)) {}
    DbArg(float x) : v(double{x}) {}
    DbArg(double x) : v(x) {}
    DbArg(std::string x) : v(std::move(x)) {}
    DbArg(std::string_view x) : v(std::string(x)) {}
    DbArg(const char* x) : v(std::string(x)) {}
    DbArg(DbBytes x) : v(std::move(x)) {}

    Kind GetKind() const { return static_cast<Kind>(v.index()); }
    // Each gives the type's empty value for an argument of another kind.
    std::int64_t Int() const { return Or(std::get_if<std::int64_t>(&v), std::int64_t{0}); }
    double Double() const { return Or(std::get_if<double>(&v), 0.0); }
    const std::string& Text() const;
    const DbBytes& Blob() const;

private:
    template <typename T> static T Or(const T* p, T none) { return p ? *p : none; }

    // One value only: a frame's queued writes hold thousands of arguments.
    std::variant<std::int64_t, double, std::string, DbBytes> v;
};

inline const std::string& DbArg::Text() const {
    static const std::string none;
    const std::string* p = std::get_if<std::string>(&v);
    return p ? *p : none;
}

inline const DbBytes& DbArg::Blob() const {
    static const DbBytes none;
    const DbBytes* p = std::get_if<DbBytes>(&v);
    return p ? *p : none;
}

using DbArgs = std::vector<DbArg>;

class ConstSql {
public:
    template <std::size_t N> consteval ConstSql(const char (&text)[N]) : text(text, N - 1) {}

    std::string_view Text() const { return text; }

private:
    std::string_view text;
};

} // namespace orn
