/*
 * Turns a binary table blob into row objects, driven by a TableDef instead of code per table. The
 * header's names and types are first resolved into a Plan with one Step per column, and rows are
 * then read by walking those steps, so the lookups happen once per header. Deserialize reads
 * header and rows and hands accepted rows to a TableRowSink, while createItem reads a single row
 * from a stream already standing at one. Values carry no separators, so every column has to be
 * consumed in header order, even when its value is dropped. A failed read ends the blob; an empty
 * or taken id costs only that row.
 */
#include "game/data/TableReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/log/Logger.h"
#include "framework/core/serial/ReadStream.h"

namespace skarn {

namespace {

// Wire types that can be stepped over. The set is wider than FieldType: a byte, short, long or
// double column has no matching field type and can only be skipped.
enum class Scalar : std::uint8_t { Bool, Byte, Short, Int, Long, Float, Double, String, Unknown };

// The match is exact and case-sensitive. An array name such as "int[]" gives Unknown, so the
// brackets have to be stripped first.
Scalar ParseScalar(std::string_view t) {
    if (t == "bool") return Scalar::Bool;
    if (t == "byte") return Scalar::Byte;
    if (t == "short") return Scalar::Short;
    if (t == "int") return Scalar::Int;
    if (t == "long") return Scalar::Long;
    if (t == "float") return Scalar::Float;
    if (t == "double") return Scalar::Double;
    if (t == "string") return Scalar::String;
    return Scalar::Unknown;
}

bool IsArrayType(std::string_view t) {
    return t.size() >= 2 && t.substr(t.size() - 2) == "[]";
}

// Removes each "[]" pair, wherever it stands: "string[]" gives "string", and a name without
// brackets comes back unchanged. A '[' not followed by ']' is kept, which then fails to parse as a
// scalar.
std::string ElementType(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '[' && i + 1 < t.size() && t[i + 1] == ']') {
            ++i;
            continue;
        }
        out += t[i];
    }
    return out;
}

// How one header column is read in every row; resolved once per header.
struct Step {
    const ColumnDef* field = nullptr; // read into this field by its type
    bool array = false;               // otherwise skipped by the declared type
    Scalar skip = Scalar::Unknown;
    // Points into the header names given to MakePlan, so a plan must not outlive them.
    const std::string* unknownName = nullptr; // set for a column the table does not know
};

// When ok is false, steps ends before the column that could not be resolved, and reading a row
// with it would lose the place in the stream.
struct Plan {
    std::vector<Step> steps;
    const ColumnDef* idColumn = nullptr;
    bool ok = true;
};

// Decides for each header column whether it is stored or skipped. Example: an Int field whose
// column is declared "long" is a mismatch, so the step keeps no field, a long is consumed per row
// and the field stays at 0.
Plan MakePlan(const TableDef& def, std::span<const std::string> names, std::span<const std::string> types) {
    Plan plan;
    plan.idColumn = def.Find("id");
    plan.steps.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Deserialize passes lists of equal length; createItem takes them from its caller, and the
        // fallback keeps the index in range when types is shorter.
        const std::string& type = i < types.size() ? types[i] : names[i];
        Step step;
        const ColumnDef* col = def.Find(names[i]);
        if (col != nullptr && type == FieldTypeName(col->type)) {
            step.field = col;
            plan.steps.push_back(step);
            continue;
        }
        if (col != nullptr) {
            TableReader::LogError("col type mismatch:" + std::string(def.name) + "," + names[i] + "," + type +
                                  " : " + std::string(FieldTypeName(col->type)));
        } else {
            step.unknownName = &names[i];
        }
        step.array = IsArrayType(type);
        const std::string elem = step.array ? ElementType(type) : type;
        step.skip = ParseScalar(elem);
        // Without a known type the width of the value is unknown, so nothing after this column
        // could be located.
        if (step.skip == Scalar::Unknown) {
            TableReader::LogError("unknown item ty:" + elem);
            plan.ok = false;
            return plan;
        }
        plan.steps.push_back(step);
    }
    return plan;
}

// Strings and both array types fall to the default: an empty one still takes its 16-bit count.
std::size_t MinBytes(FieldType t) {
    switch (t) {
    case FieldType::Bool:
        return 1;
    case FieldType::Int:
    case FieldType::Float:
        return 4;
    default:
        return 2;
    }
}

// The default covers Long and Double. Unknown would land there too, but a usable plan holds no
// such step.
std::size_t MinBytes(Scalar t, bool array) {
    if (array) return 2;
    switch (t) {
    case Scalar::Bool:
    case Scalar::Byte:
        return 1;
    case Scalar::Short:
    case Scalar::String:
        return 2;
    case Scalar::Int:
    case Scalar::Float:
        return 4;
    default:
        return 8;
    }
}

