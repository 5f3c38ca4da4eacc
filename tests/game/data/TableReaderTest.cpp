/*
 * Feeds hand-built and schema-built blobs to the table reader and checks the result code, the rows
 * left in the table and the lines logged. A blob is a flag, a column count, a row count, the
 * column names, the type names and then the row values, with strings and arrays led by a 16-bit
 * length. TableBlobWriter produces the bytes, a table's Reset or the reader itself consumes them,
 * and the rows are read back through dic, GetById or Get. Tables are static and log lines pile up,
 * so tests clear or seed them before they compare. The last part holds a second, independent list
 * of the columns and compares the table list with it.
 */
#include <algorithm>
#include <functional>
#include <random>

#include "framework/core/serial/ReadStream.h"
#include "game/data/TableReader.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/data/DataTestSupport.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;
using Value = TableValue;

// Index 3 is the string alternative of the value, the same one that std::get<3> reads back from an
// id below; 1 is int, 2 is float and 4 is a list of strings.
Value S(std::string s) {
    return Value(std::in_place_index<3>, std::move(s));
}

// Schema columns of avatar, optionally without some and with extra ones appended.
std::vector<W::Column> AvatarColumns(std::vector<W::Column> extra = {}, std::string_view drop = "") {
    std::vector<W::Column> cols;
    // Schema order is kept and the extra columns follow it. Dropping id here and passing it to the
    // end again is how a case gets a header with the id last.
    for (auto& c : W::SchemaColumns("avatar")) {
        if (c.first != drop) cols.push_back(c);
    }
    cols.insert(cols.end(), extra.begin(), extra.end());
    return cols;
}

// Looks at avatar alone, in the table's own order. Cases that load another table have to check
// their rows in their check function.
std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    for (const auto& [id, row] : avatar::dic())
        ids.push_back(id);
    return ids;
}

// One blob with the outcome expected of it. The trailing members have defaults, so a case names
// only what it needs.
struct Case {
    const char* what;
    // A function rather than bytes, so the blob is built inside RunCases under the trace of its
    // own case.
    std::function<std::string()> blob;
    int result;
    std::vector<std::string> ids;  // table afterwards, in order
    std::vector<std::string> logs; // logged in this order
    // Searched for as parts of lines, unlike logs, whose entries must equal a whole line.
    std::vector<std::string> notLogged = {};
    // Runs last, with the table and the log lines still as the reset left them.
    std::function<void()> check = {};
    // Reads the blob into another table than avatar (game_mode is found by its flag).
    std::function<int(std::span<const std::uint8_t>)> reset = {};
};

// A blob's bytes at their exact size, so that a read past the end is seen.
std::vector<std::uint8_t> Exact(const std::string& blob) {
    return std::vector<std::uint8_t>(blob.begin(), blob.end());
}

class TableReaderTest : public DataTest {
protected:
    // Runs each case against a freshly seeded avatar table, then compares the result, the ids and
    // the log. It returns void because the ASSERT macros need that; a failed ASSERT ends the whole
    // run, so later cases are not tried after it.
    void RunCases(std::span<const Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            th.ClearLines();
            // The table held rows before: Reset empties it whatever the blob says.
            ASSERT_EQ(avatar::Reset(
                          Span(W().flag("avatar").columns(AvatarColumns()).row({{"id", S("old")}}).bytes())),
                      0);
            // Cleared a second time so that nothing logged while seeding can satisfy or spoil the
            // expectations of the case.
            th.ClearLines();
            const std::string blob = c.blob();
            const std::vector<std::uint8_t> bytes = Exact(blob);
            // The choice is made by searching all the bytes, not only the flag. An avatar case
            // with the text game_mode in a column name or a value would be sent to the wrong
            // table.
            const bool gameMode = !c.reset && blob.find("game_mode") != std::string::npos;
            const int result = c.reset    ? c.reset(bytes)
                               : gameMode ? game_mode::Reset(bytes)
                                          : avatar::Reset(bytes);
            EXPECT_EQ(result, c.result);
            if (!gameMode && !c.reset) EXPECT_EQ(Ids(), c.ids);
            // With last at -1 the first search starts at index 0, and each later one starts just
            // past the previous hit. A line listed twice must therefore be logged at least twice,
            // while lines that are not listed may stand in between.
            int last = -1;
            const auto all = Messages();
            for (const auto& line : c.logs) {
                auto it = std::find(all.begin() + (last + 1), all.end(), line);
                ASSERT_NE(it, all.end()) << "missing or out of order: " << line;
                last = static_cast<int>(it - all.begin());
            }
            for (const auto& line : c.notLogged)
                EXPECT_EQ(CountContaining(line), 0) << line;
            if (c.check) c.check();
        }
    }
};

// Every column of every table survives a write and a read, whatever the header order.
TEST_F(TableReaderTest, EveryTableReadsBackEveryColumnInAnyHeaderOrder) {
    // The fixed seed makes the shuffled orders the same on each run of one build, so a failure can
    // be repeated.
    std::mt19937 rng(14);
    for (const TableDef* def : AllTableDefs()) {
        SCOPED_TRACE(std::string(def->name));
        std::vector<std::string> order;
        for (const auto& c : def->columns)
            order.emplace_back(c.name);
        // After the shuffle the id is moved to the end, so the reader has to go through all other
        // columns of a row before it learns the row's key.
        std::shuffle(order.begin(), order.end(), rng);
        std::erase(order, "id");
        order.push_back("id");
        const W::Row expected0 = W::FullRow(def->name, 0);
        const W::Row expected1 = W::FullRow(def->name, 1);

        for (int variant = 0; variant < 2; ++variant) {
            // Variant 0 writes the header in schema order, variant 1 in the shuffled order. The
            // rows are the same, because values are looked up by column name.
            auto w = variant == 0 ? W::fromSchema(def->name) : W::fromSchema(def->name, order);
            w.row(expected0).row(expected1);
            const std::string blob = w.bytes();

            std::vector<std::pair<std::string, std::optional<Value>>> got;
            // Neither 0 nor -1, the codes that Reset gives in these tests, so a table that no
            // branch below matches fails the check on the result.
            int result = -2;
            std::size_t rows = 0;
            // Read through the table's own facade, found by the table list.
#define SKARN_TABLE_BEGIN(table, group)                                                                      \
    if (def->name == #table) {                                                                               \
        result = table::Reset(Span(blob));                                                                   \
        rows = table::dic().size();                                                                          \
        for (const auto& e : expected1) {                                                                    \
            auto r = table::GetById(std::get<3>(expected1.at("id")));                                        \
            got.emplace_back(e.first, r ? r->Get(e.first) : std::nullopt);                                   \
        }                                                                                                    \
    }
// Only the begin macro produces code: the included list becomes one if per table, and the branch
// whose stringized name equals def->name runs. Columns and table ends expand to nothing here, and
// the macros are undefined afterwards because other tests include the same list with their own.
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
            EXPECT_EQ(result, 0);
            EXPECT_EQ(rows, 2u);
            // Guards the loop below, which would pass on an empty list. Only the second row is
            // compared by value, but it lies behind the first one in the blob, so a wrong width in
            // the first row would shift it.
            ASSERT_EQ(got.size(), static_cast<std::size_t>(def->KnownCount()));
            for (const auto& [name, value] : got) {
                ASSERT_TRUE(value.has_value()) << name;
                EXPECT_TRUE(*value == expected1.at(name)) << name;
            }
        }
        EXPECT_EQ(CountContaining("col cnt mismatch"), 0);
        // A column that was skipped as unknown would leave this text in the log.
        EXPECT_EQ(CountContaining("discard it"), 0);
    }
}

