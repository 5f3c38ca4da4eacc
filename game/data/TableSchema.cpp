/*
 * Answers questions about tables by name: which tables exist, which columns one has, and what a
 * field of an untyped row holds. The table list is generated from table_schemas.def, and field
 * access goes through the ColumnDef's accessor, with its FieldType choosing the C++ type. Callers
 * must pass a row that belongs to the given TableDef, since a void pointer cannot be checked.
 */
#include "game/data/TableSchema.h"

#include "game/data/Tables.h"

namespace skarn {

// MakePlan compares these spellings exactly with the header's, so changing one makes matching
// columns get skipped.
std::string_view FieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::Bool:
        return "bool";
    case FieldType::Int:
        return "int";
    case FieldType::Float:
        return "float";
    case FieldType::String:
        return "string";
    case FieldType::StringArray:
        return "string[]";
    case FieldType::FloatArray:
        return "float[]";
    }
    return "";
}

const ColumnDef* TableDef::Find(std::string_view column) const {
    for (const auto& c : columns) {
        if (c.name == column) return &c;
    }
    return nullptr;
}

std::span<const TableDef* const> AllTableDefs() {
// Only the begin macro produces text, so including the schema list yields one Def() address per
// table.
#define SKARN_TABLE_BEGIN(table, group) &table::Def(),
#define SKARN_COLUMN(table, column, type)
#define SKARN_TABLE_END(table)
    static const TableDef* const all[] = {
#include "game/data/table_schemas.def"
    };
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
    return all;
}

const TableDef* FindTableDef(std::string_view name) {
    for (const TableDef* d : AllTableDefs()) {
        if (d->name == name) return d;
    }
    return nullptr;
}

namespace {
// The accessor takes a mutable row, hence the const_cast; GetField only copies from the result.
template <typename T> T& At(const ColumnDef& c, const void* row) {
    return *static_cast<T*>(c.field(const_cast<void*>(row)));
}
} // namespace

std::optional<TableValue> GetField(const TableDef& def, const void* row, std::string_view column) {
    const ColumnDef* c = def.Find(column);
    if (c == nullptr || row == nullptr) return std::nullopt;
    switch (c->type) {
    case FieldType::Bool:
        return TableValue(std::in_place_index<0>, At<bool>(*c, row));
    case FieldType::Int:
        return TableValue(std::in_place_index<1>, At<std::int32_t>(*c, row));
    case FieldType::Float:
        return TableValue(std::in_place_index<2>, At<float>(*c, row));
    case FieldType::String:
        return TableValue(std::in_place_index<3>, At<std::string>(*c, row));
    case FieldType::StringArray:
        return TableValue(std::in_place_index<4>, At<std::vector<std::string>>(*c, row));
    case FieldType::FloatArray:
        return TableValue(std::in_place_index<5>, At<std::vector<float>>(*c, row));
    }
    return std::nullopt;
}

bool SetField(const TableDef& def, void* row, std::string_view column, const TableValue& v) {
    const ColumnDef* c = def.Find(column);
    // The variant index must equal the enum value, with no conversion: a Float field (2) refuses
    // an int32 (1).
    if (c == nullptr || row == nullptr || v.index() != static_cast<std::size_t>(c->type)) return false;
    std::visit([&](const auto& x) { At<std::decay_t<decltype(x)>>(*c, row) = x; }, v);
    return true;
}

} // namespace skarn
