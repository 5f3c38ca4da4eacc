#pragma once
// The result of a database read: column names in statement order and rows of values.
// - A row shares its table's column list; looking up a column the row lacks gives none (never throws).
// - Plain values: copy or move freely; not thread-safe, hand over whole.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/res/db/DbValue.h"

namespace orn {

class DataRow {
public:
    DataRow() = default;
    DataRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<DbValue> values)
        : columns(std::move(columns)), values(std::move(values)) {}

    // The value of the named column, or nullptr when the row has no such column.
    const DbValue* Find(std::string_view column) const;
    // The value of the named column; a NULL value when the row has no such column.
    const DbValue& operator[](std::string_view column) const;
    const DbValue& At(std::size_t i) const { return values.at(i); }
    std::size_t Count() const { return values.size(); }

    std::optional<std::int64_t> GetInt(std::string_view column) const { return (*this)[column].AsInt(); }
    std::optional<double> GetDouble(std::string_view column) const { return (*this)[column].AsDouble(); }
    const std::string* GetText(std::string_view column) const { return (*this)[column].AsText(); }
    const DbBytes* GetBlob(std::string_view column) const { return (*this)[column].AsBlob(); }

    const std::vector<DbValue>& Values() const { return values; }

private:
    std::shared_ptr<const std::vector<std::string>> columns;
    std::vector<DbValue> values;
};

class DataTable {
public:
    DataTable() = default;
    explicit DataTable(std::vector<std::string> columnNames);

    const std::vector<std::string>& Columns() const;
    const std::vector<DataRow>& Rows() const { return rows; }
    std::size_t RowCount() const { return rows.size(); }
    const DataRow& operator[](std::size_t i) const { return rows.at(i); }

    // Throws std::out_of_range when the value count differs from the column count.
    void AddRow(std::vector<DbValue> values);

private:
    std::shared_ptr<const std::vector<std::string>> columns;
    std::vector<DataRow> rows;
};

} // namespace orn