// Each case changes one rule of the header or the rows. The result is 0 when the blob could be
// read through, even if single rows were dropped, and -1 when it was refused, which also leaves
// the table without the rows read so far.
TEST_F(TableReaderTest, HeaderAndRowRulesOfTheReader) {
    const W::Row a = {{"id", S("a")}, {"title", S("A")}};
    const W::Row b = {{"id", S("b")}, {"title", S("B")}};
    const Case cases[] = {
        {"wrong file flag",
         [&] { return W().flag("avatars").columns(AvatarColumns()).row(a).bytes(); },
         -1,
         {},
         {"invalid file flagavatars"}},
        {"a column more than known",
         [&] {
             // The mismatch line gives the header's count and then the known one, here 13 : 12.
             // The discard line is expected twice, once for each row, and row b is read correctly
             // only if the four bytes of the extra int were skipped in row a.
             W::Row ax = a;
             ax["extra"] = Value(std::in_place_index<1>, 7);
             return W().flag("avatar").columns(AvatarColumns({{"extra", "int"}})).row(ax).row(b).bytes();
         },
         0,
         {"a", "b"},
         {"col cnt mismatch: avatar, 13 : 12", "unknown col name, discard it:extra",
          "unknown col name, discard it:extra"}},
        {"zero rows",
         [&] { return W().flag("avatar").columns(AvatarColumns(), 0).row(a).bytes(); },
         0,
         {},
         {}},
        {"negative row count",
         [&] { return W().flag("avatar").columns(AvatarColumns(), -3).row(a).bytes(); },
         0,
         {},
         {}},
        {"no id column: refused before the type names are read",
         [&] {
             // The header promises two columns and one row and stops after the names. A reader
             // that went on to the type names first would run out of bytes and log the malformed
             // line, which this case forbids.
             W w;
             w.flag("avatar").rawI32(2).rawI32(1).rawString("title").rawString("rarity");
             return w.bytes(); // ends where the type names would start
         },
         -1,
         {},
         {"no id field found:avatar"},
         {"malformed table blob:avatar"}},
        {"no columns at all",
         [&] { return W().flag("avatar").columns({}, 1).bytes(); },
         -1,
         {},
         {"col cnt mismatch: avatar, 0 : 12", "no id field found:avatar"}},
        {"skipped int[] of three takes 2 + 12 bytes, string[] of none 2",
         [&] {
             // The skipped part is 2 + 3 * 4 = 14 bytes for xs and 2 for ss. One byte more or less
             // would make the length of the title come from the wrong place, so the text "after"
             // proves both widths.
             W w;
             w.flag("avatar").columns(
                 {{"id", "string"}, {"xs", "int[]"}, {"ss", "string[]"}, {"title", "string"}}, 1);
             w.rawString("a").rawI16(3).rawI32(1).rawI32(2).rawI32(3).rawI16(0).rawString("after");
             return w.bytes();
         },
         0,
         {"a"},
         {"unknown col name, discard it:xs", "unknown col name, discard it:ss"},
         {},
         [] { EXPECT_EQ(avatar::dic().at("a")->title, "after"); }},
        {"a skipped array with a negative count skips nothing",
         [&] {
             // Only the two bytes of the count are taken, and the title follows directly. In a
             // column that the table knows, a negative count refuses the blob instead, as a later
             // case shows.
             W w;
             w.flag("avatar").columns({{"id", "string"}, {"xs", "float[]"}, {"title", "string"}}, 1);
             w.rawString("a").rawI16(-4).rawString("t");
             return w.bytes();
         },
         0,
         {"a"},
         {},
         {},
         [] { EXPECT_EQ(avatar::dic().at("a")->title, "t"); }},
        {"bool byte 2 is true, empty string is empty",
         [&] {
             // Any byte but 0 must not be compared with 1 to get true. The 16-bit zero after it is
             // a whole string: a length with no bytes behind it.
             W w;
             w.flag("avatar").columns({{"id", "string"}, {"enabled", "bool"}, {"title", "string"}}, 1);
             w.rawString("a").rawBytes(std::string(1, '\x02')).rawI16(0);
             return w.bytes();
         },
         0,
         {"a"},
         {},
         {},
         [] {
             EXPECT_TRUE(avatar::dic().at("a")->enabled);
             EXPECT_EQ(avatar::dic().at("a")->title, "");
         }},
        {"duplicate id: the first row wins",
         [&] {
             // The second row is read to its end before it is dropped. Otherwise row b behind it
             // would be misread, and the result would not be 0.
             W::Row a2 = a;
             a2["title"] = S("second");
             return W().flag("avatar").columns(AvatarColumns()).row(a).row(a2).row(b).bytes();
         },
         0,
         {"a", "b"},
         {"duplicate key:avatar,a", "create item failed:avatar"},
         {},
         [] { EXPECT_EQ(avatar::dic().at("a")->title, "A"); }},
        {"empty id: the row is dropped",
         [&] {
             // A row without an id value is still written with all its columns, and the reader
             // drops it by its empty key while b after it is kept.
             return W().flag("avatar").columns(AvatarColumns()).row({{"title", S("x")}}).row(b).bytes();
         },
         0,
         {"b"},
         {"invalid key found:avatar", "create item failed:avatar"}},
        {"id last in the header",
         [&] {
             // Rows are written as b, then a, so the expected order also shows that ids are not
             // sorted.
             auto cols = AvatarColumns({}, "id");
             cols.emplace_back("id", "string");
             return W().flag("avatar").columns(cols).row(b).row(a).bytes();
         },
         0,
         {"b", "a"},
         {}},
        {"a known column declared with another type is skipped by its declared type",
         [&] {
             // The declared type decides the width: 77 and 78 take four bytes each as ints,
             // although the table knows title as a string. The field keeps its empty value, and
             // the rarity values behind it are read at the right place.
             W w;
             w.flag("avatar").columns({{"id", "string"}, {"title", "int"}, {"rarity", "string"}}, 2);
             w.rawString("a").rawI32(77).rawString("epic").rawString("b").rawI32(78).rawString("com");
             return w.bytes();
         },
         0,
         {"a", "b"},
         {"col type mismatch:avatar,title,int : string"},
         {},
         [this] {
             EXPECT_EQ(avatar::dic().at("a")->title, "");
             EXPECT_EQ(avatar::dic().at("b")->rarity, "com");
             EXPECT_EQ(CountContaining("col type mismatch"), 1) << "once per header, not per row";
         }},
        {"unknown type name in a skipped column refuses the blob",
         [&] {
             // The row holds no bytes for v. The width of vec3 is unknown, so the reader could not
             // find the title behind it, and the blob is refused rather than guessed at.
             W w;
             w.flag("avatar").columns({{"id", "string"}, {"v", "vec3"}, {"title", "string"}}, 1);
             w.rawString("a").rawString("t");
             return w.bytes();
         },
         -1,
         {},
         {"unknown item ty:vec3"}},
        {"unknown element type in a skipped array refuses the blob",
         [&] {
             // The array count is 0, so no element would ever have to be skipped. The element type
             // is checked all the same.
             W w;
             w.flag("avatar").columns({{"id", "string"}, {"v", "uint[]"}}, 1);
             w.rawString("a").rawI16(0);
             return w.bytes();
         },
         -1,
         {},
         {"unknown item ty:uint"}},
        {"negative column count",
         [&] { return W().flag("avatar").rawI32(-1).rawI32(1).bytes(); },
         -1,
         {},
         {"malformed table blob:avatar"}},
        {"negative count in a known string",
         [&] {
             // The header promises two rows. Row a is complete, then the id of the second
             // announces -2 bytes; the refusal also takes back the good row.
             return W().flag("avatar").columns(AvatarColumns(), 2).row(a).rawI16(-2).rawBytes("xx").bytes();
         },
         -1,
         {},
         {"malformed table blob:avatar"}},
        {"negative count in a known array",
         [&] {
             // The text game_mode in the flag makes RunCases reset that table. The ids member is
             // not compared there, so the check function has to look at the table itself.
             W w;
             w.flag("game_mode").columns({{"id", "string"}, {"parameters", "string[]"}}, 1);
             w.rawString("g").rawI16(-1);
             return w.bytes();
         },
         -1,
         {},
         {},
         {},
         [this] {
             EXPECT_TRUE(game_mode::dic().empty());
             EXPECT_EQ(Count("malformed table blob:game_mode"), 1);
         }},
        {"a column count larger than the blob can hold",
         [&] { return W().flag("avatar").rawI32(0x7fffffff).rawI32(1).rawString("id").bytes(); },
         -1,
         {},
         {"col cnt mismatch: avatar, 2147483647 : 12", "malformed table blob:avatar"}},
        {"rows read before the blob ends are not kept",
         [&] { return W().flag("avatar").columns(AvatarColumns(), 3).row(a).row(b).bytes(); },
         -1,
         {},
         {"malformed table blob:avatar"}},
    };
    // The huge column count above is compared and logged before the names are read, and then the
    // names run out, which is why that case expects two lines in that order.
    RunCases(cases);
}

