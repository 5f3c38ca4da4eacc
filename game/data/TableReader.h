#pragma once
// The one reader of table blobs, shared by all tables and parameterised by the table's description.
// Blob: file flag (the table name), column count, row count, column names, column type names, then the rows,
// one value per column in header order; little-endian; strings and arrays carry a signed 16-bit count.
// - Known columns are read by their field's type; a known column declared with another type is reported once
//   per header ("col type mismatch:") and skipped by its declared type. Unknown columns are skipped by their
//   declared type, logged per row.
// - A blob that ends early, a negative column count, a negative count in a read string or known array, or an
//   unknown type name in a column that has to be skipped refuses the blob: -1 and no rows. The same for a
//   wrong file flag and a header without "id". No counts from the wire size an allocation.
// - Never throws. Main thread only (the log texts are the table's own).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/TableSchema.h"

namespace orn {
class ReadStream;
}

namespace skarn {

// Where the read rows go: an id is taken when the table or an earlier row of the blob holds it.
class TableRowSink {
public:
    virtual bool Has(const std::string& id) const = 0;
    // False (row dropped) when the id is taken.
    virtual bool Add(std::string id, std::shared_ptr<void> row) = 0;
    // At most this many rows can follow (bounded by the bytes left, never by a count from the wire alone).
    virtual void Reserve(std::size_t rows) { (void)rows; }

protected:
    ~TableRowSink() = default;
};

class TableReader {
public:
    // Reads the whole blob into sink; 0 when read, -1 when refused (the sink may then hold part of the rows;
    // callers drop them).
    static int Deserialize(const TableDef& def, std::span<const std::uint8_t> data, TableRowSink& sink);

    // Reads one row by the header; null for a row with an empty or taken id, and when the stream fails.
    static std::shared_ptr<void> createItem(const TableDef& def, orn::ReadStream& stream,
                                            std::span<const std::string> names,
                                            std::span<const std::string> types, const TableRowSink& sink);
    // Read and drop one value; false when the type name is unknown (nothing read) or the stream failed.
    static bool DiscardItem(orn::ReadStream& stream, std::string_view name, std::string_view type);
    static bool DiscardItemArray(orn::ReadStream& stream, std::string_view name, std::string_view type);

    // The text goes to the logger as it is, never as a format.
    static void LogError(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogMsg(std::string_view text);
};

} // namespace skarn
