/*
 * Defines the static side of each table class and owns the rows. The schema list is expanded twice
 * here, first into column arrays and then into the member functions, which forward to templates
 * shared by all tables. Reset clears the dictionary and goes on to DeserializeInto, where
 * TableReader feeds a FreshRows sink that is committed only after success. Lookups hand out shared
 * pointers, so a row can outlive its place in the dictionary.
 */
#include "game/data/Tables.h"

#include <vector>

#include "game/data/TableReader.h"

namespace skarn {

namespace {

// The class-wide state of one table: its dictionary, never replaced as an object.
template <typename T> typename T::Dic& DicOf() {
    // One instance per table type, created on first use. References to it stay good because
    // rebuilds change its contents, not the object.
    static typename T::Dic dic;
    return dic;
}

// Rows of one blob, committed to the table only when the whole blob was read. An empty table is filled in
// place (a refusal empties it again), which keeps its storage from one rebuild to the next.
template <typename T> class FreshRows final : public TableRowSink {
public:
    // The choice is made once, from the state before the first row. Filling in place needs no undo
    // record: the table was empty, so clearing it restores that state.
    explicit FreshRows(typename T::Dic& table) : table(table), target(table.empty() ? table : staged) {}
    bool Has(const std::string& id) const override { return table.contains(id) || staged.contains(id); }
    bool Add(std::string id, std::shared_ptr<void> row) override {
        // When staging, try_emplace sees only this blob's rows, so the table has to be asked
        // separately. When filling in place, the one insert covers both.
        if (&target != &table && table.contains(id)) return false;
        return target.try_emplace(std::move(id), std::static_pointer_cast<const T>(std::move(row))).second;
    }
    void Reserve(std::size_t n) override { target.reserve(target.size() + n); }
    void Commit() {
        if (&target == &table) return;
        // Add has already refused ids held by the table, so these inserts do not collide, and they
        // keep the order of staged.
        for (auto& [id, row] : staged)
            table.try_emplace(id, std::move(row));
    }

private:
    typename T::Dic& table;
    typename T::Dic staged;
    typename T::Dic& target;
};

template <typename T> int DeserializeInto(std::span<const std::uint8_t> data) {
    auto& dic = DicOf<T>();
    FreshRows<T> fresh(dic);
    if (TableReader::Deserialize(T::Def(), data, fresh) < 0) {
        // This also drops rows the table held before a refused Deserialize, not just those of the
        // blob.
        dic.clear();
        return -1;
    }
    fresh.Commit();
    return 0;
}

template <typename T> int ResetTable(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        TableReader::LogWarning("empty data to reset:" + std::string(T::Def().name));
        return 0;
    }
    // Old rows are let go, never refilled: whoever still holds one (a shared or weak pointer, a stored
    // pointer) keeps seeing its own data until it lets go.
    DicOf<T>().clear();
    // The table is empty by now, so FreshRows takes its in-place path.
    return DeserializeInto<T>(data);
}

// Returns a copy of the shared pointer, so the caller's row survives a later Reset.
template <typename T> typename T::Ptr Lookup(std::string_view id) {
    const auto& dic = DicOf<T>();
    if (const auto* row = dic.try_get(id)) return *row;
    TableReader::LogError("unknown " + std::string(T::Def().name) + " id:" + std::string(id));
    return nullptr;
}

// First expansion: one constexpr array per table, holding its columns in schema order. The column
// name is used both as text and as the member, so the name matched in a blob is the member's own.
// The lambdas capture nothing, which lets them convert to the plain function pointer in ColumnDef.
#define SKARN_TABLE_BEGIN(table, group) constexpr ColumnDef kColumns_##table[] = {
#define SKARN_COLUMN(table, column, type)                                                                    \
    ColumnDef{#column, FieldType::type, [](void* r) -> void* { return &static_cast<table*>(r)->column; }},
#define SKARN_TABLE_END(table)                                                                               \
    }                                                                                                        \
    ;
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END

} // namespace

// Second expansion: the member functions declared in the class. It has to follow the first,
// because Def() refers to the kColumns_ array of its table. The column and end macros are empty
// here, as one block per table is enough.
#define SKARN_TABLE_BEGIN(table, group)                                                                      \
    const TableDef& table::Def() {                                                                           \
        static const TableDef def{#table, #group, kColumns_##table,                                          \
                                  [] { return std::shared_ptr<void>(std::make_shared<table>()); }};          \
        return def;                                                                                          \
    }                                                                                                        \
    const table::Dic& table::dic() {                                                                         \
        return DicOf<table>();                                                                               \
    }                                                                                                        \
    table::Ptr table::GetById(std::string_view id) {                                                         \
        return Lookup<table>(id);                                                                            \
    }                                                                                                        \
    int table::Reset(std::span<const std::uint8_t> data) {                                                   \
        return ResetTable<table>(data);                                                                      \
    }                                                                                                        \
    int table::Deserialize(std::span<const std::uint8_t> data) {                                             \
        return DeserializeInto<table>(data);                                                                 \
    }                                                                                                        \
    void table::ResetForTest() {                                                                             \
        DicOf<table>().clear();                                                                              \
    }
#define SKARN_COLUMN(table, column, type)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END

} // namespace skarn
