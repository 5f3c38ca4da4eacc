#pragma once
// Writes table blobs for the test server's worlds and the tests, from the same table list the reader uses. Append-only: flag, then the
// header (columns), then rows by column name in header order; raw* append bytes anywhere to make bad blobs.
// The row count in the header is the number of rows written unless given.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/data/TableSchema.h"

namespace skarn::test {

class TableBlobWriter {
public:
    using Value = skarn::TableValue;
    using Row = std::map<std::string, Value, std::less<>>;
    using Column = std::pair<std::string, std::string>; // name, type name

    // Flag and header of the table: every known column in declared order, or in the given order.
    static TableBlobWriter fromSchema(std::string_view table);
    static TableBlobWriter fromSchema(std::string_view table, const std::vector<std::string>& order);
    // The known columns of a table as (name, blob type name).
    static std::vector<Column> SchemaColumns(std::string_view table);
    // A row with every known column set (arrays of two items), distinct for each index.
    static Row FullRow(std::string_view table, int index);

    TableBlobWriter& flag(std::string_view text);
    TableBlobWriter& columns(std::vector<Column> cols, std::optional<std::int32_t> rowCount = std::nullopt);
    // Values by column name, written by each column's declared type; absent columns get a zero value.
    TableBlobWriter& row(const Row& values);
    TableBlobWriter& rawI16(std::int16_t v);
    TableBlobWriter& rawI32(std::int32_t v);
    TableBlobWriter& rawBytes(std::string_view b);
    TableBlobWriter& rawString(std::string_view s);

    std::string bytes() const;
    std::string truncateAt(std::size_t length) const { return bytes().substr(0, length); }
    const std::vector<Column>& header() const { return cols; }

private:
    void WriteValue(std::string_view type, const Value* v);
    std::string out;
    std::vector<Column> cols;
    std::size_t rowCountAt = std::string::npos;
    std::optional<std::int32_t> fixedRows;
    std::int32_t rowsWritten = 0;
};

// Whole payloads built with the writer, two full rows per table ("<table>_0", "<table>_1"); map_list's
// bgm_config and map_element's afx_config hold readable cues (element 0 is of type "base").
std::string GdsPayload();      // GdsResp with the 18 "gds" tables
std::string MapConfPayload();  // MapConfResp with the 4 map tables
std::string RedeemerPayload(); // RedeemerResp with "redeemers"
// One table holding the generic rows, then the kit's (both blobs share the schema's header); a kit blob of
// another header replaces the generic one.
std::string UnionTableBlob(std::string_view table, const std::string& generic, const std::string& kit);
std::string KvconfText();      // every key of the six sections set to a non-zero value

} // namespace skarn::test
