/*
 * Serialises typed tables into a binary layout and assembles whole test payloads from them. A
 * writer appends to one buffer: flag text, then the header, then rows, whose values are encoded by
 * the column types the header stored. The row count is a placeholder that bytes() fills in on its
 * copy, so more rows can still follow. The payload functions walk the table list and put two
 * generated rows in each table they take; UnionTableBlob splices the row bytes of two blobs under
 * one new header.
 */
#include "server/content/TableBlobWriter.h"

#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/metadata_tables.pb.h"

namespace skarn::test {

namespace {

template <typename T> void Put(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T)); // little-endian host
    out.append(b, sizeof(T));
}

// The prefix is a byte count in an int16, so a string must stay within 32767 bytes.
void PutString(std::string& out, std::string_view s) {
    Put<std::int16_t>(out, static_cast<std::int16_t>(s.size()));
    out.append(s);
}

// Gives the numeric types one path through double, which holds any int32 or float exactly. A
// missing value, a string or an array counts as 0.
double AsNumber(const TableBlobWriter::Value* v) {
    if (!v) return 0;
    if (const auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int32_t>(v)) return *i;
    if (const auto* f = std::get_if<float>(v)) return *f;
    return 0;
}

} // namespace

// Throws std::invalid_argument for an unknown table, which both fromSchema overloads pass on to
// their caller.
std::vector<TableBlobWriter::Column> TableBlobWriter::SchemaColumns(std::string_view table) {
    const TableDef* def = FindTableDef(table);
    if (!def) throw std::invalid_argument("unknown table");
    std::vector<Column> cols;
    for (const auto& c : def->columns)
        cols.emplace_back(std::string(c.name), std::string(FieldTypeName(c.type)));
    return cols;
}

TableBlobWriter TableBlobWriter::fromSchema(std::string_view table) {
    TableBlobWriter w;
    w.flag(table).columns(SchemaColumns(table));
    return w;
}

TableBlobWriter TableBlobWriter::fromSchema(std::string_view table, const std::vector<std::string>& order) {
    const auto all = SchemaColumns(table);
    std::vector<Column> cols;
    // The outer loop keeps the caller's order; a name the schema lacks adds no column.
    for (const auto& name : order) {
        for (const auto& c : all) {
            if (c.first == name) cols.push_back(c);
        }
    }
    TableBlobWriter w;
    w.flag(table).columns(std::move(cols));
    return w;
}

// Derives numbers from the row index and the column's 1-based position k, so they differ between
// columns as well as rows. For index 1 and k = 3 an int is 2003, a float 2.5 and a float array
// {3.75, -2}.
TableBlobWriter::Row TableBlobWriter::FullRow(std::string_view table, int index) {
    const TableDef* def = FindTableDef(table);
    if (!def) throw std::invalid_argument("unknown table");
    Row row;
    const std::string tag = std::string(table) + "_" + std::to_string(index);
    int k = 1;
    for (const auto& c : def->columns) {
        const std::string name(c.name);
        switch (c.type) {
        case FieldType::Bool:
            // The alternative is chosen by index rather than by conversion, and WriteValue tests
            // the same indices: 3 is a string, 4 a string array, 5 a float array.
            row[name] = Value(std::in_place_index<0>, true);
            break;
        case FieldType::Int:
            row[name] = Value(std::in_place_index<1>, 1000 * (index + 1) + k);
            break;
        case FieldType::Float:
            row[name] = Value(std::in_place_index<2>, 0.5f * static_cast<float>(k) + index);
            break;
        case FieldType::String:
            // The id is the bare tag, such as map_list_0; other strings add the column name, as in
            // map_element_1:type.
            row[name] = Value(std::in_place_index<3>, name == "id" ? tag : tag + ":" + name);
            break;
        case FieldType::StringArray:
            row[name] = Value(std::in_place_index<4>, std::vector<std::string>{tag + ":" + name + ":a", "b"});
            break;
        case FieldType::FloatArray:
            row[name] =
                Value(std::in_place_index<5>, std::vector<float>{1.25f * static_cast<float>(k), -2.0f});
            break;
        }
        ++k;
    }
    return row;
}

TableBlobWriter& TableBlobWriter::flag(std::string_view text) {
    PutString(out, text);
    return *this;
}