// Malformed headers and known values are refused under the malformed line alone.
TEST_F(TableReaderTest, MalformedBlobsAreRefusedUnderTheirOwnLine) {
    const Case cases[] = {
        {"negative column count: refused before anything is compared",
         [&] { return W().flag("avatar").rawI32(-1).rawI32(1).rawString("id").rawString("string").bytes(); },
         -1,
         {},
         {"malformed table blob:avatar"},
         {"col cnt mismatch"}},
        {"the names end before the id column",
         [&] {
             // The flag takes 2 + 6 bytes, the two counts 8 and "title" 2 + 5, which makes 23.
             // Cutting at 25 leaves the length of the name "id" without its letters, so the header
             // is cut short and must not be reported as one that lacks an id.
             return W().flag("avatar").columns({{"title", "string"}, {"id", "string"}}, 1).truncateAt(25);
         },
         -1,
         {},
         {"malformed table blob:avatar"},
         {"no id field found"}},
        {"the type names end early",
         [&] {
             // The second type name announces six bytes and only two follow. The fragment "st"
             // must not reach the type check, where it would be logged as an unknown type.
             W w;
             w.flag("avatar").rawI32(2).rawI32(1).rawString("id").rawString("title").rawString("string");
             return w.rawI16(6).rawBytes("st").bytes();
         },
         -1,
         {},
         {"malformed table blob:avatar"},
         {"unknown item ty"}},
        {"negative count in a known float array",
         [&] {
             // This table has a known float[] column. It is neither avatar nor game_mode, so the
             // case brings its own reset function and checks its own table.
             W w;
             w.flag("skill_level_up").columns({{"id", "string"}, {"buff_chance", "float[]"}}, 1);
             return w.rawString("s").rawI16(-1).bytes();
         },
         -1,
         {},
         {"malformed table blob:skill_level_up"},
         {},
         [] { EXPECT_TRUE(skill_level_up::dic().empty()); },
         [](std::span<const std::uint8_t> b) { return skill_level_up::Reset(b); }},
    };
    RunCases(cases);
}

// A header whose rows never come is not planned: an unknown type there refuses nothing.
TEST_F(TableReaderTest, AHeaderWithoutRowsIsNotPlanned) {
    const Case cases[] = {
        {"zero rows and an unknown type name",
         [&] {
             // The same type name refuses a blob that has a row. With no rows there is nothing to
             // skip, so it does no harm and the reset succeeds with an empty table.
             return W().flag("avatar").columns({{"id", "string"}, {"v", "vec3"}}, 0).bytes();
         },
         0,
         {},
         {},
         {"unknown item ty"}},
        {"negative rows and an unknown element type",
         [&] {
             // A negative row count is handled like 0: the blob is accepted and no row is read.
             return W().flag("avatar").columns({{"id", "string"}, {"v", "uint[]"}}, -1).bytes();
         },
         0,
         {},
         {},
         {"unknown item ty"}},
    };
    RunCases(cases);
}

