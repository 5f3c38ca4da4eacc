#pragma once
// The battle kit: the rows of the battle's data tables, the blobs of the "gds", "mapconf", "kvconf" and
// "redeemer" groups built from them, and the kit's ids. The test server's worlds serve them; the tests deliver
// the same blobs to the client's readers (tests/support/battle/BattleTables.h).
// - Map "map_test": 30 x 14 tiles, scene "battle_test", "game_mode_football", 180 s; "map_tut" the same
//   size in "game_mode_tutorial", "map_test_turf", "map_test_gem" and "map_test_base" in "game_mode_turf",
//   "game_mode_gem" and "game_mode_base" on the same scene (no layout);
//   cell_size 2, grass_vision 2; a "mapconf" layout of map_test with the
//   tiles of LayoutTiles() (the data of bases and goals names their camp: 1 left, 2 right) and one of
//   map_tut with the tutorial's grass and barrier (TutorialLayoutTiles()); buff re-hash
//   "buff_slow" 7, "buff_freeze" 9.
// - Cars, driver and map elements name the shipped battle templates ("tank_skin_a.prefab",
//   "avatar_a_battle.prefab", "me_wall.prefab", "me_base_{0}.prefab", "me_grass.prefab",
//   "me_goal_{0}.prefab"); "me_box" is of a type no actor is made for. The avatar row also names the home's
//   standing and seated models ("avatar_a_standing.prefab", "avatar_a_in_tank.prefab"). The cars have
//   paints; the two skills of the standard match have the effect type "machine_gun_common" (trigger
//   "once"): "skill_gun" is the main weapon (icon "skill_gun.png", cool-down 1.5 s), "skill_missile" the
//   special weapon (icon "skill_missile.png", cool-down 4 s, mana cost 50 of 100).
// - Skill record fixtures, used by no standard match: an "effect_types" row per effect type with the
//   trigger of EffectTriggers(); the skills "skill_charge" (sniper_charge, levels 1 and 2, three buff
//   states), "skill_bounce", "skill_hold" (machine_gun_dual, hold energy), "skill_bad" (cells that are not
//   JSON objects) and "skill_special" (a special weapon); buff states "buff_loop", "buff_once",
//   "buff_three" and "buff_bad" of each sfx_type; tank_a has max_hp 1000 and base_dmg 80; a
//   "skill_property" table ("p_abs", "p_time", "p_hp", "p_dmg", "p_pct", "p_other", "p_wide").
// - The match result's rows: levels 1 to 5 of `player_level_up` ("player_level_<n>", total_exp of
//   LevelStarts(), 5 the top); a `country_code` row without icon (the client's package ships no images) for
//   each of PlayerFlags(), the flags of the world's players; and, through the "redeemer" group, the `redeemers` "resource_xp",
//   "resource_rb_point", "resource_gold", "resource_diamond" (type "resource") and the chest box CHEST_BOX
//   (type "box"), each with icons "<id>_small" and "<id>_large".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/metadata_tables.pb.h"
#include "server/content/TableBlobWriter.h"

namespace skarn::test {

class BattleKitTables {
public:
    static constexpr const char* MAP_ID = "map_test";
    static constexpr const char* TUTORIAL_MAP_ID = "map_tut";
    static constexpr const char* SCENE = "battle_test";
    static constexpr const char* TURF_MAP_ID = "map_test_turf"; // the kit map in turf mode
    static constexpr const char* GEM_MAP_ID = "map_test_gem";   // the kit map in gem mode
    static constexpr const char* BASE_MAP_ID = "map_test_base"; // the kit map in base mode
    static constexpr const char* CODEC_MAP_ID = "map_codec"; // 10 x 10 tiles
    static constexpr const char* AVATAR_ID = "avatar_a";
    static constexpr int MAP_W = 30;
    static constexpr int MAP_H = 14;
    static constexpr float CELL_SIZE = 2.0f;
    static constexpr float MATCH_SECONDS = 180.0f;
    static constexpr float START_ANIM_SECONDS = 2.0f;
    static constexpr float COUNTDOWN_SECONDS = 3.0f;
    static constexpr const char* CHEST_BOX = "box_wood";


    // The rows of each table of a group, in delivery order.
    using TableRows = std::vector<std::pair<std::string, std::vector<TableBlobWriter::Row>>>;

    static proto::GdsResp Gds();
    static TableRows GdsRows();
    // The blobs of the rows and the buff re-hash.
    static proto::GdsResp Gds(const TableRows& rows);
    // `regularSeconds`: the "duration" of every map's game mode parameters.
    static proto::MapConfResp MapConf(float regularSeconds = MATCH_SECONDS);
    static TableRows MapConfRows(float regularSeconds = MATCH_SECONDS);
    // The blobs of the rows and the layout of map_test.
    static proto::MapConfResp MapConf(const TableRows& rows);
    static std::string Kvconf(float cellSize = CELL_SIZE, float startAnimSeconds = START_ANIM_SECONDS,
                              float countdownSeconds = COUNTDOWN_SECONDS);
    static proto::RedeemerResp Redeemers();
    // total_exp of levels 1, 2, ...; the last is the top level.
    static const std::vector<std::int32_t>& LevelStarts();
    // The flags of the world's players, one per computer player of the standard match.
    static const std::vector<std::string>& PlayerFlags();
    // (effect type, effect_trigger) of the "effect_types" rows after "machine_gun_common".
    static const std::vector<std::pair<std::string, std::string>>& EffectTriggers();
    // (x, y, tile conf id) of the layout tiles of map_test.
    static std::vector<std::pair<std::pair<int, int>, std::string>> LayoutTiles();
    // Those of map_tut: the grass enemy 1 drives into and the barrier before enemy 2's respawn tile.
    static constexpr int TUTORIAL_GRASS_X = 5, TUTORIAL_GRASS_Y = 3;
    static constexpr int TUTORIAL_BARRIER_X = 24, TUTORIAL_BARRIER_Y = 7;
    static std::vector<std::pair<std::pair<int, int>, std::string>> TutorialLayoutTiles();
};

} // namespace skarn::test