// Layout: int32 column count, int32 row count, all names, then all type names. The offset of the
// row count is kept for bytes(), and the columns are kept because row() takes its order and types
// from them.
TableBlobWriter& TableBlobWriter::columns(std::vector<Column> c, std::optional<std::int32_t> rowCount) {
    cols = std::move(c);
    fixedRows = rowCount;
    Put<std::int32_t>(out, static_cast<std::int32_t>(cols.size()));
    rowCountAt = out.size();
    Put<std::int32_t>(out, 0);
    for (const auto& col : cols)
        PutString(out, col.first);
    for (const auto& col : cols)
        PutString(out, col.second);
    return *this;
}

void TableBlobWriter::WriteValue(std::string_view type, const Value* v) {
    // Arrays start with an int16 item count. A missing value or one that is not an array is
    // written as count 0.
    if (type.size() > 2 && type.substr(type.size() - 2) == "[]") {
        const std::string_view elem = type.substr(0, type.size() - 2);
        if (v && v->index() == 4) {
            const auto& items = std::get<4>(*v);
            Put<std::int16_t>(out, static_cast<std::int16_t>(items.size()));
            for (const auto& s : items)
                PutString(out, s);
        } else if (v && v->index() == 5) {
            const auto& items = std::get<5>(*v);
            Put<std::int16_t>(out, static_cast<std::int16_t>(items.size()));
            for (float f : items) {
                // Wrapped as a scalar so that the item goes through the conversions below: 2.5 in
                // an int[] column is written as int32 2.
                const Value item(std::in_place_index<2>, f);
                WriteValue(elem, &item);
            }
        } else {
            Put<std::int16_t>(out, 0);
        }
        return;
    }
    // The declared type, not the value's own, decides the width, so a bool in an int column takes
    // four bytes. A type name outside this chain writes nothing.
    const double n = AsNumber(v);
    if (type == "bool" || type == "byte")
        Put<std::uint8_t>(out, static_cast<std::uint8_t>(n));
    else if (type == "short")
        Put<std::int16_t>(out, static_cast<std::int16_t>(n));
    else if (type == "int")
        Put<std::int32_t>(out, static_cast<std::int32_t>(n));
    else if (type == "long")
        Put<std::int64_t>(out, static_cast<std::int64_t>(n));
    else if (type == "float")
        Put<float>(out, static_cast<float>(n));
    else if (type == "double")
        Put<double>(out, n);
    else if (type == "string")
        PutString(out, v && v->index() == 3 ? std::get<3>(*v) : std::string());
}

// Follows the header, not the map, so names without a column are dropped. columns() must come
// first, as it supplies the list walked here.
TableBlobWriter& TableBlobWriter::row(const Row& values) {
    for (const auto& [name, type] : cols) {
        auto it = values.find(name);
        WriteValue(type, it == values.end() ? nullptr : &it->second);
    }
    ++rowsWritten;
    return *this;
}

// The raw writers leave rowsWritten alone, so rows added through them need an explicit count given
// to columns().
TableBlobWriter& TableBlobWriter::rawI16(std::int16_t v) {
    Put(out, v);
    return *this;
}
TableBlobWriter& TableBlobWriter::rawI32(std::int32_t v) {
    Put(out, v);
    return *this;
}
TableBlobWriter& TableBlobWriter::rawBytes(std::string_view b) {
    out.append(b);
    return *this;
}
TableBlobWriter& TableBlobWriter::rawString(std::string_view s) {
    PutString(out, s);
    return *this;
}

// Patches a copy and leaves the buffer's placeholder in place, so this can be called between rows.
// Without columns() there is no count to patch.
std::string TableBlobWriter::bytes() const {
    std::string b = out;
    if (rowCountAt != std::string::npos) {
        const std::int32_t r = fixedRows.value_or(rowsWritten);
        std::memcpy(b.data() + rowCountAt, &r, sizeof r);
    }
    return b;
}

namespace {

// Full rows, with readable JSON in the sound-cue columns that the map caches parse.
TableBlobWriter::Row PayloadRow(std::string_view table, int index) {
    // The text from FullRow, such as map_list_0:bgm_config, is not JSON, so the cue columns are
    // overwritten below.
    auto row = TableBlobWriter::FullRow(table, index);
    const auto text = [](std::string s) { return TableValue(std::in_place_index<3>, std::move(s)); };
    const std::string n = std::to_string(index);
    if (table == "map_list")
        row["bgm_config"] = text(R"({"name":"bgm_)" + n + R"(","loop":true,"volume":0.5})");
    if (table == "map_element") {
        row["type"] = text(index == 0 ? "base" : "barrier_hard");
        row["afx_config"] = text(R"({"afx_shock":{"name":"shock_)" + n +
                                 R"("},"afx_destroyed":{"name":"boom_)" + n + R"("}})");
    }
    return row;
}

