#pragma once
// Description of one data table as the reader, the by-name accessor and the test blob writer see it: its
// name, its group blob and its known columns in declared order, each with the field type and the way to reach
// the field in a row. Built from table_schemas.def; the descriptions live for the whole run.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skarn {

enum class FieldType : std::uint8_t { Bool, Int, Float, String, StringArray, FloatArray };

// The type name a blob uses for a field type ("bool", "int", "float", "string", "string[]", "float[]").
std::string_view FieldTypeName(FieldType type);

// One field value, by field type (same order as FieldType).
using TableValue =
    std::variant<bool, std::int32_t, float, std::string, std::vector<std::string>, std::vector<float>>;

struct ColumnDef {
    std::string_view name;
    FieldType type;
    // The field inside a row of the table.
    void* (*field)(void* row);
};

struct TableDef {
    std::string_view name;
    // "gds", "mapconf" or "redeemer".
    std::string_view group;
    std::span<const ColumnDef> columns;
    // A new row with every field at its zero value.
    std::shared_ptr<void> (*make)();

    const ColumnDef* Find(std::string_view column) const;
    int KnownCount() const { return static_cast<int>(columns.size()); }
};

// The 23 tables in the order of table_schemas.def.
std::span<const TableDef* const> AllTableDefs();
const TableDef* FindTableDef(std::string_view name);

// A field of a row read by column name; none for a name the table does not know.
std::optional<TableValue> GetField(const TableDef& def, const void* row, std::string_view column);
// Stores v in the named field when the name is known and v holds the field's type.
bool SetField(const TableDef& def, void* row, std::string_view column, const TableValue& v);

} // namespace skarn
