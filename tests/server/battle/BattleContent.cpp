#include "tests/server/battle/BattleContent.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "protocol/metadata_tables.pb.h"
#include "tests/server/economy/EconomyWorld.h"
#include "tests/server/metadata/MetadataRoutes.h"
#include "tests/server/world/LoginWorld.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/home/HomeTables.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {
namespace {

// Tables whose generic rows the kit's replace: every map element's cues are loaded for a match, and the
// generic rows name cues no client ships; a level ladder takes no foreign rungs.
bool KitReplaces(const std::string& table) {
    // The levels are one ladder: the generic rows' numbers would break the kit's.
    return table == "map_element" || table == "player_level_up";
}

// A table both hold keeps the rows of both (or only the kit's, see KitReplaces); the kit's other tables are
// appended.
template <typename List> void MergeTables(List* into, const List& kit) {
    for (const auto& k : kit) {
        bool merged = false;
        for (auto& e : *into)
            if (e.name() == k.name()) {
                e.set_data(KitReplaces(k.name()) ? k.data() : UnionTableBlob(k.name(), e.data(), k.data()));
                merged = true;
                break;
            }
        if (!merged) *into->Add() = k;
    }
}

// The main weapon flies real bullets in the world's matches: a speed, so each flight ends, and the shipped
// bullet object to show. Kept out of the shared tables, whose users pool exactly the effects they ship.
void AddBulletColumns(BattleTables::TableRows& rows) {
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

} // namespace

std::string BattleGdsBlob() {
    proto::GdsResp r;
    r.ParseFromString(GdsPayload());
    // The garage's columns go onto the kit's own car rows: each car id once, with its shipped model.
    BattleTables::TableRows rows = BattleTables::GdsRows();
    HomeTables::AddGarageRows(rows);
    AddBulletColumns(rows);
    const proto::GdsResp kit = BattleTables::Gds(rows);
    MergeTables(r.mutable_gdslist(), kit.gdslist());
    for (const auto& h : kit.rehash())
        *r.add_rehash() = h;
    return r.SerializeAsString();
}

std::string BattleMapConfBlob(const BattleContentTimes& times) {
    proto::MapConfResp r;
    r.ParseFromString(MapConfPayload());
    const proto::MapConfResp kit = BattleTables::MapConf(times.matchSeconds);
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
        BattleTables::Kvconf(BattleTables::CELL_SIZE, times.startAnimSeconds, times.countdownSeconds));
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
    MergeTables(r.mutable_redeemerlist(), BattleTables::Redeemers().redeemerlist());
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
