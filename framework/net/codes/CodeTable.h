#pragma once
// A table of named 32-bit codes, generated from the same X-macro list as the constants it names, so a
// constant and its name cannot drift apart.
// - Lookups are linear; the tables are small and looked up only for logs, texts and tools.
// - Any thread may call them; the tables are constant.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orn {

struct CodeName {
    std::string_view name;
    std::int32_t value;
};

// The name of `value`, or "" when the table has none.
constexpr std::string_view CodeTableName(std::span<const CodeName> table, std::int32_t value) {
    for (const CodeName& e : table)
        if (e.value == value) return e.name;
    return {};
}

// The value named exactly `name` (case matters), or none.
constexpr std::optional<std::int32_t> CodeTableValue(std::span<const CodeName> table, std::string_view name) {
    for (const CodeName& e : table)
        if (e.name == name) return e.value;
    return std::nullopt;
}

} // namespace orn
