#include "game/data/Tables.h"

#include "game/data/TableReader.h"

namespace skarn {

namespace {

// The class-wide state of one table: its dictionary, never replaced as an object.
template <typename T>
typename T::Dic& DicOf() {
    static typename T::Dic dic;
    return dic;
}

// Rows of one blob, committed to the table only when the whole blob was read.
template <typename T>
class FreshRows final : public TableRowSink {
public:
    explicit FreshRows(const typename T::Dic& existing) : existing(existing) {}
    bool Has(const std::string& id) const override {
        return (!existing.empty() && existing.contains(id)) || rows.contains(id);
    }
    void Reserve(std::size_t n) override { rows.reserve(n); }
    bool Add(std::string id, std::shared_ptr<void> row) override {
        if (!existing.empty() && existing.contains(id)) return false;
        return rows.try_emplace(std::move(id), std::static_pointer_cast<const T>(std::move(row))).second;
    }
    const typename T::Dic& existing;
    typename T::Dic rows;
};

template <typename T>
int DeserializeInto(std::span<const std::uint8_t> data) {
    auto& dic = DicOf<T>();
    FreshRows<T> fresh(dic);
    if (TableReader::Deserialize(T::Def(), data, fresh) < 0) {
        dic.clear();
        return -1;
    }
    if (dic.empty()) {
        dic = std::move(fresh.rows);
    } else {
        for (auto& [id, row] : fresh.rows) dic.try_emplace(id, std::move(row));
    }
    return 0;
}

template <typename T>
int ResetTable(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        TableReader::LogWarning("empty data to reset:" + std::string(T::Def().name));
        return 0;
    }
    DicOf<T>().clear();
    return DeserializeInto<T>(data);
}

template <typename T>
typename T::Ptr Lookup(std::string_view id) {
    const auto& dic = DicOf<T>();
    if (const auto* row = dic.try_get(id)) return *row;
    TableReader::LogError("unknown " + std::string(T::Def().name) + " id:" + std::string(id));
    return nullptr;
}

#define SKARN_TABLE_BEGIN(table, group) constexpr ColumnDef kColumns_##table[] = {
#define SKARN_COLUMN(table, column, type)                                                                     \
    ColumnDef{#column, FieldType::type, [](void* r) -> void* { return &static_cast<table*>(r)->column; }},
#define SKARN_TABLE_END(table) };
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END

} // namespace

#define SKARN_TABLE_BEGIN(table, group)                                                                       \
    const TableDef& table::Def() {                                                                             \
        static const TableDef def{#table, #group, kColumns_##table,                                            \
                                  [] { return std::shared_ptr<void>(std::make_shared<table>()); }};            \
        return def;                                                                                            \
    }                                                                                                          \
    const table::Dic& table::dic() { return DicOf<table>(); }                                                  \
    table::Ptr table::GetById(std::string_view id) { return Lookup<table>(id); }                               \
    int table::Reset(std::span<const std::uint8_t> data) { return ResetTable<table>(data); }                   \
    int table::Deserialize(std::span<const std::uint8_t> data) { return DeserializeInto<table>(data); }        \
    void table::ResetForTest() { DicOf<table>().clear(); }
#define SKARN_COLUMN(table, column, type)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END

} // namespace skarn