// The fewest bytes a row of this header can take (at least 1: every header has the id column).
std::size_t MinRowBytes(const Plan& plan) {
    // Example: a string id, an int and a float[] column give 2 + 4 + 2 = 8 bytes.
    std::size_t n = 0;
    for (const Step& s : plan.steps)
        n += s.field ? MinBytes(s.field->type) : MinBytes(s.skip, s.array);
    return n == 0 ? 1 : n;
}

// scratch takes the skipped strings, so one buffer serves all rows instead of a new string per
// value.
void SkipScalar(orn::ReadStream& s, Scalar t, std::string& scratch) {
    switch (t) {
    case Scalar::Bool:
    case Scalar::Byte:
        s.ReadByte();
        break;
    case Scalar::Short:
        s.ReadShort();
        break;
    case Scalar::Int:
        s.ReadInt();
        break;
    case Scalar::Long:
        s.ReadLong();
        break;
    case Scalar::Float:
        s.ReadFloat();
        break;
    case Scalar::Double:
        s.ReadDouble();
        break;
    case Scalar::String:
        s.ReadString(scratch);
        break;
    case Scalar::Unknown:
        break;
    }
}

// False when the stream failed or a count is negative.
bool ReadField(orn::ReadStream& s, const ColumnDef& col, void* row) {
    // The casts below rely on the ColumnDef: type has to name the real type of the member that
    // field returns.
    void* f = col.field(row);
    switch (col.type) {
    case FieldType::Bool:
        *static_cast<bool*>(f) = s.ReadBool();
        break;
    case FieldType::Int:
        *static_cast<std::int32_t*>(f) = s.ReadInt();
        break;
    case FieldType::Float:
        *static_cast<float*>(f) = s.ReadFloat();
        break;
    case FieldType::String:
        s.ReadString(*static_cast<std::string*>(f));
        break;
    case FieldType::StringArray: {
        // The count is not used to reserve. The vector grows only as elements are read, and the
        // loop stops at the first failed read, so a large count in a short blob cannot force a
        // large allocation.
        const int count = s.ReadShort();
        if (count < 0) return false;
        auto& out = *static_cast<std::vector<std::string>*>(f);
        for (int i = 0; i < count && !s.Failed(); ++i)
            out.push_back(s.ReadString());
        break;
    }
    case FieldType::FloatArray: {
        const int count = s.ReadShort();
        if (count < 0) return false;
        auto& out = *static_cast<std::vector<float>*>(f);
        for (int i = 0; i < count && !s.Failed(); ++i)
            out.push_back(s.ReadFloat());
        break;
    }
    }
    return !s.Failed();
}

// One row by the plan; null for a dropped row. `bad` is set when the stream failed.
void LogDuplicate(const TableDef& def, const std::string& id) {
    TableReader::LogWarning("duplicate key:" + std::string(def.name) + "," + id);
}

// Every row is a new one: rows handed out are never written again. A null `taken` leaves the taken-id check
// to the caller.
std::shared_ptr<void> ReadRow(const TableDef& def, const Plan& plan, orn::ReadStream& s,
                              const TableRowSink* taken, std::string& scratch, bool& bad) {
    // The array fields must start empty, because ReadField appends to them.
    std::shared_ptr<void> row = def.make();
    for (const Step& step : plan.steps) {
        if (step.field != nullptr) {
            if (!ReadField(s, *step.field, row.get())) {
                bad = true;
                return nullptr;
            }
            continue;
        }
        if (step.array) {
            // A negative count runs no iterations here, so a skipped array is then treated as
            // empty, unlike a known array in ReadField.
            const int count = s.ReadShort();
            for (int i = 0; i < count && !s.Failed(); ++i)
                SkipScalar(s, step.skip, scratch);
        } else {
            SkipScalar(s, step.skip, scratch);
        }
        if (s.Failed()) {
            bad = true;
            return nullptr;
        }
        if (step.unknownName) TableReader::LogMsg("unknown col name, discard it:" + *step.unknownName);
    }
    // The id is looked at only after all columns are consumed, so a row dropped here leaves the
    // stream at the start of the next one. The cast needs "id" to be a String column in the
    // TableDef. If the header declared it with another type it was skipped, and the id is empty
    // here.
    const auto& id = *static_cast<const std::string*>(plan.idColumn->field(row.get()));
    if (id.empty()) {
        TableReader::LogWarning("invalid key found:" + std::string(def.name));
        return nullptr;
    }
    if (taken && taken->Has(id)) {
        LogDuplicate(def, id);
        return nullptr;
    }
    return row;
}

int Malformed(const TableDef& def) {
    TableReader::LogError("malformed table blob:" + std::string(def.name));
    return -1;
}

// Reads n strings; false when they cannot all be there (each takes at least its two count bytes).
bool ReadStrings(orn::ReadStream& s, int n, std::vector<std::string>& out) {
    // Checked before the reserve, so n is bounded by the bytes present: with 10 bytes left, n = 5
    // passes and n = 6 is refused.
    if (n > s.Remaining() / 2) return false;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out.push_back(s.ReadString());
        if (s.Failed()) return false;
    }
    return true;
}

} // namespace

