#include "server/battle/BattleContent.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "protocol/metadata_tables.pb.h"
#include "server/content/BattleKitTables.h"
#include "server/content/HomeTables.h"
#include "server/content/TableBlobWriter.h"
#include "server/economy/EconomyWorld.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/world/LoginWorld.h"

namespace skarn::test {
namespace {

// A table both hold ships the kit's rows alone: the generic rows are placeholders whose columns name ids,
// assets and texts that no table or package holds (a client would show them as missing icons and names).
// The kit's other tables are appended; a table only the generic payload has stays.
template <typename List> void MergeTables(List* into, const List& kit) {
    for (const auto& k : kit) {
        bool merged = false;
        for (auto& e : *into)
            if (e.name() == k.name()) {
                e.set_data(k.data());
                merged = true;
                break;
            }
        if (!merged) *into->Add() = k;
    }
}

// The main weapon flies real bullets in the world's matches: a speed, so each flight ends, and the shipped
// bullet object to show. Kept out of the shared tables, whose users pool exactly the effects they ship.
void AddBulletColumns(BattleKitTables::TableRows& rows) {
    auto set = [&rows](const char* table, const char* id, const char* column, const std::string& value) {
        for (auto& [name, list] : rows) {
            if (name != table) continue;
            for (auto& row : list)
                if (auto it = row.find("id");
                    it != row.end() && it->second == TableValue(std::in_place_index<3>, id))
                    row[column] = TableValue(std::in_place_index<3>, value);
        }
    };
    set("skill_basic", "skill_gun", "sfx_config", R"({"sfx_projectile":"fx_bullet_{0}.prefab"})");
    set("skill_level_up", "skill_gun_lv1", "effect_params", R"({"bullet_speed":16,"bullet_radius":0.2})");
}

// What the client looks up from the kit's rows and the kit leaves open: each car's rarity and blueprint
// row, the rarities' colours and card sound, and the avatars' rarity.
void AddWorldColumns(BattleKitTables::TableRows& rows) {
    const auto str = [](const std::string& v) { return TableValue(std::in_place_index<3>, v); };
    std::vector<std::string> cars;
    for (const auto& [name, list] : rows)
        if (name == "tank")
            for (const auto& row : list)
                if (auto it = row.find("id"); it != row.end() && it->second.index() == 3)
                    cars.push_back(std::get<3>(it->second));
    for (const std::string& car : cars) {
        HomeTables::SetColumns(rows, "tank", car, {{"rarity", str("com")}});
        HomeTables::SetColumns(rows, "tank_blueprint", HomeTables::BlueprintId(car),
                               {{"category", str(car)}, {"rarity", str("com")}});
    }
    const std::pair<const char*, const char*> rarities[] = {{"com", "afx_ui_get_gold.ogg"},
                                                            {"rare", "afx_ui_get_diamond.ogg"},
                                                            {"epic", "afx_ui_get_new_tank.ogg"}};
    for (const auto& [id, cue] : rarities)
        HomeTables::SetColumns(rows, "rarity", id,
                               {{"color", str("FFFFFFFF")},
                                {"card_border_color", str("FFFFFFFF")},
                                {"card_sfx_color", str("FFFFFFFF")},
                                {"afx_config", str(std::string(R"({"name":")") + cue + R"("})")}});
    for (const char* avatar : {BattleKitTables::AVATAR_ID, "avatar_boy_default", "avatar_girl_default"})
        HomeTables::SetColumns(rows, "avatar", avatar, {{"rarity", str("com")}});
    // Every skill has its first level; the kit's cues name shipped sounds.
    HomeTables::SetColumns(rows, "skill_level_up", "skill_armor_lv1",
                           {{"level", TableValue(std::in_place_index<1>, 1)}});
    HomeTables::SetColumns(rows, "skill_basic", "skill_charge",
                           {{"afx_config", str(R"({"afx_muzzle":{"name":"afx_battle_ball_throw.ogg"}})")}});
    HomeTables::SetColumns(
        rows, "skill_basic", "skill_bounce",
        {{"afx_config", str(R"({"afx_collision":{"name":"afx_battle_ball_landing.ogg","volume":0.5}})")}});
    // The achievements' tasks pay in a resource the tables hold.
    HomeTables::SetColumns(rows, "task", "task_win",
                           {{"task_type", str("win")},
                            {"target", TableValue(std::in_place_index<1>, 1)},
                            {"rewards", str(R"([{"id":"resource_gold","q":100}])")}});
}

} // namespace

std::string BattleGdsBlob(const std::function<void(BattleKitTables::TableRows&)>& edit) {
    proto::GdsResp r;
    r.ParseFromString(GdsPayload());
    // The garage's columns go onto the kit's own car rows: each car id once, with its shipped model.
    BattleKitTables::TableRows rows = BattleKitTables::GdsRows();
    HomeTables::AddGarageRows(rows);
    AddBulletColumns(rows);
    AddWorldColumns(rows);
    if (edit) edit(rows);
    const proto::GdsResp kit = BattleKitTables::Gds(rows);
    MergeTables(r.mutable_gdslist(), kit.gdslist());
    for (const auto& h : kit.rehash())
        *r.add_rehash() = h;
    return r.SerializeAsString();
}

std::string BattleMapConfBlob(const BattleContentTimes& times) {
    proto::MapConfResp r;
    r.ParseFromString(MapConfPayload());
    // The codec's map plays on a shipped scene in the world's tables.
    BattleKitTables::TableRows rows = BattleKitTables::MapConfRows(times.regularSeconds);
    HomeTables::SetColumns(rows, "map_list", BattleKitTables::CODEC_MAP_ID,
                           {{"scene", TableValue(std::in_place_index<3>, BattleKitTables::SCENE)}});
    const proto::MapConfResp kit = BattleKitTables::MapConf(rows);
    MergeTables(r.mutable_mapconflist(), kit.mapconflist());
    for (const auto& m : kit.maps())
        *r.add_maps() = m;
    for (const auto& s : kit.schedulelist())
        *r.add_schedulelist() = s;
    return r.SerializeAsString();
}

std::string BattleKvconfBlob(const BattleContentTimes& times) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(KvconfText());
    const nlohmann::ordered_json kit = nlohmann::ordered_json::parse(
        BattleKitTables::Kvconf(BattleKitTables::CELL_SIZE, times.startAnimSeconds, times.countdownSeconds));
    for (const auto& part : {kit, nlohmann::ordered_json::parse(HomeTables::TankConf())})
        for (const auto& [section, keys] : part.items()) {
            if (!keys.is_object()) continue;
            for (const auto& [key, value] : keys.items())
                doc[section][key] = value;
        }
    return doc.dump();
}

std::string BattleRedeemerBlob() {
    proto::RedeemerResp r;
    r.ParseFromString(RedeemerPayload());
    MergeTables(r.mutable_redeemerlist(), BattleKitTables::Redeemers().redeemerlist());
    return r.SerializeAsString();
}

proto::AuthUserLoginResult InstallBattleContent(LoginWorld& world, const BattleContentTimes& times) {
    const std::pair<const char*, std::string> blobs[] = {
        {"gds", BattleGdsBlob()},
        {"mapconf", BattleMapConfBlob(times)},
        {"kvconf", BattleKvconfBlob(times)},
        {"redeemer", BattleRedeemerBlob()},
        {"rank_battle", EconomyWorld::RankBattleBlob()}};
    proto::AuthUserLoginResult reply = world.DefaultUserReply();
    // The player owns the battle's local car, whose model ships with the client.
    reply.clear_cars();
    proto::CarInfo* car = reply.add_cars();
    car->set_carid("tank_a");
    car->set_tanklevel(1);
    car->set_skininuse("skin_a");
    car->set_paintinuse("paint_a");
    for (const auto& [name, data] : blobs) {
        const std::string hash = std::string("h2-") + name;
        world.Metadata().SetBlob(name, hash, data);
        for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist())
            if (m.name() == name) {
                m.set_hash(hash);
                m.set_data(data);
            }
    }
    world.SetUserReply(reply);
    return reply;
}

} // namespace skarn::test
