#include "tests/support/battle/BattleTables.h"

#include <cstdio>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/battle/flow/NetOptimizeHelper.h"
#include "game/battle/flow/TileHelper.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/TableGroups.h"
#include "game/data/Tables.h"
#include "protocol/login.pb.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {

namespace {

using W = TableBlobWriter;
using Row = W::Row;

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

std::string Blob(std::string_view table, const std::vector<Row>& rows) {
    auto w = W::fromSchema(table);
    for (const auto& r : rows)
        w.row(r);
    return w.bytes();
}

template <typename List> void Add(List* list, std::string_view table, const std::vector<Row>& rows) {
    auto* info = list->Add();
    info->set_name(std::string(table));
    info->set_data(Blob(table, rows));
}

} // namespace

void BattleTables::ResetStatics() {
#define SKARN_TABLE_BEGIN(table, group) table::ResetForTest();
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
    GdsTable::ResetForTest();
    MapConfTable::ResetForTest();
    RedeemerTable::ResetForTest();
    KVConfTable::ResetForTest();
    GDSHelper::ResetForTest();
    NetOptimizeHelper::ResetForTest();
    TileHelper::ResetForTest();
}

BattleTables::BattleTables(bool fill) {
    ResetStatics();
    ownsCoroutines_ = orn::CoroutineMgr::Instance() == nullptr;
    orn::CoroutineMgr::Init();
    orn::MetadataServiceConfig conf;
    conf.AppId = "com.test.battle";
    conf.Version = "1.0";
    conf.Router = [] { return static_cast<orn::HttpRouter*>(nullptr); };
    svc_ = std::make_unique<orn::MetadataService>(conf);
    svc_->OnStart();
    SetGroupMetadataService(svc_.get());
    GdsTable::Init(300);
    MapConfTable::Init(300);
    KVConfTable::Init(300);
    if (fill) FillAll();
}

BattleTables::~BattleTables() {
    SetGroupMetadataService(nullptr);
    svc_->OnDestroy();
    svc_.reset();
    if (ownsCoroutines_) orn::CoroutineMgr::DeInit();
    ResetStatics();
}

void BattleTables::FillAll() {
    DeliverKvconf(Kvconf());
    DeliverGds(Gds());
    DeliverMapConf(MapConf());
}

void BattleTables::Deliver(const std::string& name, const std::string& data) {
    auto md = svc_->GetMetadata(name);
    if (!md) return;
    proto::MetadataInfoResp info;
    info.set_name(name);
    info.set_hash("battle-hash" + std::to_string(++deliveries_));
    info.set_data(data);
    md->InitWithServerMetadata(info);
}

void BattleTables::DeliverGds(const proto::GdsResp& resp) {
    Deliver(GdsTable::BLOB_NAME, resp.SerializeAsString());
}
void BattleTables::DeliverMapConf(const proto::MapConfResp& resp) {
    Deliver(MapConfTable::BLOB_NAME, resp.SerializeAsString());
}
void BattleTables::DeliverKvconf(const std::string& json) {
    Deliver(KVConfTable::BLOB_NAME, json);
}

std::string BattleTables::Kvconf(float cellSize, float startAnimSeconds, float countdownSeconds) {
    return R"({"map_conf":{"cell_size":)" + std::to_string(cellSize) +
           R"(},"battle_conf":{"grass_vision":2,"start_countdown_duration":)" + std::to_string(countdownSeconds) +
           R"(,"start_animation_duration":)" + std::to_string(startAnimSeconds) + "}}";
}