// The order of reads is the blob layout: flag, column count, row count, names, types, rows. Rows
// reach the sink as they are read, so a failure in a late row returns -1 after earlier ones were
// added.
int TableReader::Deserialize(const TableDef& def, std::span<const std::uint8_t> data, TableRowSink& sink) {
    try {
        orn::ReadStream s(data);
        const std::string flag = s.ReadString();
        if (s.Failed()) return Malformed(def);
        if (flag != def.name) {
            LogError("invalid file flag" + flag);
            return -1;
        }
        const std::int32_t n = s.ReadInt();
        if (s.Failed() || n < 0) return Malformed(def);
        // A differing count is only logged, since columns are matched by name. Fields without a
        // column keep the value make gave them.
        if (n != def.KnownCount()) {
            LogMsg("col cnt mismatch: " + std::string(def.name) + ", " + std::to_string(n) + " : " +
                   std::to_string(def.KnownCount()));
        }
        const std::int32_t rows = s.ReadInt();
        if (s.Failed()) return Malformed(def);
        std::vector<std::string> names;
        if (!ReadStrings(s, n, names)) return Malformed(def);
        bool hasId = false;
        for (const auto& name : names)
            hasId = hasId || name == "id";
        if (!hasId) {
            LogError("no id field found:" + std::string(def.name));
            return -1;
        }
        std::vector<std::string> types;
        if (!ReadStrings(s, n, types)) return Malformed(def);
        // Tested after both header lists, so a blob without rows still has to carry a complete
        // header. A negative row count is treated as zero.
        if (rows <= 0) return 0;
        const Plan plan = MakePlan(def, names, types);
        if (!plan.ok) return -1;
        // Example: a claimed 1000000 rows with 800 bytes left and at least 8 bytes per row
        // reserves 100.
        sink.Reserve(std::min<std::size_t>(static_cast<std::size_t>(rows),
                                           static_cast<std::size_t>(s.Remaining()) / MinRowBytes(plan)));
        std::string scratch;
        for (std::int32_t i = 0; i < rows; ++i) {
            bool bad = false;
            // The null sink skips the taken-id check in ReadRow, because Add below makes the same
            // check while inserting and one lookup is enough.
            auto row = ReadRow(def, plan, s, nullptr, scratch, bad);
            if (bad) return Malformed(def);
            if (row) {
                const auto& id = *static_cast<const std::string*>(plan.idColumn->field(row.get()));
                // The sink gets its own copy of the id and of the shared pointer. If Add refuses,
                // row is still held here and the id reference into it stays valid for
                // LogDuplicate.
                std::string key = id;
                if (sink.Add(std::move(key), row)) continue;
                LogDuplicate(def, id);
            }
            // Reached both for a row dropped in ReadRow and for one refused by Add; reading goes
            // on with the next row.
            LogError("create item failed:" + std::string(def.name));
        }
        return 0;
    } catch (...) {
        // Turns an exception, such as a failed allocation or one thrown by the sink, into the
        // ordinary refusal.
        return Malformed(def);
    }
}

// Only asks the sink whether the id is taken; adding the row is left to the caller. The plan is
// rebuilt on each call, so header complaints are logged again for each row read this way.
std::shared_ptr<void> TableReader::createItem(const TableDef& def, orn::ReadStream& stream,
                                              std::span<const std::string> names,
                                              std::span<const std::string> types, const TableRowSink& sink) {
    try {
        const Plan plan = MakePlan(def, names, types);
        if (!plan.ok || plan.idColumn == nullptr) return nullptr;
        std::string scratch;
        bool bad = false;
        return ReadRow(def, plan, stream, &sink, scratch, bad);
    } catch (...) {
        return nullptr;
    }
}

bool TableReader::DiscardItem(orn::ReadStream& stream, std::string_view, std::string_view type) {
    const Scalar t = ParseScalar(type);
    if (t == Scalar::Unknown) {
        LogError("unknown item ty:" + std::string(type));
        return false;
    }
    std::string scratch;
    SkipScalar(stream, t, scratch);
    return !stream.Failed();
}

// Accepts the type with or without brackets. The count is consumed before the element type is
// checked, and with a count of zero or less that type is not looked at.
bool TableReader::DiscardItemArray(orn::ReadStream& stream, std::string_view name, std::string_view type) {
    const std::string elem = ElementType(type);
    const int count = stream.ReadShort();
    for (int i = 0; i < count && !stream.Failed(); ++i) {
        if (!DiscardItem(stream, name, elem)) return false;
    }
    return !stream.Failed();
}

void TableReader::LogError(std::string_view text) {
    orn::Logger::LogError("{0}", text);
}
void TableReader::LogWarning(std::string_view text) {
    orn::Logger::LogWarning("{0}", text);
}
void TableReader::LogMsg(std::string_view text) {
    orn::Logger::LogMsg("{0}", text);
}

} // namespace skarn
