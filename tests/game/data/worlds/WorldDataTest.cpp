// The data each world of the test server ships, read as the client reads it: every id a table row names is
// a row of the table it names, every asset it names is in the package, every text it names has a
// translation, every sound a cue names is in the sound list, every colour text reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/data/TableReader.h"
#include "game/data/TableSchema.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "server/TestServer.h"
#include "server/cli/ServerWorlds.h"
#include "server/content/TableBlobWriter.h"

namespace skarn::test {
namespace {

// One world's tables: table -> rows (id, row) in blob order.
using Rows = std::vector<std::pair<std::string, std::shared_ptr<void>>>;
using WorldTables = std::map<std::string, Rows, std::less<>>;

// Sink that appends decoded rows to a list owned by the caller. It holds a reference, so that list
// must outlive it; rows already in the list stay and count as taken ids.
class RowList final : public TableRowSink {
public:
    explicit RowList(Rows& rows) : rows(rows) {}
    // A linear scan, because the list keeps blob order instead of an index. An id is taken even
    // when an earlier blob put it there.
    bool Has(const std::string& id) const override {
        for (const auto& r : rows)
            if (r.first == id) return true;
        return false;
    }
    // The first row of an id wins: a repeat is refused with false and the list stays as it was.
    bool Add(std::string id, std::shared_ptr<void> row) override {
        if (Has(id)) return false;
        rows.emplace_back(std::move(id), std::move(row));
        return true;
    }

private:
    Rows& rows;
};

// A view, not a copy: the string has to live until the read that uses the span is over.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Each table blob of a group as the client reads it; a blob the reader refuses is a finding too.
template <typename List>
void ReadTables(const List& list, WorldTables& tables, std::vector<std::string>& findings) {
    for (const auto& t : list) {
        const TableDef* def = FindTableDef(t.name());
        if (def == nullptr) continue; // a table this client does not read
        // Indexing creates the entry even when the blob then yields no rows, so a table can be
        // present and empty. Two blobs of one table name would add to the same list.
        Rows& rows = tables[t.name()];
        RowList sink(rows);
        // A negative result is the refusal. Rows the sink took before that point remain in the
        // table and are still checked.
        if (TableReader::Deserialize(*def, Bytes(t.data()), sink) < 0)
            findings.push_back(t.name() + ": the blob does not read");
    }
}

// The redeemers the store's and the honour chest's blobs name, each with where it is named.
using Named = std::vector<std::pair<std::string, std::string>>;

// These ids sit in protobuf messages and not in table columns, so the rule list can't reach them.
// The first of each pair is the label a finding starts with, the second the redeemer id. A blob of
// another name, or one that doesn't parse, adds nothing.
Named FeatureRedeemers(const std::vector<std::pair<std::string, std::string>>& blobs) {
    Named named;
    for (const auto& [name, data] : blobs) {
        if (name == "store") {
            proto::StoreConf c;
            if (!c.ParseFromString(data)) continue;
            // Price and sale price are walked as one sequence and share the label, so a finding
            // for item "a" reads "store item a price" for either list.
            for (const auto& page : c.pages())
                for (const auto& item : page.items())
                    for (const auto& list : {item.priceredeemer(), item.salepriceredeemer()})
                        for (const auto& r : list)
                            named.emplace_back("store item " + item.id() + " price", r.id());
        } else if (name == "store_goods") {
            proto::StoreGoodsList l;
            if (!l.ParseFromString(data)) continue;
            for (const auto& g : l.list())
                for (const auto& r : g.redeemers())
                    named.emplace_back("store_goods " + g.id() + " redeemers", r.id());
        } else if (name == "honor_chest") {
            proto::HonorChestConf c;
            if (!c.ParseFromString(data)) continue;
            // A box id is looked up among the redeemers as well, since Checker passes each id of
            // this list to the same lookup.
            for (const auto& i : c.items())
                named.emplace_back("honor_chest box", i.boxid());
        }
    }
    return named;
}

WorldTables ReadWorld(const std::vector<std::pair<std::string, std::string>>& blobs,
                      std::vector<std::string>& findings) {
    // The three groups fill one map, so a row from one group can name a row from another: a table
    // of "gds" can point at redeemers that came in the "redeemer" blob. Checking before all the
    // groups are read would report such ids as missing.
    WorldTables tables;
    for (const auto& [name, data] : blobs) {
        if (name == "gds") {
            proto::GdsResp r;
            if (r.ParseFromString(data)) ReadTables(r.gdslist(), tables, findings);
        } else if (name == "mapconf") {
            proto::MapConfResp r;
            if (r.ParseFromString(data)) ReadTables(r.mapconflist(), tables, findings);
        } else if (name == "redeemer") {
            proto::RedeemerResp r;
            if (r.ParseFromString(data)) ReadTables(r.redeemerlist(), tables, findings);
        }
    }
    return tables;
}

// The path is relative to the source root compiled in as SKARN_SOURCE_DIR. A file that can't be
// opened gives an empty string and not an error, so it is for the caller to notice.
std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(SKARN_SOURCE_DIR) + "/" + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The keys of a "key|value" file after its header line.
std::set<std::string, std::less<>> Keys(const std::string& text) {
    std::set<std::string, std::less<>> keys;
    std::istringstream in(text);
    std::string line;
    // The header is read and dropped first; otherwise its own "key|value" would become a key.
    std::getline(in, line);
    // The text before the first bar is the key, so "ID_A|x|y" gives "ID_A". A line with no bar, or
    // with the bar in front, is skipped, which keeps the empty string out of the set: an empty
    // name is never found.
    while (std::getline(in, line))
        if (auto bar = line.find('|'); bar != std::string::npos && bar > 0) keys.insert(line.substr(0, bar));
    return keys;
}

// What the client's package and its built-in files hold.
struct Package {
    // Assets are full names with their extension, while sounds are looked up without one.
    std::set<std::string, std::less<>> assets, texts, sounds;
    static Package Shipped() {
        Package p;
        // Malformed or empty JSON throws here, as does a missing "bundles", "assets" or "name"
        // further down, so a broken package file fails the test instead of giving an empty asset
        // set.
        const auto doc = nlohmann::json::parse(SourceFile("res/package/package.json"));
        for (const auto& b : doc.at("bundles"))
            for (const auto& a : b.at("assets"))
                p.assets.insert(a.at("name").get<std::string>());
        p.texts = Keys(SourceFile("res/package/festring.txt"));
        p.sounds = Keys(SourceFile("res/builtin/audio/skarn_sound_config.txt"));
        return p;
    }
};

// What a column names: a row of a table, rows of it (a list column), costs ([{"id","q"}] naming
// redeemers), a box's drop groups (items naming redeemers by "redeemerId"), an asset of the package, a
// text, a colour, one sound cue ({"name":...} naming a sound by file) or several ({"<cue>":{"name":...}}),
// or an effect's template (an asset, ".prefab" added when the name lacks it).
enum class Ref { Row, Rows, Costs, Drops, Asset, Gfx, Text, Colour, Cue, Cues };

// One column to check. The target counts for Row and Rows; Costs and Drops go to the redeemers
// lookup whatever it says, and for the other kinds it is an empty filler that lets the required
// flag follow it.
struct Rule {
    const char* table;
    const char* column;
    Ref ref;
    const char* target = "";
    // Empty is "none" unless the client always looks the value up.
    bool required = false;
};

// clang-format off
const Rule kRules[] = {
    {"tank", "rarity", Ref::Row, "rarity", true},
    {"tank", "default_skin", Ref::Row, "tank_skin", true},
    {"tank", "default_paint", Ref::Row, "tank_paint", true},
    {"tank", "skill_main_weapon", Ref::Row, "skill_basic", true},
    {"tank", "skill_special_weapon", Ref::Row, "skill_basic"},
    {"tank", "skill_ability", Ref::Row, "skill_basic"},
    {"tank", "skill_upgrade_hp", Ref::Row, "skill_basic"},
    {"tank", "unlock_items", Ref::Costs, "redeemers"},
    {"tank", "title", Ref::Text},
    {"tank", "icon_small", Ref::Asset},
    {"tank", "icon_large", Ref::Asset},
    {"tank_skin", "tank_type", Ref::Row, "tank"},
    {"tank_skin", "appearance", Ref::Asset, "", true},
    {"tank_skin", "icon_small", Ref::Asset},
    {"tank_skin", "icon_large", Ref::Asset},
    {"tank_paint", "tank_type", Ref::Row, "tank"},
    {"tank_paint", "icon_small", Ref::Asset},
    {"tank_paint", "icon_large", Ref::Asset},
    {"tank_paint", "color_1", Ref::Colour, "", true},
    {"tank_paint", "color_2", Ref::Colour, "", true},
    {"tank_paint", "color_3", Ref::Colour, "", true},
    {"tank_blueprint", "rarity", Ref::Row, "rarity", true},
    {"tank_blueprint", "icon_small", Ref::Asset},
    {"tank_blueprint", "icon_large", Ref::Asset},
    {"tank_level_up", "upgrade_materials", Ref::Costs, "redeemers"},
    {"tank_level_up", "upgrade_resources", Ref::Costs, "redeemers"},
    {"rarity", "title", Ref::Text},
    {"rarity", "color", Ref::Colour},
    {"rarity", "card_border_color", Ref::Colour},
    {"rarity", "card_sfx_color", Ref::Colour},
    {"rarity", "card_sfx", Ref::Gfx},
    {"rarity", "afx_config", Ref::Cue},
    {"avatar", "rarity", Ref::Row, "rarity"},
    {"avatar", "icon_small", Ref::Asset},
    {"avatar", "icon_large", Ref::Asset},
    {"player_level_up", "level_up_rewards", Ref::Costs, "redeemers"},
    {"task", "rewards", Ref::Costs, "redeemers"},
    {"skill_basic", "rarity", Ref::Row, "rarity"},
    {"skill_basic", "icon", Ref::Asset},
    {"skill_basic", "afx_config", Ref::Cues},
    {"skill_level_up", "effect_type", Ref::Row, "effect_types"},
    {"skill_level_up", "buff_state", Ref::Rows, "buff_states"},
    {"map_list", "game_mode", Ref::Row, "game_mode", true},
    {"map_list", "scene", Ref::Asset, "", true},
    {"map_element", "afx_config", Ref::Cues},
    {"redeemers", "title", Ref::Text},
    {"redeemers", "icon_small", Ref::Asset},
    {"redeemers", "icon_large", Ref::Asset},
    {"redeemers", "prefab", Ref::Asset},
    {"redeemers", "effect", Ref::Drops, "redeemers"},
};
// clang-format on

bool HasRow(const WorldTables& tables, std::string_view table, std::string_view id) {
    // The lookup by string_view works without building a string because the map's comparator is
    // std::less<>.
    auto it = tables.find(table);
    // An absent table has no rows, so a reference into it is reported just like an unknown id.
    if (it == tables.end()) return false;
    for (const auto& r : it->second)
        if (r.first == id) return true;
    return false;
}

// A text member of a JSON object; empty for anything else.
std::string Member(const nlohmann::json& j, const char* key) {
    // A non-object is turned away before find, and a value that isn't a string, such as {"id":5},
    // also comes back empty. Callers then report an empty name instead of throwing.
    if (!j.is_object()) return {};
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsColour(const std::string& s) {
    // One to eight hex digits with no prefix: "FF" passes, "#FF0000" fails on the "#", and an
    // empty string fails too.
    return !s.empty() && s.size() <= 8 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Walks the named redeemers, then the rules, then the level rows, and gathers one line for each
// broken reference. It keeps references to the tables and the package, so both must outlive it.
// Findings pile up in the object, so a second Run on the same one would return the first run's
// lines again.
class Checker {
public:
    Checker(const WorldTables& tables, const Package& package, Named named = {})
        : tables(tables), package(package), named(std::move(named)) {}

    std::vector<std::string> Run() {
        for (const auto& [at, id] : named) {
            where = at;
            Redeemer(id);
        }
        for (const Rule& rule : kRules) {
            auto it = tables.find(rule.table);
            const TableDef* def = FindTableDef(rule.table);
            // A table the world lacks is passed over without a finding; the test asks separately
            // for the tables that must have rows.
            if (it == tables.end() || def == nullptr) continue;
            for (const auto& [id, row] : it->second) {
                const auto value = GetField(*def, row.get(), rule.column);
                // A column without a value is skipped even when the rule is required; the required
                // flag acts on a value that is there but empty.
                if (!value) continue;
                where = std::string(rule.table) + " " + id + " " + rule.column;
                // Text is checked once and a list entry by entry, so each bad entry gets its own
                // line under the same position. Values of other types, such as numbers, are
                // ignored.
                if (const auto* s = std::get_if<std::string>(&*value))
                    One(rule, *s);
                else if (const auto* list = std::get_if<std::vector<std::string>>(&*value))
                    for (const std::string& s : *list)
                        One(rule, s);
            }
        }
        // Runs last and from the rows themselves, since no column holds the ids it looks for.
        LevelIds();
        return findings;
    }

private:
    void Dangling(const std::string& what) { findings.push_back(where + ": " + what); }
    void Redeemer(const std::string& id) {
        if (!HasRow(tables, "redeemers", id)) Dangling("no redeemers row " + id);
    }
    void One(const Rule& rule, const std::string& v) {
        if (v.empty()) {
            // An empty default_skin of a tank "t" gives "tank t default_skin: empty", while an
            // empty skill_ability passes, as its rule isn't required.
            if (rule.required) Dangling("empty");
            return;
        }
        switch (rule.ref) {
        case Ref::Row:
        case Ref::Rows:
            if (!HasRow(tables, rule.target, v)) Dangling(std::string("no ") + rule.target + " row " + v);
            break;
        case Ref::Asset:
            if (!package.assets.contains(v)) Dangling("no package asset " + v);
            break;
        case Ref::Gfx: {
            // "spark" and "spark.prefab" both look for "spark.prefab", and the finding shows the
            // completed name.
            const std::string name = v.ends_with(".prefab") ? v : v + ".prefab";
            if (!package.assets.contains(name)) Dangling("no package asset " + name);
            break;
        }
        case Ref::Text:
            if (!package.texts.contains(v)) Dangling("no translation of " + v);
            break;
        case Ref::Colour:
            if (!IsColour(v)) Dangling("not a colour: " + v);
            break;
        case Ref::Costs:
        case Ref::Drops:
        case Ref::Cue:
        case Ref::Cues:
            Json(rule.ref, v);
            break;
        }
    }
    void Json(Ref ref, const std::string& v) {
        // The last argument turns exceptions off: bad text gives a discarded value, which becomes
        // a finding, and the remaining rows are still checked.
        const auto j = nlohmann::json::parse(v, nullptr, false);
        const bool object = ref == Ref::Cue || ref == Ref::Cues;
        // Cues must be objects, costs and drops arrays. The message keeps the first 64 characters
        // so that a long value doesn't flood the output.
        if (j.is_discarded() || (object ? !j.is_object() : !j.is_array())) {
            Dangling("not the JSON it names: " + v.substr(0, 64));
            return;
        }
        // A single cue is wrapped in an array so the loop sees it whole; iterating
        // {"name":"ghost.ogg"} itself would yield the bare string, which has no members. For
        // several cues the loop visits the object's values, so {"fire":{"name":"a.ogg"}} yields
        // {"name":"a.ogg"} and the cue's key is dropped.
        for (const auto& e : ref == Ref::Cue ? nlohmann::json::array({j}) : j) {
            // A cost without a text "id" is looked up as an empty id and so reported, whereas a
            // drop group without "items" names nothing and passes. A sound loses its last
            // extension before the lookup, "ghost.ogg" becoming "ghost"; a name without a dot is
            // used whole.
            if (ref == Ref::Costs)
                Redeemer(Member(e, "id"));
            else if (ref == Ref::Drops)
                for (const auto& item :
                     e.is_object() ? e.value("items", nlohmann::json::array()) : nlohmann::json::array())
                    Redeemer(Member(item, "redeemerId"));
            else if (const std::string name = Member(e, "name");
                     !package.sounds.contains(name.substr(0, name.rfind('.'))))
                Dangling("no sound " + name);
        }
    }
    // Every car has its first level, and every skill its first level, as the garage and the battle ask.
    void LevelIds() {
        // The level id is built from the row's id: a tank "t" needs "t_lv1" in tank_level_up.
        // Later levels aren't asked for.
        for (const auto& [table, levels] :
             {std::pair{"tank", "tank_level_up"}, {"skill_basic", "skill_level_up"}}) {
            auto it = tables.find(table);
            if (it == tables.end()) continue;
            for (const auto& r : it->second) {
                where = std::string(table) + " " + r.first;
                if (!HasRow(tables, levels, r.first + "_lv1"))
                    Dangling(std::string("no ") + levels + " row " + r.first + "_lv1");
            }
        }
    }

    const WorldTables& tables;
    const Package& package;
    const Named named;
    // Position of the value under check, the prefix of the next finding. Set it before any call
    // that can reach Dangling, or the line names the previous place.
    std::string where;
    std::vector<std::string> findings;
};

// Each map the schedule names is a map_list row: home shows no banner for a map its tables lack.
std::vector<std::string> ScheduleFindings(const std::vector<std::pair<std::string, std::string>>& blobs,
                                          const WorldTables& tables) {
    std::vector<std::string> findings;
    for (const auto& [name, data] : blobs) {
        proto::MapConfResp r;
        // The name is tested first, so other blobs are never parsed as this message. The match
        // mode of a schedule serves as a label in the finding and isn't looked up itself.
        if (name != "mapconf" || !r.ParseFromString(data)) continue;
        for (const auto& schedule : r.schedulelist())
            for (const auto& item : schedule.items())
                if (!HasRow(tables, "map_list", item.mapid()))
                    findings.push_back("mapconf schedule " + schedule.matchmode() + ": no map_list row " +
                                       item.mapid());
    }
    return findings;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += "  " + l + "\n";
    return out;
}

// The world's metadata blobs as it serves them.
std::vector<std::pair<std::string, std::string>> WorldBlobs(const std::string& world) {
    TestServerConfig conf;
    conf.https = false;
    TestServer server(conf);
    // Each failure here, a server that doesn't start, an unknown world or a maker that returns
    // null, ends in an empty list, which the tests must treat as an error and not as a world
    // without data.
    if (!server.Start()) return {};
    BattleWorldConfig match;
    for (const auto& entry : SkarnServerWorlds(match, "", 3))
        if (entry.name == world) {
            auto w = entry.make(server);
            // The decltype operand isn't evaluated, so a null world isn't dereferenced; it just
            // supplies the type of the empty list.
            auto blobs = w ? w->MetadataBlobs() : decltype(w->MetadataBlobs()){};
            // The blobs are held in a local by now. The world was made on this server, so it is
            // released while the server still runs, and the server is stopped after it.
            w.reset();
            server.Stop();
            return blobs;
        }
    server.Stop();
    return {};
}

// Puts three sources of findings into one list for each world, blobs that don't read, broken
// references and schedule entries, so one failure shows them all.
TEST(WorldDataTest, EveryReferenceOfEachWorldsTablesResolves) {
    const Package package = Package::Shipped();
    // With an empty package each asset or text reference would be reported, so the test stops here
    // with the real cause.
    ASSERT_FALSE(package.assets.empty());
    ASSERT_FALSE(package.texts.empty());
    for (const char* world : {"default", "new-account"}) {
        SCOPED_TRACE(world);
        const auto blobs = WorldBlobs(world);
        ASSERT_FALSE(blobs.empty());
        std::vector<std::string> findings;
        const WorldTables tables = ReadWorld(blobs, findings);
        // Rules skip absent tables, so a world that lost its tables could pass with nothing
        // checked. Asking for rows in these four prevents that.
        for (const char* t : {"tank", "rarity", "redeemers", "map_list"})
            EXPECT_FALSE(tables.contains(t) ? tables.at(t).empty() : true) << "no " << t << " rows";
        // Run returns its list by value, so the strings can be moved out though the temporary
        // Checker is gone once the loop starts.
        for (auto& f : Checker(tables, package, FeatureRedeemers(blobs)).Run())
            findings.push_back(std::move(f));
        for (auto& f : ScheduleFindings(blobs, tables))
            findings.push_back(std::move(f));
        EXPECT_TRUE(findings.empty()) << "dangling references of the " << world << " world:\n"
                                      << Lines(findings);
    }
}

// The texts the client's own code shows by id ("ID_..." literals; a prefix ending in "_" is completed at
// run time) all have a translation in the package.
TEST(WorldDataTest, EveryTextTheClientNamesHasATranslation) {
    const Package package = Package::Shipped();
    // The last character before the closing quote must be a letter or digit, so "ID_TANK_A"
    // matches and the prefix "ID_TANK_" doesn't. The group leaves out the quotes. The search is
    // over plain text, so a quoted id in a comment counts too.
    const std::regex literal("\"(ID_[A-Z0-9_]*[A-Z0-9])\"");
    // A set, so an id used in many places is listed once, in sorted order.
    std::set<std::string> missing;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(SKARN_SOURCE_DIR) + "/game")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        // The text needs a name of its own: the regex iterator points into this string, which must
        // live through the whole loop.
        const std::string all = text.str();
        for (std::sregex_iterator m(all.begin(), all.end(), literal), end; m != end; ++m)
            if (!package.texts.contains((*m)[1].str())) missing.insert((*m)[1].str());
    }
    EXPECT_TRUE(missing.empty()) << "no translation of:\n" << Lines({missing.begin(), missing.end()});
}

// The check itself: one dangling id of each kind added to a world's table is named, with its row.
TEST(WorldDataTest, ADanglingIdAddedToAWorldsTableIsNamed) {
    const Package package = Package::Shipped();
    std::vector<std::string> ignored;
    const WorldTables world = ReadWorld(WorldBlobs("default"), ignored);
    ASSERT_TRUE(world.contains("tank"));
    // One row to add and the exact finding it must cause. The row's other required columns hold
    // good values, such as "FF" for color_2 and color_3, because leaving them empty would add
    // findings of their own.
    struct Case {
        const char* table;
        TableBlobWriter::Row row;
        std::string named;
    };
    // Picks the variant's alternative by position, so the index must follow any change in the
    // order of TableValue's alternatives.
    auto str = [](std::string s) { return TableValue(std::in_place_index<3>, std::move(s)); };
    const Case cases[] = {
        {"tank_skin",
         {{"id", str("skin_x")}, {"tank_type", str("tank_ghost")}, {"appearance", str("tank_skin_a.prefab")}},
         "tank_skin skin_x tank_type: no tank row tank_ghost"},
        {"tank_skin",
         {{"id", str("skin_y")}, {"appearance", str("tank_skin_ghost.prefab")}},
         "tank_skin skin_y appearance: no package asset tank_skin_ghost.prefab"},
        {"redeemers",
         {{"id", str("box_x")}, {"effect", str(R"([{"items":[{"redeemerId":"gem_ghost"}]}])")}},
         "redeemers box_x effect: no redeemers row gem_ghost"},
        {"redeemers",
         {{"id", str("res_x")}, {"title", str("ID_GHOST_TITLE")}},
         "redeemers res_x title: no translation of ID_GHOST_TITLE"},
        {"rarity",
         {{"id", str("rarity_x")}, {"afx_config", str(R"({"name":"ghost.ogg"})")}},
         "rarity rarity_x afx_config: no sound ghost.ogg"},
        {"tank_paint",
         {{"id", str("paint_x")},
          {"color_1", str("not-a-colour")},
          {"color_2", str("FF")},
          {"color_3", str("FF")}},
         "tank_paint paint_x color_1: not a colour: not-a-colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // A fresh copy for each case keeps added rows from leaking into the next one. The row
        // lists are copied while the rows are shared, which is enough because the case only
        // appends.
        WorldTables tables = world;
        const TableDef* def = FindTableDef(c.table);
        ASSERT_NE(def, nullptr);
        // The row goes through the blob writer and the client's reader, so the case covers the
        // same path as served data and not a row built by hand.
        TableBlobWriter w = TableBlobWriter::fromSchema(c.table);
        w.row(c.row);
        RowList sink(tables[c.table]);
        ASSERT_EQ(TableReader::Deserialize(*def, Bytes(w.bytes()), sink), 0);
        // The untouched world is checked too, and what it already reports is subtracted, so a
        // fault in the shipped data can't make this test fail or hide the added one.
        const auto before = Checker(world, package).Run();
        const auto after = Checker(tables, package).Run();
        std::vector<std::string> added;
        for (const auto& f : after)
            if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
        // Equality, not containment: the case fails when the id goes unnoticed and also when the
        // row sets off a second finding.
        EXPECT_EQ(added, std::vector<std::string>{c.named}) << Lines(added);
    }
    // A schedule naming a map the tables lack, beside one they hold.
    proto::MapConfResp conf;
    proto::MapSchedule* week = conf.add_schedulelist();
    week->set_matchmode("game_mode_ghost");
    // One map the world is expected to hold and one it lacks, so the expected single line also
    // shows that a known map isn't reported.
    for (const char* map : {"map_test", "map_ghost"}) {
        proto::MapScheduleItem* item = week->add_items();
        item->set_mapid(map);
        item->set_duration(84);
    }
    EXPECT_EQ(ScheduleFindings({{"mapconf", conf.SerializeAsString()}}, world),
              std::vector<std::string>{"mapconf schedule game_mode_ghost: no map_list row map_ghost"});
}

} // namespace
} // namespace skarn::test