proto::GdsResp BattleTables::Gds() {
    proto::GdsResp r;
    auto* l = r.mutable_gdslist();
    Add(l, "tank",
        {{{"id", Str("tank_a")}, {"radius", Flt(1.0f)}, {"height", Flt(1.5f)}, {"default_skin", Str("skin_a")}},
         {{"id", Str("tank_b")}, {"radius", Flt(1.2f)}, {"height", Flt(1.6f)}, {"default_skin", Str("skin_b")}}});
    // The car and driver models are the shipped templates.
    Add(l, "tank_skin",
        {{{"id", Str("skin_a")}, {"appearance", Str("tank_skin_a.prefab")}},
         {{"id", Str("skin_b")}, {"appearance", Str("tank_skin_b.prefab")}}});
    Add(l, "tank_paint", {{{"id", Str("paint_a")}}, {{"id", Str("paint_b")}}});
    Add(l, "avatar", {{{"id", Str(AVATAR_ID)}, {"prefab", Str(R"({"in_battle":"avatar_a_battle.prefab"})")}}});
    Add(l, "effect_types", {{{"id", Str("machine_gun_common")}}});
    Add(l, "buff_types", {{{"id", Str("slow")}}});
    Add(l, "buff_states", {{{"id", Str("buff_slow")}}, {{"id", Str("buff_freeze")}}});
    Add(l, "skill_basic",
        {{{"id", Str("skill_gun")}, {"binding_points", Strs({"Muzzle", "Avatar"})}},
         {{"id", Str("skill_missile")}, {"binding_points", Strs({"Muzzle", "avatar"})}}});
    Add(l, "skill_level_up", {{{"id", Str("skill_gun_lv1")}}, {{"id", Str("skill_missile_lv1")}}});
    auto* a = r.add_rehash();
    a->set_buffstate("buff_slow");
    a->set_reid(7);
    auto* b = r.add_rehash();
    b->set_buffstate("buff_freeze");
    b->set_reid(9);
    return r;
}

std::vector<std::pair<std::pair<int, int>, std::string>> BattleTables::LayoutTiles() {
    return {{{3, 5}, "me_wall"},   {{10, 2}, "me_base"}, {{20, 2}, "me_base"}, {{0, 0}, "me_wall"},
            {{29, 13}, "me_wall"}, {{4, 9}, "me_grass"}, {{15, 7}, "me_wall"}, {{6, 6}, "me_box"},
            {{1, 7}, "me_goal"},   {{28, 7}, "me_goal"}};
}

proto::MapConfResp BattleTables::MapConf(float matchSeconds) {
    proto::MapConfResp r;
    auto* l = r.mutable_mapconflist();
    char duration[32];
    std::snprintf(duration, sizeof duration, "%g", static_cast<double>(matchSeconds));
    const std::string params = std::string(R"({"duration":)") + duration + R"(,"tank_respawn_cd":[3,5]})";
    Add(l, "game_mode",
        {{{"id", Str("game_mode_football")}, {"name", Str("ID_FOOTBALL")}},
         {{"id", Str("game_mode_tutorial")}, {"name", Str("ID_TUTORIAL")}}});
    Add(l, "map_list",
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
         {{"id", Str(CODEC_MAP_ID)},
          {"game_mode", Str("game_mode_football")},
          {"game_mode_params", Str(params)},
          {"scene", Str("battle_codec")},
          {"width", Int(10)},
          {"height", Int(10)}}});
    Add(l, "map_element",
        {{{"id", Str("me_wall")}, {"type", Str("barrier_hard")}, {"appearance", Str("me_wall.prefab")}},
         {{"id", Str("me_base")}, {"type", Str("base")}, {"appearance", Str("me_base_{0}.prefab")}},
         {{"id", Str("me_grass")}, {"type", Str("grass")}, {"appearance", Str("me_grass.prefab")}},
         {{"id", Str("me_box")}, {"type", Str("barrier_soft")}},
         {{"id", Str("me_goal")}, {"type", Str("goal")}, {"appearance", Str("me_goal_{0}.prefab")}}});
    auto* map = r.add_maps();
    map->set_mapid(MAP_ID);
    int rot = 0;
    for (const auto& [xy, conf] : LayoutTiles()) {
        auto* t = map->add_tiles();
        t->mutable_pos()->set_x(xy.first);
        t->mutable_pos()->set_y(xy.second);
        t->set_ty(conf);
        // A base names its camp; the other tiles carry a marker of their place.
        if (conf == "me_base" || conf == "me_goal")
            t->set_data(R"({"camp":)" + std::to_string(xy.first < MAP_W / 2 ? 1 : 2) + "}");
        else
            t->set_data("d" + std::to_string(xy.first) + "_" + std::to_string(xy.second));
        t->set_rotate(90 * (rot++ % 4));
    }
    return r;
}

} // namespace skarn::test