std::string TwoRowBlob(std::string_view table) {
    auto w = TableBlobWriter::fromSchema(table);
    w.row(PayloadRow(table, 0)).row(PayloadRow(table, 1));
    return w.bytes();
}

// Add appends an entry to the response's own list and returns it, which lets one loop serve three
// message types whose lists have different names.
template <typename Resp, typename Add> std::string Payload(std::string_view group, Add add) {
    Resp resp;
    for (const TableDef* def : AllTableDefs()) {
        if (def->group != group) continue;
        auto* info = add(resp);
        info->set_name(std::string(def->name));
        info->set_data(TwoRowBlob(def->name));
    }
    return resp.SerializeAsString();
}

} // namespace

std::string GdsPayload() {
    return Payload<proto::GdsResp>("gds", [](proto::GdsResp& r) { return r.add_gdslist(); });
}
std::string MapConfPayload() {
    return Payload<proto::MapConfResp>("mapconf", [](proto::MapConfResp& r) { return r.add_mapconflist(); });
}
std::string RedeemerPayload() {
    return Payload<proto::RedeemerResp>("redeemer",
                                        [](proto::RedeemerResp& r) { return r.add_redeemerlist(); });
}

std::string KvconfText() {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    int k = 1;
#define SKARN_KV_SECTION_BEGIN(Class, member)                                                                \
    {                                                                                                        \
        auto& sec = doc[#member] = nlohmann::ordered_json::object();
// k runs on across sections and counts bools and strings too: a third key is 3 as Int or 3.5 as
// Float. Starting at 1 keeps the numbers non-zero.
#define SKARN_KV_KEY(Class, key, ktype)                                                                      \
    sec[#key] = std::string_view(#ktype) == "Bool"    ? nlohmann::ordered_json(true)                         \
                : std::string_view(#ktype) == "Int"   ? nlohmann::ordered_json(k)                            \
                : std::string_view(#ktype) == "Float" ? nlohmann::ordered_json(k + 0.5)                      \
                                                      : nlohmann::ordered_json(std::string(#key) + "_text"); \
    ++k;
#define SKARN_KV_SECTION_END(Class, member) }
#include "game/data/kvconf_keys.def"
#undef SKARN_KV_SECTION_BEGIN
#undef SKARN_KV_KEY
#undef SKARN_KV_SECTION_END
    return doc.dump();
}

namespace {

// Uses memcpy because the count can sit at an unaligned offset; a blob too short to hold it counts
// as 0 rows.
std::int32_t RowCount(const std::string& blob, std::size_t at) {
    std::int32_t n = 0;
    if (blob.size() >= at + sizeof n) std::memcpy(&n, blob.data() + at, sizeof n);
    return n;
}

} // namespace

std::string UnionTableBlob(std::string_view table, const std::string& generic, const std::string& kit) {
    const std::string header = TableBlobWriter::fromSchema(table).bytes();
    TableBlobWriter flagOnly;
    flagOnly.flag(table);
    // The count follows the flag (int16 length and text) and the int32 column count: for
    // "redeemers" that is 2 + 9 + 4 = 15.
    const std::size_t countAt = flagOnly.bytes().size() + sizeof(std::int32_t);
    // Compares around the four count bytes, since those differ between blobs with the same
    // columns. The size test comes first so that both compares start inside the blob.
    const auto sameHeader = [&](const std::string& b) {
        return b.size() >= header.size() && b.compare(0, countAt, header, 0, countAt) == 0 &&
               b.compare(countAt + 4, header.size() - countAt - 4, header, countAt + 4) == 0;
    };
    if (!sameHeader(generic) || !sameHeader(kit)) return kit;
    // The spliced rows bypass row(), so their summed count is given to columns() instead.
    TableBlobWriter w;
    w.flag(table).columns(TableBlobWriter::SchemaColumns(table),
                          RowCount(generic, countAt) + RowCount(kit, countAt));
    w.rawBytes(std::string_view(generic).substr(header.size()));
    w.rawBytes(std::string_view(kit).substr(header.size()));
    return w.bytes();
}

} // namespace skarn::test