// Rows handed to a sink: the reservation is bounded by the bytes left, and one row read alone is refused when
// its id is taken, empty or cut.
class RecordingSink final : public TableRowSink {
public:
    // Only the fixed id "taken" is ever occupied. Ids that were added are not looked up, so this
    // sink does not notice duplicates within a blob.
    bool Has(const std::string& id) const override { return id == "taken"; }
    // Keeps the id and lets the row go. Returning true reports that the row was accepted.
    bool Add(std::string id, std::shared_ptr<void>) override {
        added.push_back(std::move(id));
        return true;
    }
    // Notes the requested size without allocating, so that a request of any size can be examined.
    void Reserve(std::size_t rows) override { reserved.push_back(rows); }
    std::vector<std::string> added;
    std::vector<std::size_t> reserved;
};

TEST_F(TableReaderTest, ASinkIsReservedByTheBytesAndGivenOnlyFreeIds) {
    RecordingSink sink;
    // The header promises 2147483647 rows and the data holds one. A reservation that trusted the
    // count would ask for memory for all of them.
    const std::string blob =
        W().flag("avatar").columns(AvatarColumns(), 0x7fffffff).row({{"id", S("a")}}).bytes();
    EXPECT_EQ(TableReader::Deserialize(avatar::Def(), Exact(blob), sink), -1);
    ASSERT_EQ(sink.reserved.size(), 1u);
    // The blob's full size is a loose upper bound for the bytes that remain behind the header.
    EXPECT_LE(sink.reserved[0], blob.size());
    // Rows reach the sink one by one, and the reader does not take them back when it fails later.
    // Emptying the table after a refusal is left to the table's own Reset and Deserialize.
    EXPECT_EQ(sink.added, (std::vector<std::string>{"a"}));

    // The two lists run in parallel: names[i] has the type types[i]. They stand in for a header
    // that has been read already.
    const std::vector<std::string> names = {"id", "title"};
    const std::vector<std::string> types = {"string", "string"};
    struct Row {
        const char* what;
        std::string bytes;
        bool made;
        // Null where the test makes no statement about the log. In the cut row the title announces
        // three bytes and has one.
        const char* line;
    };
    const Row rows[] = {
        {"free id", W().rawString("free").rawString("T").bytes(), true, nullptr},
        {"taken id", W().rawString("taken").rawString("T").bytes(), false, "duplicate key:avatar,taken"},
        {"empty id", W().rawString("").rawString("T").bytes(), false, "invalid key found:avatar"},
        {"cut title", W().rawString("free").rawI16(3).rawBytes("T").bytes(), false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        th.ClearLines();
        const auto bytes = Exact(r.bytes);
        orn::ReadStream s(bytes);
        // The sink answers whether the id is free before a row is handed out; a refused row comes
        // back as null.
        const auto row = TableReader::createItem(avatar::Def(), s, names, types, sink);
        EXPECT_EQ(row != nullptr, r.made);
        // The row comes back without its type. The cast is right because avatar::Def() was the
        // description it was made from.
        if (row) EXPECT_EQ(static_cast<const avatar*>(row.get())->title, "T");
        if (r.line) EXPECT_EQ(Count(r.line), 1);
    }
}

// A skipped column takes exactly the bytes of its declared type, alone and as array items.
TEST_F(TableReaderTest, SkippedColumnsTakeTheWidthOfTheirType) {
    struct Width {
        const char* type;
        std::string value; // one value as written
    };
    const Width widths[] = {
        {"bool", std::string(1, '\x01')},   {"byte", std::string(1, '\x7f')},
        {"short", std::string(2, '\x01')},  {"int", std::string(4, '\x01')},
        {"long", std::string(8, '\x01')},   {"float", std::string(4, '\x01')},
        {"double", std::string(8, '\x01')}, {"string", std::string("\x03\x00xyz", 5)},
    };
    for (const Width& wd : widths) {
        for (const bool array : {false, true}) {
            const std::string type = std::string(wd.type) + (array ? "[]" : "");
            SCOPED_TRACE(type);
            W w;
            w.flag("avatar").columns({{"id", "string"}, {"skipped", type}, {"title", "string"}}, 2);
            for (const char* id : {"a", "b"}) {
                w.rawString(id);
                // Writes the count 2 and the first of the two items; the second is written by the
                // next statement, which the plain type uses too. An int[] thus takes 2 + 4 + 4 =
                // 10 bytes and a string[] 2 + 5 + 5 = 12.
                if (array) w.rawI16(2).rawBytes(wd.value);
                w.rawBytes(wd.value).rawString(std::string("T") + id);
            }
            ASSERT_EQ(avatar::Reset(Exact(w.bytes())), 0);
            ASSERT_EQ(Ids(), (std::vector<std::string>{"a", "b"}));
            EXPECT_EQ(avatar::dic().at("a")->title, "Ta");
            EXPECT_EQ(avatar::dic().at("b")->title, "Tb");
        }
    }
}

// The one-value readers leave the stream just past what they read.
TEST_F(TableReaderTest, DiscardingReadsOneValueOrOneArray) {
    auto stream = [](std::initializer_list<std::uint8_t> bytes) { return std::vector<std::uint8_t>(bytes); };
    // Two ints, then a marker short.
    const auto ints = stream({2, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x34, 0x12});
    orn::ReadStream a(ints);
    EXPECT_TRUE(TableReader::DiscardItemArray(a, "xs", "int[]"));
    EXPECT_EQ(a.Remaining(), 2);
    EXPECT_EQ(a.ReadShort(), 0x1234);

    // A count of 0 takes its own two bytes and nothing more, however wide the element type is.
    const auto none = stream({0, 0, 0x34, 0x12});
    orn::ReadStream b(none);
    EXPECT_TRUE(TableReader::DiscardItemArray(b, "xs", "long[]"));
    EXPECT_EQ(b.Remaining(), 2);

    // Two ints are announced and the bytes end after the first, so the array cannot be skipped as
    // a whole.
    const auto cut = stream({2, 0, 1, 0, 0, 0});
    orn::ReadStream c(cut);
    EXPECT_FALSE(TableReader::DiscardItemArray(c, "xs", "int[]"));

    // A long takes eight of the nine bytes. The one left over shows below that an unknown type
    // does not move the stream.
    const auto one = stream({1, 2, 3, 4, 5, 6, 7, 8, 9});
    orn::ReadStream d(one);
    EXPECT_TRUE(TableReader::DiscardItem(d, "x", "long"));
    EXPECT_EQ(d.Remaining(), 1);
    EXPECT_FALSE(TableReader::DiscardItem(d, "x", "vec3"));
    EXPECT_EQ(d.Remaining(), 1) << "an unknown type reads nothing";
    EXPECT_EQ(Count("unknown item ty:vec3"), 1);
}

// Every cut of a blob whose header names the id last is refused as malformed, and only so.
TEST_F(TableReaderTest, EveryCutWithTheIdLastIsReportedAsMalformedOnly) {
    // With the id at the end, a cut anywhere among the names leaves it unseen. Such a blob must
    // count as cut short and not as one without an id column.
    std::vector<std::string> order;
    for (const auto& c : W::SchemaColumns("avatar"))
        if (c.first != "id") order.push_back(c.first);
    order.push_back("id");
    auto w = W::fromSchema("avatar", order);
    w.row(W::FullRow("avatar", 0)).row(W::FullRow("avatar", 1));
    const std::string full = w.bytes();
    for (std::size_t len = 0; len < full.size(); ++len) {
        SCOPED_TRACE(len);
        th.ClearLines();
        // A length of 0 means no data, which Reset answers with 0 without touching the table. The
        // table is still empty at that point because this test has loaded no rows before.
        EXPECT_EQ(avatar::Reset(Exact(w.truncateAt(len))), len == 0 ? 0 : -1);
        EXPECT_TRUE(avatar::dic().empty());
        if (len == 0) continue; // no data: nothing to reset
        // Compares the complete list of errors, so a second complaint about the same cut fails as
        // well.
        EXPECT_EQ(Messages(eng::LogKind::Error), (std::vector<std::string>{"malformed table blob:avatar"}));
    }
}

TEST_F(TableReaderTest, AnEmptyResetKeepsTheRowsAndAMissingIdIsLoggedAlone) {
    ASSERT_EQ(avatar::Reset(Span(W::fromSchema("avatar").row(W::FullRow("avatar", 0)).bytes())), 0);
    // No bytes at all is not a refusal: the result is 0 and the old rows stay, whereas a blob that
    // is present but malformed empties the table.
    EXPECT_EQ(avatar::Reset(std::span<const std::uint8_t>()), 0);
    EXPECT_EQ(Count("empty data to reset:avatar"), 1);
    EXPECT_EQ(avatar::dic().size(), 1u);

    EXPECT_EQ(avatar::GetById(""), nullptr);
    EXPECT_EQ(avatar::GetById("nope"), nullptr);
    // Counts whole lines, so the lookup of "nope" is not included here. The empty id gives a line
    // that ends at the colon.
    EXPECT_EQ(Count("unknown avatar id:"), 1);
    EXPECT_EQ(Count("unknown avatar id:nope"), 1);
    EXPECT_NE(avatar::GetById("avatar_0"), nullptr);
}

// Deserialize differs from Reset in that it keeps the rows already there: a stays, the second a is
// dropped as a duplicate, and b is added. On a refused blob both leave the table empty.
TEST_F(TableReaderTest, DeserializeAddsToTheTableAndARefusedBlobEmptiesIt) {
    ASSERT_EQ(avatar::Reset(Span(W::fromSchema("avatar").row({{"id", S("a")}}).bytes())), 0);
    ASSERT_EQ(avatar::Deserialize(
                  Span(W::fromSchema("avatar").row({{"id", S("a")}}).row({{"id", S("b")}}).bytes())),
              0);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Count("duplicate key:avatar,a"), 1) << "ids already in the table count as taken";
    EXPECT_EQ(avatar::Deserialize(Span(W().flag("x").bytes())), -1);
    EXPECT_TRUE(avatar::dic().empty());
}

