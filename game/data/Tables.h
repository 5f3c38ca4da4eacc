#pragma once
// The 23 data tables, one class per table named as the table, whose instances are its rows (one public field
// per column). Rows are shared and immutable once read: a row a caller holds stays valid after the table is
// rebuilt, but is then no longer in `dic`.
// - A rebuild makes fresh rows: a row once handed out is never written again; the old rows go when their
//   last holder lets go (a weak_ptr to an old row reads expired then, never another row's data).
// - Main thread only.
// - `Reset` is the group's entry point: empty data keeps the rows (warning, 0); otherwise the table is
// emptied
//   and the blob read. `Deserialize` adds a blob's rows; a refused blob (-1) leaves the table empty.
// - `GetById` never throws: a missing id logs "unknown <table> id:<id>" and gives null.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "game/data/TableSchema.h"

namespace skarn {

namespace detail {
template <FieldType> struct FieldOf;
template <> struct FieldOf<FieldType::Bool> { using type = bool; };
template <> struct FieldOf<FieldType::Int> { using type = std::int32_t; };
template <> struct FieldOf<FieldType::Float> { using type = float; };
template <> struct FieldOf<FieldType::String> { using type = std::string; };
template <> struct FieldOf<FieldType::StringArray> { using type = std::vector<std::string>; };
template <> struct FieldOf<FieldType::FloatArray> { using type = std::vector<float>; };
} // namespace detail

#define SKARN_TABLE_BEGIN(table, group) struct table {
#define SKARN_COLUMN(table, column, ftype) detail::FieldOf<FieldType::ftype>::type column{};
#define SKARN_TABLE_END(table)                                                                               \
    using Ptr = std::shared_ptr<const table>;                                                                \
    using Dic = orn::OrderedMap<std::string, Ptr>;                                                           \
    static const TableDef& Def();                                                                            \
    static const Dic& dic();                                                                                 \
    static Ptr GetById(std::string_view id);                                                                 \
    static int Reset(std::span<const std::uint8_t> data);                                                    \
    static int Reset(std::string_view data) {                                                                \
        return Reset(                                                                                        \
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())); \
    }                                                                                                        \
    static int Deserialize(std::span<const std::uint8_t> data);                                              \
    static void ResetForTest();                                                                              \
    std::optional<TableValue> Get(std::string_view column) const {                                           \
        return GetField(Def(), this, column);                                                                \
    }                                                                                                        \
    }                                                                                                        \
    ;
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END

} // namespace skarn
