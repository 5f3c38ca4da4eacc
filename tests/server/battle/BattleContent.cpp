#include "tests/server/battle/BattleContent.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "protocol/metadata_tables.pb.h"
#include "tests/server/metadata/MetadataRoutes.h"
#include "tests/server/world/LoginWorld.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {
namespace {

std::int32_t RowCount(const std::string& blob, std::size_t at) {
    std::int32_t n = 0;
    if (blob.size() >= at + sizeof n) std::memcpy(&n, blob.data() + at, sizeof n);
    return n;
}

// One table holding the generic rows, then the kit's (both blobs share the schema's header); a kit blob of
// another header replaces the generic one.
std::string UnionBlob(const std::string& table, const std::string& generic, const std::string& kit) {
    const std::string header = TableBlobWriter::fromSchema(table).bytes();
    TableBlobWriter flagOnly;
    flagOnly.flag(table);
    const std::size_t countAt = flagOnly.bytes().size() + sizeof(std::int32_t);
    const auto sameHeader = [&](const std::string& b) {
        return b.size() >= header.size() && b.compare(0, countAt, header, 0, countAt) == 0 &&
               b.compare(countAt + 4, header.size() - countAt - 4, header, countAt + 4) == 0;
    };
    if (!sameHeader(generic) || !sameHeader(kit)) return kit;
    TableBlobWriter w;
    w.flag(table).columns(TableBlobWriter::SchemaColumns(table), RowCount(generic, countAt) + RowCount(kit, countAt));
    w.rawBytes(std::string_view(generic).substr(header.size()));
    w.rawBytes(std::string_view(kit).substr(header.size()));
    return w.bytes();
}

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
                e.set_data(KitReplaces(k.name()) ? k.data() : UnionBlob(k.name(), e.data(), k.data()));
                merged = true;
                break;
            }
        if (!merged) *into->Add() = k;
    }
}

} // namespace

std::string BattleGdsBlob() {
    proto::GdsResp r;
    r.ParseFromString(GdsPayload());
    const proto::GdsResp kit = BattleTables::Gds();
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
    for (const auto& [section, keys] : kit.items()) {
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
        {"redeemer", BattleRedeemerBlob()}};
    proto::AuthUserLoginResult reply = world.DefaultUserReply();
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