TEST_F(TableReaderTest, DicKeepsBlobOrderAndAHeldRowOutlivesTheRebuild) {
    auto w = W::fromSchema("tank");
    // The ids are neither sorted nor reversed, so only a table that keeps the blob's order can
    // pass.
    for (const char* id : {"c", "a", "b"})
        w.row({{"id", S(id)}, {"title", S(std::string("T") + id)}});
    ASSERT_EQ(tank::Reset(Span(w.bytes())), 0);
    std::vector<std::string> order;
    for (const auto& [id, row] : tank::dic())
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));

    // A second owner of the row. The rebuild releases the table's share only, so the row and its
    // title stay valid for the holder, though the table no longer finds it.
    const tank::Ptr held = tank::GetById("a");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(tank::Reset(Span(W::fromSchema("tank").row({{"id", S("z")}}).bytes())), 0);
    EXPECT_EQ(held->title, "Ta");
    EXPECT_FALSE(tank::dic().contains("a"));
    EXPECT_EQ(tank::dic().size(), 1u);
}

// A rebuild of any group's table makes fresh rows: a weak pointer to an old row expires instead of showing a
// new row's data, and a held old row keeps its own values.
template <class T> void ExpectFreshRowsOnRebuild(std::string_view name) {
    SCOPED_TRACE(std::string(name));
    auto first = W::fromSchema(name);
    first.row(W::FullRow(name, 0)).row(W::FullRow(name, 1));
    ASSERT_EQ(T::Reset(Span(first.bytes())), 0);
    ASSERT_EQ(T::dic().size(), 2u);
    // A copy, because the row and its key are gone from the table after the rebuild.
    const std::string id0 = T::dic().begin()->first;
    // The first row is only watched and the second is held, so one rebuild shows both fates: a row
    // without other owners is destroyed, and a held one lives on.
    std::weak_ptr<const T> watched = T::dic().begin()->second;
    const typename T::Ptr held = std::next(T::dic().begin())->second;
    const auto heldValues = W::FullRow(name, 1);

    // Rows 2 and 3 have ids that the first blob did not use, so finding id0 afterwards could only
    // mean that an old row was left behind.
    auto second = W::fromSchema(name);
    second.row(W::FullRow(name, 2)).row(W::FullRow(name, 3));
    ASSERT_EQ(T::Reset(Span(second.bytes())), 0);
    EXPECT_TRUE(watched.expired()) << "an old row nobody holds goes; it is never refilled";
    EXPECT_FALSE(T::dic().contains(id0));
    for (const auto& [column, value] : heldValues)
        EXPECT_EQ(held->Get(column), std::optional<Value>(value)) << column;
    // The held row is still alive, so its address cannot have been given to a new row, and equal
    // pointers would mean that the old object was put back.
    for (const auto& [id, row] : T::dic())
        EXPECT_NE(row, held);
}

