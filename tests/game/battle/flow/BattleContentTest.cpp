// The default world's data blobs with the battle tables in, read by the client's real readers: the battle
// rows alone in a table the kit holds, the generic rows of the others, the battle map's layout, and the
// battle keys over the generic ones.
#include <gtest/gtest.h>

#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "protocol/metadata_tables.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "server/battle/BattleContent.h"

namespace skarn::test {
namespace {

using BattleContentTest = BattleFlowTest;

TEST_F(BattleContentTest, TheWorldsBlobsHoldTheBattleTablesInPlaceOfTheGenericRows) {
    proto::GdsResp gds;
    ASSERT_TRUE(gds.ParseFromString(BattleGdsBlob()));
    proto::MapConfResp mapconf;
    ASSERT_TRUE(mapconf.ParseFromString(BattleMapConfBlob()));
    proto::RedeemerResp redeemer;
    ASSERT_TRUE(redeemer.ParseFromString(BattleRedeemerBlob()));
    BattleTables::ResetStatics();
    tables->DeliverKvconf(BattleKvconfBlob());
    tables->DeliverGds(gds);
    tables->DeliverMapConf(mapconf);
    tables->DeliverRedeemer(redeemer);

    // A table both hold ships the kit's rows alone: the generic ones name ids no table holds.
    for (const char* id : {"tank_a", "tank_b", "tank_defender"})
        EXPECT_NE(tank::GetById(id), nullptr) << id;
    EXPECT_EQ(tank::dic().size(), 3u) << "the garage's columns sit on the kit's own rows";
    EXPECT_FALSE(tank::dic().contains("tank_0"));
    ASSERT_NE(tank::GetById("tank_a"), nullptr);
    EXPECT_FLOAT_EQ(tank::GetById("tank_a")->radius, 1.0f);
    EXPECT_NE(skill_basic::GetById("skill_gun"), nullptr);
    EXPECT_NE(badge::GetById("badge_0"), nullptr) << "a table only the generic payload has stays";
    ASSERT_NE(map_list::GetById(BattleTables::MAP_ID), nullptr);
    EXPECT_EQ(map_list::GetById(BattleTables::MAP_ID)->scene, BattleTables::SCENE);
    EXPECT_FALSE(map_list::dic().contains("map_list_0"));
    EXPECT_TRUE(layouts->Maps.contains(BattleTables::MAP_ID));
    EXPECT_EQ(gds.rehash_size(), 2);

    // The match result's rows: the kit's level ladder, the flags of the world's players, and the result's
    // redeemers.
    ASSERT_EQ(player_level_up::dic().size(), BattleTables::LevelStarts().size());
    for (std::size_t i = 0; i < BattleTables::LevelStarts().size(); ++i) {
        const auto row = player_level_up::GetById("player_level_" + std::to_string(i + 1));
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->level, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(row->total_exp, BattleTables::LevelStarts()[i]);
    }
    for (const std::string& flag : BattleTables::PlayerFlags()) {
        ASSERT_NE(country_code::GetById(flag), nullptr) << flag;
        EXPECT_EQ(country_code::GetById(flag)->icon, "") << "no image to load";
    }
    EXPECT_FALSE(country_code::dic().contains("country_code_0"));
    for (const char* id : {"resource_xp", "resource_rb_point", "resource_gold", "resource_diamond"}) {
        ASSERT_NE(redeemers::GetById(id), nullptr) << id;
        EXPECT_EQ(redeemers::GetById(id)->type, "resource");
        EXPECT_EQ(redeemers::GetById(id)->icon_large, std::string(id) + "_large");
    }
    ASSERT_NE(redeemers::GetById(BattleTables::CHEST_BOX), nullptr);
    EXPECT_EQ(redeemers::GetById(BattleTables::CHEST_BOX)->type, "box");
    EXPECT_FALSE(redeemers::dic().contains("redeemers_0"));

    const auto conf = KVConfTable::Conf();
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->battle_conf.grass_vision, 2);
    EXPECT_FLOAT_EQ(conf->map_conf.cell_size, BattleTables::CELL_SIZE);
    EXPECT_FLOAT_EQ(conf->battle_conf.start_animation_duration, 2.0f);
    EXPECT_NE(conf->battle_conf.battle_load_timeout, 0.0f) << "a key the battle kit leaves keeps its value";
    // The cameras' keys, as the headless run's cameras read them.
    EXPECT_FLOAT_EQ(conf->camera_conf.camera_height_regular_view, 20);
    EXPECT_FLOAT_EQ(conf->camera_conf.camera_height_killer_view, 28);
    EXPECT_FLOAT_EQ(conf->battle_conf.screen_shake_range, 10);
    EXPECT_FLOAT_EQ(conf->battle_conf.screen_shake_ratio_min, 0.2f);
}

} // namespace
} // namespace skarn::test
