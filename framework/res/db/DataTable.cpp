/*
 * Reads typed values, finds them by column name and builds tables whose rows are all given the
 * same shared column list.
 */
#include "framework/res/db/DataTable.h"

#include <stdexcept>

namespace orn {

std::optional<std::int64_t> DbValue::AsInt() const {
    if (const auto* p = std::get_if<std::int64_t>(&v)) return *p;
    return std::nullopt;
}

std::optional<double> DbValue::AsDouble() const {
    if (const auto* p = std::get_if<double>(&v)) return *p;
    // Integers widen here, so a stored 3 reads as 3.0, while AsInt gives nothing for a stored 3.0.
    if (const auto* p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    return std::nullopt;
}

const DbValue* DataRow::Find(std::string_view column) const {
    if (!columns) return nullptr;
    const auto& names = *columns;
    // Stops at the shorter of the two lists; with duplicate names the first column wins.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (names[i] == column) return &values[i];
    }
    return nullptr;
}

const DbValue& DataRow::operator[](std::string_view column) const {
    // One shared default value answers for a missing column; use Find to tell the two apart.
    static const DbValue none;
    const DbValue* v = Find(column);
    return v ? *v : none;
}

DataTable::DataTable(std::vector<std::string> columnNames)
    : columns(std::make_shared<const std::vector<std::string>>(std::move(columnNames))) {}

const std::vector<std::string>& DataTable::Columns() const {
    static const std::vector<std::string> none;
    return columns ? *columns : none;
}

void DataTable::AddRow(std::vector<DbValue> values) {
    if (values.size() != Columns().size()) {
        throw std::out_of_range("The number of values in the row must match the number of column");
    }
    // Reached without columns only by an empty row, since the size check counts a missing list as
    // 0.
    if (!columns) columns = std::make_shared<const std::vector<std::string>>();
    rows.emplace_back(columns, std::move(values));
}

} // namespace orn
