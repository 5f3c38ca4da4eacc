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
    enum class Kind { Int, Double, Text, Blob };

    DbArg(bool) = delete;
    DbArg(std::int16_t x) : kind(Kind::Int), i(x) {}
    DbArg(std::uint16_t x) : kind(Kind::Int), i(x) {}
    DbArg(std::int32_t x) : kind(Kind::Int), i(x) {}
    DbArg(std::uint32_t x) : kind(Kind::Int), i(x) {}
    DbArg(long x) : kind(Kind::Int), i(static_cast<std::int64_t>(x)) {}
    DbArg(long long x) : kind(Kind::Int), i(static_cast<std::int64_t>(x)) {}
    DbArg(float x) : kind(Kind::Double), d(x) {}
    DbArg(double x) : kind(Kind::Double), d(x) {}
    DbArg(std::string x) : kind(Kind::Text), s(std::move(x)) {}
    DbArg(std::string_view x) : kind(Kind::Text), s(x) {}
    DbArg(const char* x) : kind(Kind::Text), s(x) {}
    DbArg(DbBytes x) : kind(Kind::Blob), b(std::move(x)) {}

    Kind GetKind() const { return kind; }
    std::int64_t Int() const { return i; }
    double Double() const { return d; }
    const std::string& Text() const { return s; }
    const DbBytes& Blob() const { return b; }

private:
    Kind kind;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
    DbBytes b;
};

using DbArgs = std::vector<DbArg>;

class ConstSql {
public:
    template <std::size_t N> consteval ConstSql(const char (&text)[N]) : text(text, N - 1) {}

    std::string_view Text() const { return text; }

private:
    std::string_view text;
};

} // namespace orn