// One table from each of the three groups: gds, mapconf and redeemer.
TEST_F(TableReaderTest, ARebuildMakesFreshRowsInEveryGroup) {
    ExpectFreshRowsOnRebuild<tank>("tank");
    ExpectFreshRowsOnRebuild<map_list>("map_list");
    ExpectFreshRowsOnRebuild<redeemers>("redeemers");
}

// Nothing of an old row's values may show through a rebuild.
TEST_F(TableReaderTest, ARebuildStartsEveryRowFromZeroValues) {
    auto full = W::fromSchema("skill_level_up");
    full.row(W::FullRow("skill_level_up", 0)).row(W::FullRow("skill_level_up", 1));
    ASSERT_EQ(skill_level_up::Reset(Span(full.bytes())), 0);
    const auto held = skill_level_up::GetById("skill_level_up_1");

    // Three columns instead of 22, and in another order. cool_down is declared as int although the
    // table knows a float, so its bytes are skipped.
    W thin;
    thin.flag("skill_level_up").columns({{"buff_state", "string[]"}, {"id", "string"}, {"cool_down", "int"}});
    thin.row(
        {{"id", S("x")}, {"buff_state", Value(std::in_place_index<4>, std::vector<std::string>{"one"})}});
    // Only the id is given. The empty buff_state of y must not show the list of x or of an older
    // row.
    thin.row({{"id", S("y")}});
    ASSERT_EQ(skill_level_up::Reset(Span(thin.bytes())), 0);
    for (const char* id : {"x", "y"}) {
        SCOPED_TRACE(id);
        const auto row = skill_level_up::GetById(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, "");
        EXPECT_EQ(row->level, 0);
        EXPECT_EQ(row->cool_down, 0.0f) << "declared with another type: skipped, stays zero";
        EXPECT_TRUE(row->buff_chance.empty());
        EXPECT_TRUE(row->buff_params.empty());
        // x brought one entry and y none.
        EXPECT_EQ(row->buff_state.size(), std::string(id) == "x" ? 1u : 0u);
    }
    EXPECT_EQ(held->type, "skill_level_up_1:type") << "a held row is never refilled";
    // The full row was written with two entries. The thin rows that replaced it in the table did
    // not shorten its list.
    EXPECT_EQ(held->buff_state.size(), 2u);
}

TEST_F(TableReaderTest, EveryCutOfAValidBlobIsRefusedAndLeavesTheTableEmpty) {
    for (const TableDef* def : AllTableDefs()) {
        SCOPED_TRACE(std::string(def->name));
        auto w = W::fromSchema(def->name);
        w.row(W::FullRow(def->name, 0)).row(W::FullRow(def->name, 1));
        const std::string full = w.bytes();
        // Results are summed over all cuts and checked once per table, so a failure gives one
        // message instead of one per length.
        int refused = 0;
        bool leftRows = false;
        // Starts at 1 because an empty blob counts as no data and returns 0. That leaves
        // full.size() - 1 cuts, and each of them must return -1.
        for (std::size_t len = 1; len < full.size(); ++len) {
            const std::string cut = w.truncateAt(len);
#define SKARN_TABLE_BEGIN(table, group)                                                                      \
    if (def->name == #table) {                                                                               \
        refused += table::Reset(Span(cut)) == -1;                                                            \
        leftRows = leftRows || !table::dic().empty();                                                        \
    }
// As in the round-trip test, only the begin macro generates code, so each cut runs through the
// branch of the one table that matches.
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
        }
        // Drops the lines that the cuts of this table have logged before the next table adds its
        // own.
        th.ClearLines();
        EXPECT_EQ(refused, static_cast<int>(full.size()) - 1);
        EXPECT_FALSE(leftRows);
    }
}

TEST_F(TableReaderTest, RowsAnswerFieldsByColumnName) {
    // The empty string as second entry checks that a list item of length 0 is kept and not
    // dropped.
    W::Row r = {{"id", S("s_lv1")},
                {"cool_down", Value(std::in_place_index<2>, 2.5f)},
                {"buff_state", Value(std::in_place_index<4>, std::vector<std::string>{"stun", ""})}};
    ASSERT_EQ(skill_level_up::Reset(Span(W::fromSchema("skill_level_up").row(r).bytes())), 0);
    const auto row = skill_level_up::GetById("s_lv1");
    ASSERT_NE(row, nullptr);
    const auto cd = row->Get("cool_down");
    // The alternative is checked as well as the value: a field answers with the type of its
    // column, here a float.
    ASSERT_TRUE(cd && std::holds_alternative<float>(*cd));
    EXPECT_EQ(std::get<float>(*cd), 2.5f);
    const auto bs = row->Get("buff_state");
    ASSERT_TRUE(bs && std::holds_alternative<std::vector<std::string>>(*bs));
    EXPECT_EQ(std::get<std::vector<std::string>>(*bs), (std::vector<std::string>{"stun", ""}));
    // No value means that the table has no such column. A known column that the blob left empty
    // still answers, as the array below does.
    EXPECT_FALSE(row->Get("no_such_column").has_value());
    const auto chance = row->Get("buff_chance");
    ASSERT_TRUE(chance && std::holds_alternative<std::vector<float>>(*chance));
    EXPECT_TRUE(std::get<std::vector<float>>(*chance).empty()) << "an absent array is empty";
}

// Every table's columns as the data-table descriptions give them, written out here on their own (names as
// the server spells them, blob type names, declared order): a misspelt, mistyped, missing or reordered
// column in the table list fails.
struct ExpectedTable {
    const char* name;
    const char* group;
    // Pairs of column name and blob type name, in the declared order, which one of the tests
    // compares as well.
    std::vector<std::pair<const char*, const char*>> columns;
};

