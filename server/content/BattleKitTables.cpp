/*
 * Hand-written rows are encoded into table blobs, and the blobs are packed into the protobuf
 * replies that carry a group of tables; Kvconf is the exception and yields JSON text. Rows and
 * encoding are separate steps: GdsRows and MapConfRows return plain data that a caller may edit,
 * and the overloads of Gds and MapConf that take rows encode it, then add the buff re-hash or the
 * map layouts. The overloads without rows run both steps at once. Tables refer to each other by id
 * strings alone, so renaming an id means changing it in each table that names it.
 */
#include "server/content/BattleKitTables.h"

#include <nlohmann/json.hpp>

#include "server/content/TableBlobWriter.h"

namespace skarn::test {

namespace {

using W = TableBlobWriter;
using Row = W::Row;

// These helpers pick the TableValue alternative by position, which keeps out implicit conversions
// such as a string literal turning into a bool. The indices must follow the order in which
// TableValue lists its alternatives; index 0, the bool, has no helper here and is written out
// where it is needed.
TableValue Str(std::string s) {
    return TableValue(std::in_place_index<3>, std::move(s));
}
TableValue Int(std::int32_t v) {
    return TableValue(std::in_place_index<1>, v);
}
TableValue Flt(float v) {
    return TableValue(std::in_place_index<2>, v);
}
TableValue Strs(std::vector<std::string> v) {
    return TableValue(std::in_place_index<4>, std::move(v));
}

TableValue Flts(std::vector<float> v) {
    return TableValue(std::in_place_index<5>, std::move(v));
}

// The writer is set up from the schema of `table`, so the name must be one the schema knows. Rows
// are written in the order given.
std::string Blob(std::string_view table, const std::vector<Row>& rows) {
    auto w = W::fromSchema(table);
    for (const auto& r : rows)
        w.row(r);
    return w.bytes();
}

// It is a template because the lists of the three replies hold different message types; an element
// only needs set_name and set_data. Each table becomes one entry, in the order of `tables`, and an
// entry is added even when the table has no rows.
template <typename List> void AddAll(List* list, const BattleKitTables::TableRows& tables) {
    for (const auto& [table, rows] : tables) {
        auto* info = list->Add();
        info->set_name(table);
        info->set_data(Blob(table, rows));
    }
}

} // namespace

// The list is built on the first call and shared from then on, so the returned reference stays
// valid. "machine_gun_common" is left out because GdsRows writes that row itself; listing it here
// too would give "effect_types" two rows with one id.
const std::vector<std::pair<std::string, std::string>>& BattleKitTables::EffectTriggers() {
    static const std::vector<std::pair<std::string, std::string>> t = {
        {"create_buffs", "passive"},   {"machine_gun_dual", "hold"},  {"flame_thrower", "hold"},
        {"sniper_common", "once"},     {"sniper_charge", "charge"},   {"sniper_burst", "burst"},
        {"sniper_dual", "once"},       {"sniper_dual_burst", "burst"}, {"sniper_bounce", "once"},
        {"sniper_air", "once"},        {"artillery", "once"},          {"grenade", "once"},
        {"throw_ball", "immediate"},   {"flag_missile", "once"},       {"air_strike", "once"},
        {"trace_mine", "once"},        {"nova", "once"},               {"explode_trap", "once"},
        {"teleport", "hidden"},        {"machine_gun_summon", "once"}};
    return t;
}

// Entry i belongs to level i + 1, so 300 is the total_exp of level 3. GdsRows makes one row per
// entry, so a longer list adds levels without further changes; the values must stay ascending.
const std::vector<std::int32_t>& BattleKitTables::LevelStarts() {
    static const std::vector<std::int32_t> starts = {0, 100, 300, 600, 1000};
    return starts;
}

// Each code becomes the id of a "country_code" row in GdsRows, so a code must not appear twice.
const std::vector<std::string>& BattleKitTables::PlayerFlags() {
    static const std::vector<std::string> flags = {"FR", "DE", "JP", "BR", "CA"};
    return flags;
}

proto::RedeemerResp BattleKitTables::Redeemers() {
    proto::RedeemerResp r;
    std::vector<Row> rows;
    // Title and icon names are derived from the id: "resource_gold" gets the title
    // "ID_resource_gold" and the icons "resource_gold_small" and "resource_gold_large".
    auto add = [&](const std::string& id, const char* type) {
        rows.push_back({{"id", Str(id)},
                        {"title", Str("ID_" + id)},
                        {"type", Str(type)},
                        {"icon_small", Str(id + "_small")},
                        {"icon_large", Str(id + "_large")}});
    };
    for (const char* id : {"resource_xp", "resource_rb_point", "resource_gold", "resource_diamond"})
        add(id, "resource");
    add(CHEST_BOX, "box");
    // The braces build a temporary group of one table, which lives until AddAll returns.
    AddAll(r.mutable_redeemerlist(), {{"redeemers", rows}});
    return r;
}

// A braced list whose elements are all pairs starting with a string becomes a JSON object, and
// ordered_json keeps the keys in the order written. The float arguments are widened to double
// before printing: 3.0f comes out as 3.0, but 0.1f would come out as 0.10000000149011612.
std::string BattleKitTables::Kvconf(float cellSize, float startAnimSeconds, float countdownSeconds) {
    using J = nlohmann::ordered_json;
    return J{{"map_conf", {{"cell_size", cellSize}}},
             {"camera_conf", {{"camera_height_regular_view", 20}, {"camera_height_killer_view", 28}}},
             {"battle_conf",
              {{"grass_vision", 2},
               {"screen_shake_range", 10},
               {"screen_shake_ratio_min", 0.2},
               {"start_countdown_duration", countdownSeconds},
               {"start_animation_duration", startAnimSeconds}}}}
        .dump();
}

proto::GdsResp BattleKitTables::Gds() {
    return Gds(GdsRows());
}

// Every call builds a fresh set of rows, so a caller can change its copy without touching anyone
// else's. The links run by id: a tank's default_skin names a "tank_skin" row, and a level row's
// effect_type names an "effect_types" row.
BattleKitTables::TableRows BattleKitTables::GdsRows() {
    TableRows l;
    // Tables are appended without a search for the name, so adding the same name twice would
    // deliver two entries rather than one merged table.
    const auto Add = [&l](std::string_view table, std::vector<Row> rows) {
        l.emplace_back(std::string(table), std::move(rows));
    };
    // tank_b sets neither max_hp nor base_dmg, so a reader also meets a tank row in which these
    // columns were not given.
    Add("tank",
        {{{"id", Str("tank_a")},
          {"radius", Flt(1.0f)},
          {"height", Flt(1.5f)},
          {"default_skin", Str("skin_a")},
          {"max_hp", Flt(1000.0f)},
          {"base_dmg", Flt(80.0f)}},
         {{"id", Str("tank_b")},
          {"radius", Flt(1.2f)},
          {"height", Flt(1.6f)},
          {"default_skin", Str("skin_b")}}});
    // The car and driver models are the shipped templates.
    Add("tank_skin",
        {{{"id", Str("skin_a")}, {"appearance", Str("tank_skin_a.prefab")}},
         {{"id", Str("skin_b")}, {"appearance", Str("tank_skin_b.prefab")}}});
    Add("tank_paint",
        {{{"id", Str("paint_a")},
          {"color_1", Str("D04030FF")},
          {"color_2", Str("F0E0C0FF")},
          {"color_3", Str("202020FF")}},
         {{"id", Str("paint_b")},
          {"color_1", Str("3060D0FF")},
          {"color_2", Str("C0E0F0FF")},
          {"color_3", Str("202020FF")}}});
    // The prefab cell is JSON text inside a string column, one model per place where the avatar is
    // shown. All three rows name the same three models and differ only in id.
    Add("avatar",
        {{{"id", Str(AVATAR_ID)},
          {"prefab",
           Str(R"({"standing":"avatar_a_standing.prefab","in_tank":"avatar_a_in_tank.prefab","in_battle":"avatar_a_battle.prefab"})")}},
         // The two avatars a new player chooses from, on the kit's models.
         {{"id", Str("avatar_boy_default")},
          {"prefab",
           Str(R"({"standing":"avatar_a_standing.prefab","in_tank":"avatar_a_in_tank.prefab","in_battle":"avatar_a_battle.prefab"})")}},
         {{"id", Str("avatar_girl_default")},
          {"prefab",
           Str(R"({"standing":"avatar_a_standing.prefab","in_tank":"avatar_a_in_tank.prefab","in_battle":"avatar_a_battle.prefab"})")}}});
    // The common gun comes first because skill_gun_lv1 and skill_missile_lv1 both name it as their
    // effect type. With the 20 pairs of EffectTriggers the table has 21 rows.
    std::vector<Row> types = {{{"id", Str("machine_gun_common")}, {"effect_trigger", Str("once")}}};
    for (const auto& [type, trigger] : EffectTriggers())
        types.push_back({{"id", Str(type)}, {"effect_trigger", Str(trigger)}});
    Add("effect_types", types);
    Add("buff_types", {{{"id", Str("slow")}}});
    // buff_slow and buff_freeze are the ids that Gds names in the re-hash, so they must stay in
    // this table. In buff_bad the sfx_type is a normal one and only sfx_params cannot be parsed,
    // which limits the broken part of the row to that cell.
    Add("buff_states",
        {{{"id", Str("buff_slow")}},
         {{"id", Str("buff_freeze")}},
         {{"id", Str("buff_loop")},
          {"sfx_type", Str("type_simple_loop")},
          {"sfx_params", Str(R"({"sfx_main":"fx_loop.prefab"})")},
          {"afx_params", Str(R"({"afx_main":{"name":"buzz.ogg","loop":true}})")}},
         {{"id", Str("buff_once")},
          {"sfx_type", Str("type_simple_once")},
          {"sfx_params", Str(R"({"sfx_main":"fx_once.prefab"})")}},
         {{"id", Str("buff_three")},
          {"sfx_type", Str("type_three_stages")},
          {"sfx_params",
           Str(R"({"sfx_begin":"b.prefab","sfx_begin_time":0.5,"sfx_loop":"l.prefab","sfx_end":"e.prefab","sfx_end_time":1})")}},
         {{"id", Str("buff_bad")}, {"sfx_type", Str("type_simple_loop")}, {"sfx_params", Str("not json")}}});
    // skill_hold and skill_special carry no effect or sound configuration at all. The sfx_config
    // of skill_bad is valid JSON but an array, a different case from the "not json" cells in other
    // tables: parsing succeeds, and only a check for an object rejects it.
    Add("skill_basic",
        {{{"id", Str("skill_gun")},
          {"category", Str("main_weapon")},
          {"icon", Str("skill_gun.png")},
          {"binding_points", Strs({"Muzzle", "Avatar"})},
          {"camera_shake_config",
           Str(R"({"cs_muzzle":{"name":"shake_skill_muzzle","delay":0,"magnitude":1}})")}},
         {{"id", Str("skill_missile")},
          {"category", Str("special_weapon")},
          {"icon", Str("skill_missile.png")},
          {"binding_points", Strs({"Muzzle", "avatar"})},
          {"camera_shake_config",
           Str(R"({"cs_explode":{"name":"shake_skill_explode","delay":0,"magnitude":1}})")}},
         {{"id", Str("skill_charge")},
          {"category", Str("main_weapon")},
          {"sfx_config", Str(R"({"sfx_projectile":"bullet_{0}.prefab","sfx_explode":"boom_{0}_{1}.prefab"})")},
          {"afx_config", Str(R"({"afx_muzzle":{"name":"shot.ogg"}})")}},
         {{"id", Str("skill_bounce")},
          {"category", Str("ability")},
          {"sfx_config", Str(R"({"sfx_collision":"bounce_{0}.prefab"})")},
          {"afx_config", Str(R"({"afx_collision":{"name":"bounce.ogg","volume":0.5}})")}},
         {{"id", Str("skill_hold")}, {"category", Str("main_weapon")}},
         {{"id", Str("skill_bad")}, {"category", Str("ability")}, {"sfx_config", Str("[1,2]")}},
         {{"id", Str("skill_special")}, {"category", Str("special_weapon")}}});
    // A row's id is the skill's id with "_lv" and the level added. Only skill_charge_lv2 writes
    // the level column; the first-level rows leave it out. In skill_charge_lv1 cadence is the
    // string "3", while skill_hold_lv1 gives it as a number, so a reader meets both forms. The
    // buff lists of skill_charge_lv1 have three entries each and match by position: buff_loop 1.5,
    // buff_once 3.0, buff_three 4.5. Keep their lengths equal when changing one.
    Add("skill_level_up",
        {{{"id", Str("skill_gun_lv1")}, {"effect_type", Str("machine_gun_common")}, {"cool_down", Flt(1.5f)}},
         {{"id", Str("skill_missile_lv1")},
          {"effect_type", Str("machine_gun_common")},
          {"cool_down", Flt(4.0f)},
          {"special_params", Str(R"({"mana_cost":50,"mana_max":100})")}},
         {{"id", Str("skill_charge_lv1")},
          {"effect_type", Str("sniper_charge")},
          {"cool_down", Flt(2.5f)},
          {"effect_params", Str(R"({"min_range":4,"range":10,"charge_time":2,"explode_radius":2.5,"cadence":"3"})")},
          {"buff_state", Strs({"buff_loop", "buff_once", "buff_three"})},
          {"buff_state_duration", Flts({1.5f, 3.0f, 4.5f})}},
         {{"id", Str("skill_charge_lv2")},
          {"effect_type", Str("sniper_charge")},
          {"level", Int(2)},
          {"cool_down", Flt(2.0f)}},
         {{"id", Str("skill_bounce_lv1")},
          {"effect_type", Str("sniper_bounce")},
          {"effect_params", Str(R"({"range":8,"max_amount":4,"regen_rate":2})")}},
         {{"id", Str("skill_hold_lv1")},
          {"effect_type", Str("machine_gun_dual")},
          {"effect_params",
           Str(R"({"range":6,"cadence":0.1,"max_amount":5,"regen_rate":2,"over_heat":true,"cool_down_time":1})")}},
         {{"id", Str("skill_bad_lv1")},
          {"effect_type", Str("sniper_common")},
          {"effect_params", Str("not json")},
          {"buff_state", Strs({"buff_bad"})}},
         {{"id", Str("skill_special_lv1")},
          {"effect_type", Str("create_buffs")},
          {"special_params", Str(R"({"mana_cost":3,"mana_max":9})")}}});
    // The types "max_hp" and "base_dmg" share their names with columns of the "tank" table, which
    // in these rows only tank_a fills in. The precisions cover 0, 1 and 3.
    Add("skill_property",
        {{{"id", Str("p_abs")}, {"name", Str("Damage")}, {"type", Str("absolute")}, {"precision", Int(0)}},
         {{"id", Str("p_time")}, {"name", Str("Cool down")}, {"type", Str("time")}, {"precision", Int(1)}},
         {{"id", Str("p_hp")}, {"name", Str("Hit points")}, {"type", Str("max_hp")}, {"precision", Int(0)}},
         {{"id", Str("p_dmg")}, {"name", Str("Power")}, {"type", Str("base_dmg")}, {"precision", Int(0)}},
         {{"id", Str("p_pct")}, {"name", Str("Chance")}, {"type", Str("percent")}, {"precision", Int(0)}},
         {{"id", Str("p_other")}, {"name", Str("Other")}, {"type", Str("speed")}, {"precision", Int(0)}},
         {{"id", Str("p_wide")}, {"name", Str("Wide")}, {"type", Str("absolute")}, {"precision", Int(3)}}});
    std::vector<Row> levels;
    // The index counts from 0 and levels from 1: i = 2 gives the row "player_level_3" with level 3
    // and total_exp 300.
    for (std::size_t i = 0; i < LevelStarts().size(); ++i) {
        const auto level = static_cast<std::int32_t>(i + 1);
        levels.push_back({{"id", Str("player_level_" + std::to_string(level))},
                          {"level", Int(level)},
                          {"total_exp", Int(LevelStarts()[i])}});
    }
    Add("player_level_up", levels);
    std::vector<Row> countries;
    // No icon: the client's package ships no images, so a flag is found and none is loaded.
    for (const std::string& flag : PlayerFlags())
        countries.push_back({{"id", Str(flag)},
                             {"enabled", TableValue(std::in_place_index<0>, true)},
                             {"official_name_en", Str("country " + flag)}});
    Add("country_code", countries);
    return l;
}

// The two re-hash entries are added whatever `rows` holds, so a caller that removes buff_slow or
// buff_freeze from "buff_states" still delivers a re-hash for it.
proto::GdsResp BattleKitTables::Gds(const TableRows& rows) {
    proto::GdsResp r;
    AddAll(r.mutable_gdslist(), rows);
    auto* a = r.add_rehash();
    a->set_buffstate("buff_slow");
    a->set_reid(7);
    auto* b = r.add_rehash();
    b->set_buffstate("buff_freeze");
    b->set_reid(9);
    return r;
}

// Coordinates count from 0, so (0, 0) and (29, 13) are opposite corners of the 30 x 14 map. The
// order matters: MapConf derives a tile's rotation from its place in this list, so inserting an
// entry turns the tiles after it.
std::vector<std::pair<std::pair<int, int>, std::string>> BattleKitTables::LayoutTiles() {
    return {{{3, 5}, "me_wall"},   {{10, 2}, "me_base"}, {{20, 2}, "me_base"}, {{0, 0}, "me_wall"},
            {{29, 13}, "me_wall"}, {{4, 9}, "me_grass"}, {{15, 7}, "me_wall"}, {{6, 6}, "me_box"},
            {{1, 7}, "me_goal"},   {{28, 7}, "me_goal"}};
}

std::vector<std::pair<std::pair<int, int>, std::string>> BattleKitTables::TutorialLayoutTiles() {
    return {{{TUTORIAL_GRASS_X, TUTORIAL_GRASS_Y}, "me_grass"}, {{TUTORIAL_BARRIER_X, TUTORIAL_BARRIER_Y}, "me_box"}};
}

proto::MapConfResp BattleKitTables::MapConf(float regularSeconds) {
    return MapConf(MapConfRows(regularSeconds));
}

BattleKitTables::TableRows BattleKitTables::MapConfRows(float regularSeconds) {
    TableRows l;
    const auto Add = [&l](std::string_view table, std::vector<Row> rows) {
        l.emplace_back(std::string(table), std::move(rows));
    };
    // The same parameters go to every map below. The pair {3, 5} does not start with a string and
    // so becomes an array: for 180 seconds the text is {"duration":180.0,"tank_respawn_cd":[3,5]}.
    const std::string params =
        nlohmann::ordered_json{{"duration", regularSeconds}, {"tank_respawn_cd", {3, 5}}}.dump();
    Add("game_mode",
        {{{"id", Str("game_mode_football")}, {"name", Str("ID_FOOTBALL")}},
         {{"id", Str("game_mode_tutorial")}, {"name", Str("ID_TUTORIAL")}},
         {{"id", Str("game_mode_turf")}, {"name", Str("ID_TURF")}},
         {{"id", Str("game_mode_gem")}, {"name", Str("ID_GEM")}},
         {{"id", Str("game_mode_base")}, {"name", Str("ID_BASE")}}});
    // Each game_mode here must be an id of the "game_mode" table above. The codec map alone has
    // its own size, 10 x 10, in place of MAP_W and MAP_H.
    Add("map_list",
        {{{"id", Str(MAP_ID)},
          {"game_mode", Str("game_mode_football")},
          {"game_mode_params", Str(params)},
          {"scene", Str(SCENE)},
          {"width", Int(MAP_W)},
          {"height", Int(MAP_H)}},
         {{"id", Str(TUTORIAL_MAP_ID)},
          {"game_mode", Str("game_mode_tutorial")},
          {"game_mode_params", Str(params)},
          {"scene", Str("battle_tutorial")},
          {"width", Int(MAP_W)},
          {"height", Int(MAP_H)}},
         {{"id", Str(TURF_MAP_ID)},
          {"game_mode", Str("game_mode_turf")},
          {"game_mode_params", Str(params)},
          {"scene", Str(SCENE)},
          {"width", Int(MAP_W)},
          {"height", Int(MAP_H)}},
         {{"id", Str(GEM_MAP_ID)},
          {"game_mode", Str("game_mode_gem")},
          {"game_mode_params", Str(params)},
          {"scene", Str(SCENE)},
          {"width", Int(MAP_W)},
          {"height", Int(MAP_H)}},
         {{"id", Str(BASE_MAP_ID)},
          {"game_mode", Str("game_mode_base")},
          {"game_mode_params", Str(params)},
          {"scene", Str(SCENE)},
          {"width", Int(MAP_W)},
          {"height", Int(MAP_H)}},
         {{"id", Str(CODEC_MAP_ID)},
          {"game_mode", Str("game_mode_football")},
          {"game_mode_params", Str(params)},
          {"scene", Str("battle_codec")},
          {"width", Int(10)},
          {"height", Int(10)}}});
    // Every tile id used by LayoutTiles and TutorialLayoutTiles has its row here. The {0} in the
    // appearance of bases and goals is a placeholder left for the reader to fill; me_box names no
    // appearance.
    Add("map_element",
        {{{"id", Str("me_wall")}, {"type", Str("barrier_hard")}, {"appearance", Str("me_wall.prefab")}},
         {{"id", Str("me_base")}, {"type", Str("base")}, {"appearance", Str("me_base_{0}.prefab")}},
         {{"id", Str("me_grass")}, {"type", Str("grass")}, {"appearance", Str("me_grass.prefab")}},
         {{"id", Str("me_box")}, {"type", Str("barrier_soft")}},
         {{"id", Str("me_goal")}, {"type", Str("goal")}, {"appearance", Str("me_goal_{0}.prefab")}}});
    return l;
}

// The layouts come from the fixed tile lists and not from `rows`, so changing a map's size or
// dropping it from "map_list" leaves its layout as it is.
proto::MapConfResp BattleKitTables::MapConf(const TableRows& rows) {
    proto::MapConfResp r;
    AddAll(r.mutable_mapconflist(), rows);
    const auto addMap = [&r](const char* id,
                             const std::vector<std::pair<std::pair<int, int>, std::string>>& tiles) {
        auto* map = r.add_maps();
        map->set_mapid(id);
        // The counter starts again for each map, so a layout's rotations do not depend on the maps
        // added before it.
        int rot = 0;
        // The camp follows from the half of the map: MAP_W / 2 is 15, so the base at x = 10 gets
        // {"camp":1} and the one at x = 20 gets {"camp":2}; x = 15 would already count as camp 2.
        // A wall at (3, 5) gets the marker "d3_5".
        for (const auto& [xy, conf] : tiles) {
            auto* t = map->add_tiles();
            t->mutable_pos()->set_x(xy.first);
            t->mutable_pos()->set_y(xy.second);
            t->set_ty(conf);
            // A base or goal names its camp; the other tiles carry a marker of their place.
            if (conf == "me_base" || conf == "me_goal")
                t->set_data(nlohmann::json{{"camp", xy.first < MAP_W / 2 ? 1 : 2}}.dump());
            else
                t->set_data("d" + std::to_string(xy.first) + "_" + std::to_string(xy.second));
            // Rotations cycle through 0, 90, 180 and 270 degrees; the fifth tile is back at 0.
            t->set_rotate(90 * (rot++ % 4));
        }
    };
    addMap(MAP_ID, LayoutTiles());
    addMap(TUTORIAL_MAP_ID, TutorialLayoutTiles());
    return r;
}

} // namespace skarn::test
