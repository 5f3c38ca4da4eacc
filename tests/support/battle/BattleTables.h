#pragma once
// The battle's data tables filled by their real readers: the battle kit's blobs (server/content/BattleKitTables.h)
// delivered to a metadata service without database or server, through the "gds", "mapconf" and "kvconf" groups.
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
// - Construct inside a test host; the destructor puts every table, group and holder back.
// - Main thread only.
#include <memory>
#include <string>

#include "protocol/metadata_tables.pb.h"
#include "server/content/BattleKitTables.h"

namespace orn {
class MetadataService;
}

namespace skarn::test {

class BattleTables : public BattleKitTables {
public:
    // Fills every table unless `fill` is false.
    explicit BattleTables(bool fill = true);
    ~BattleTables();
    BattleTables(const BattleTables&) = delete;
    BattleTables& operator=(const BattleTables&) = delete;

    void FillAll();
    // Each delivers one blob under a fresh hash; the group raises its rebuild event.
    void DeliverGds(const proto::GdsResp& resp);
    void DeliverMapConf(const proto::MapConfResp& resp);
    void DeliverKvconf(const std::string& json);
    void DeliverRedeemer(const proto::RedeemerResp& resp);

    // Statics of the data tables and of the battle's holders back at their start state.
    static void ResetStatics();

private:
    void Deliver(const std::string& name, const std::string& data);
    std::unique_ptr<orn::MetadataService> svc_;
    int deliveries_ = 0;
    bool ownsCoroutines_ = false;
};

} // namespace skarn::test