const std::vector<ExpectedTable>& ExpectedTables() {
    // Built on the first call and then shared, so the reference stays valid for the rest of the
    // run.
    static const std::vector<ExpectedTable> tables = {
        {"avatar",
         "gds",
         {{"id", "string"},
          {"title", "string"},
          {"rarity", "string"},
          {"enabled", "bool"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"},
          {"display_order", "int"},
          {"unlock_resources", "string"}}},
        {"badge",
         "gds",
         {{"id", "string"},
          {"title", "string"},
          {"enabled", "bool"},
          {"target", "int"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"},
          {"category", "string"},
          {"priority", "int"},
          {"display_order", "int"}}},
        {"task",
         "gds",
         {{"id", "string"},
          {"task_type", "string"},
          {"target", "int"},
          {"title", "string"},
          {"display_order", "int"},
          {"rewards", "string"}}},
        {"resource",
         "gds",
         {{"id", "string"},
          {"title", "string"},
          {"enabled", "bool"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"}}},
        {"player_level_up",
         "gds",
         {{"id", "string"}, {"level", "int"}, {"total_exp", "int"}, {"level_up_rewards", "string"}}},
        {"country_code",
         "gds",
         {{"id", "string"},
          {"enabled", "bool"},
          {"official_name_en", "string"},
          {"offcial_name", "string"},
          {"icon", "string"},
          {"dial", "string"}}},
        {"rarity",
         "gds",
         {{"id", "string"},
          {"title", "string"},
          {"level", "int"},
          {"color", "string"},
          {"card_bg", "string"},
          {"card_border_color", "string"},
          {"card_sfx", "string"},
          {"card_sfx_color", "string"},
          {"card_flash_enabled", "bool"},
          {"tank_name_bg", "string"},
          {"afx_config", "string"}}},
        {"tank",
         "gds",
         {{"id", "string"},
          {"title", "string"},
          {"enabled", "bool"},
          {"ai_enabled", "bool"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"},
          {"rarity", "string"},
          {"display_order", "int"},
          {"unlock_items", "string"},
          {"dup_convert_item", "string"},
          {"default_skin", "string"},
          {"default_paint", "string"},
          {"radius", "float"},
          {"radius_large", "float"},
          {"height", "float"},
          {"max_hp", "float"},
          {"base_dmg", "float"},
          {"fire_rate", "float"},
          {"range", "float"},
          {"speed", "float"},
          {"velocity", "float"},
          {"armor", "float"},
          {"skill_main_weapon", "string"},
          {"skill_special_weapon", "string"},
          {"skill_ability", "string"},
          {"skill_upgrade_hp", "string"},
          {"binding_points", "string"},
          {"afx_config", "string"}}},
        {"tank_level_up",
         "gds",
         {{"id", "string"},
          {"type", "string"},
          {"level", "int"},
          {"rating", "int"},
          {"skill_main_weapon", "int"},
          {"skill_special_weapon", "int"},
          {"skill_ability", "int"},
          {"upgrade_hp", "int"},
          {"upgrade_materials", "string"},
          {"upgrade_resources", "string"}}},
        {"tank_skin",
         "gds",
         {{"id", "string"},
          {"tank_type", "string"},
          {"title", "string"},
          {"enabled", "bool"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"},
          {"rating", "int"},
          {"unlock_resources", "string"},
          {"appearance", "string"}}},
        {"tank_blueprint",
         "gds",
         {{"id", "string"},
          {"category", "string"},
          {"rarity", "string"},
          {"title", "string"},
          {"enabled", "bool"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"}}},
        {"tank_paint",
         "gds",
         {{"id", "string"},
          {"tank_type", "string"},
          {"title", "string"},
          {"enabled", "bool"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"icon_small", "string"},
          {"icon_large", "string"},
          {"prefab", "string"},
          {"expected_value", "float"},
          {"rating", "int"},
          {"unlock_resources", "string"},
          {"color_1", "string"},
          {"color_2", "string"},
          {"color_3", "string"}}},
        {"effect_types",
         "gds",
         {{"id", "string"},
          {"effect_trigger", "string"},
          {"effect_params", "string[]"},
          {"sfx_names", "string[]"},
          {"afx_names", "string[]"}}},
        {"buff_types", "gds", {{"id", "string"}, {"buff_params", "string[]"}}},
        {"buff_states",
         "gds",
         {{"id", "string"},
          {"category", "string"},
          {"desc", "string"},
          {"display_info", "bool"},
          {"hidden_in_grass", "bool"},
          {"cancel_states", "string[]"},
          {"immune_states", "string[]"},
          {"stack", "int"},
          {"icon", "string"},
          {"sfx_type", "string"},
          {"sfx_params", "string"},
          {"afx_params", "string"}}},
        {"skill_basic",
         "gds",
         {{"id", "string"},
          {"title", "string"},
          {"desc", "string"},
          {"icon", "string"},
          {"category", "string"},
          {"rarity", "string"},
          {"effect_category", "string[]"},
          {"aim_params", "string"},
          {"sfx_config", "string"},
          {"afx_config", "string"},
          {"camera_shake_config", "string"},
          {"binding_points", "string[]"},
          {"projectile_points", "string"}}},
        {"skill_level_up",
         "gds",
         {{"id", "string"},
          {"type", "string"},
          {"level", "int"},
          {"cool_down", "float"},
          {"skill_freeze", "float"},
          {"car_freeze", "float"},
          {"speed_down_on_aim", "float"},
          {"special_params", "string"},
          {"upgrade_property_1_type", "string"},
          {"upgrade_property_1_value", "float"},
          {"upgrade_property_2_type", "string"},
          {"upgrade_property_2_value", "float"},
          {"upgrade_property_3_type", "string"},
          {"upgrade_property_3_value", "float"},
          {"effect_type", "string"},
          {"effect_params", "string"},
          {"buff_type", "string[]"},
          {"buff_state", "string[]"},
          {"buff_target", "string[]"},
          {"buff_chance", "float[]"},
          {"buff_state_duration", "float[]"},
          {"buff_params", "string[]"}}},
        {"skill_property",
         "gds",
         {{"id", "string"}, {"name", "string"}, {"type", "string"}, {"precision", "int"}}},
        {"game_mode",
         "mapconf",
         {{"id", "string"},
          {"name", "string"},
          {"desc", "string"},
          {"priority", "int"},
          {"desc_long", "string"},
          {"parameters", "string[]"},
          {"small_icon", "string"},
          {"home_icon", "string"},
          {"home_bg", "string"},
          {"home_banner", "string"}}},
        {"map_list",
         "mapconf",
         {{"id", "string"},
          {"title", "string"},
          {"game_mode", "string"},
          {"game_mode_params", "string"},
          {"scene", "string"},
          {"ai_config", "string"},
          {"width", "int"},
          {"height", "int"},
          {"start_camera_config", "string"},
          {"bgm_config", "string"}}},
        {"map_element",
         "mapconf",
         {{"id", "string"},
          {"type", "string"},
          {"height", "float"},
          {"max_hp", "float"},
          {"respawn_time", "float"},
          {"parameters", "string"},
          {"appearance", "string"},
          {"destroy_sfx", "string"},
          {"afx_config", "string"},
          {"editor_color", "string"},
          {"editor_icon", "string"}}},
        {"map_schedule",
         "mapconf",
         {{"id", "string"},
          {"mode_base", "string"},
          {"mode_base_duration", "int"},
          {"mode_gem", "string"},
          {"mode_gem_duration", "int"},
          {"mode_football", "string"},
          {"mode_football_duration", "int"},
          {"mode_turf", "string"},
          {"mode_turf_duration", "int"}}},
        {"redeemers",
         "redeemer",
         {{"id", "string"},
          {"title", "string"},
          {"short_desc", "string"},
          {"long_desc", "string"},
          {"tags", "string"},
          {"type", "string"},
          {"enabled", "bool"},
          {"usable", "bool"},
          {"auto_use", "bool"},
          {"effect", "string"},
          {"icon_large", "string"},
          {"icon_small", "string"},
          {"prefab", "string"},
          {"expected_value", "float"},
          {"expiry", "float"},
          {"custom", "string"}}},
    };
    return tables;
}

TEST_F(TableReaderTest, EveryTableHasItsDescribedColumnsInOrder) {
    // Together with the lookup by name below, equal sizes show that the table list has no table
    // beyond those described. The order of the tables is not compared.
    ASSERT_EQ(AllTableDefs().size(), ExpectedTables().size());
    for (const ExpectedTable& want : ExpectedTables()) {
        SCOPED_TRACE(want.name);
        const TableDef* def = FindTableDef(want.name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->group, want.group);
        std::vector<std::string> got, expected;
        // Joining name and type into one string, such as "level:int", lets a single comparison
        // cover spelling, type, number and order of the columns.
        for (const ColumnDef& c : def->columns)
            got.push_back(std::string(c.name) + ":" + std::string(FieldTypeName(c.type)));
        for (const auto& [name, type] : want.columns)
            expected.push_back(std::string(name) + ":" + type);
        EXPECT_EQ(got, expected);
    }
}

// A blob whose header is the described column list (not the table list) fills every field of the row.
TEST_F(TableReaderTest, ABlobWithTheDescribedHeaderFillsEveryColumn) {
    for (const ExpectedTable& want : ExpectedTables()) {
        SCOPED_TRACE(want.name);
        // The header comes from the description above, so the blob does not merely repeat the
        // table list back to itself.
        std::vector<W::Column> header;
        for (const auto& [name, type] : want.columns)
            header.emplace_back(name, type);
        const W::Row row = W::FullRow(want.name, 0);
        const std::string blob = W().flag(want.name).columns(header).row(row).bytes();
        th.ClearLines();
        // Stays without a value if no branch below matches the name, and then the check for 0
        // fails.
        std::optional<int> result;
        std::size_t rows = 0;
        std::vector<std::pair<std::string, std::optional<Value>>> got;
#define SKARN_TABLE_BEGIN(table, group)                                                                      \
    if (want.name == std::string_view(#table)) {                                                             \
        result = table::Reset(Span(blob));                                                                   \
        rows = table::dic().size();                                                                          \
        if (rows == 1)                                                                                       \
            for (const auto& [column, type] : want.columns)                                                  \
                got.emplace_back(column, table::dic().begin()->second->Get(column));                         \
    }
// Column and end macros are empty again. In the branch above, the row is read only when there is
// exactly one, so begin() is never used on an empty table.
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
        ASSERT_EQ(result, std::optional<int>(0));
        ASSERT_EQ(rows, 1u);
        for (const auto& [column, value] : got) {
            // A described column that the full row does not contain ends the test here, before the
            // iterator is used.
            auto it = row.find(column);
            ASSERT_NE(it, row.end()) << column;
            EXPECT_EQ(value, std::optional<Value>(it->second)) << column;
        }
        // These lines would be the sign of a skipped column, which would otherwise show only as a
        // zero value.
        EXPECT_EQ(CountContaining("col type mismatch"), 0);
        EXPECT_EQ(CountContaining("unknown col name"), 0);
    }
}

TEST_F(TableReaderTest, TheTableListHasTheKnownColumnCountsAndGroups) {
    // The numbers are kept apart from both lists, so a new or removed column has to be changed
    // here, in the described columns and in the table list.
    const std::pair<const char*, int> counts[] = {
        {"avatar", 12},      {"badge", 13},          {"task", 6},
        {"resource", 9},     {"player_level_up", 4}, {"country_code", 6},
        {"rarity", 11},      {"tank", 32},           {"tank_level_up", 10},
        {"tank_skin", 13},   {"tank_blueprint", 11}, {"tank_paint", 15},
        {"effect_types", 5}, {"buff_types", 2},      {"buff_states", 12},
        {"skill_basic", 13}, {"skill_level_up", 22}, {"skill_property", 4},
        {"game_mode", 10},   {"map_list", 10},       {"map_element", 11},
        {"map_schedule", 9}, {"redeemers", 16}};
    ASSERT_EQ(AllTableDefs().size(), std::size(counts));
    int gds = 0;
    for (const auto& [name, n] : counts) {
        const TableDef* def = FindTableDef(name);
        ASSERT_NE(def, nullptr) << name;
        EXPECT_EQ(def->KnownCount(), n) << name;
        // Each table needs an id of string type, because the reader refuses a header without one
        // and uses its value as the key of the row.
        ASSERT_NE(def->Find("id"), nullptr);
        EXPECT_EQ(def->Find("id")->type, FieldType::String);
        gds += def->group == "gds";
    }
    // With the four tables of mapconf and the one of redeemer this makes the 23 entries above.
    EXPECT_EQ(gds, 18);
    EXPECT_EQ(FindTableDef("redeemers")->group, "redeemer");
    // The spelling is the key by which the header's columns are matched. If it were changed on
    // this side only, the server's column would be discarded as unknown and the field would stay
    // empty.
    EXPECT_NE(FindTableDef("country_code")->Find("offcial_name"), nullptr);
}

} // namespace
} // namespace skarn::test
