/*
 * Turns map configuration messages into tile layouts that can be looked up by position. A rebuild
 * event leads to Rebuild, which decodes each map and files its tiles under a key made from x, y
 * and the map's height. Lookups compute the key again from the map_list table, so that table must
 * be loaded before the layouts and keep the same heights while they are in use.
 */
#include "game/battle/map/MapModel.h"

#include "game/data/TableGroups.h"
#include "game/data/Tables.h"
#include "protocol/metadata_tables.pb.h"

namespace skarn {

namespace {
// Gives 0 for an unknown map. Keys then consist of y alone, and tiles that differ just in x share
// one key.
std::int32_t HeightOf(const std::string& mapId) {
    const auto& dic = map_list::dic();
    auto it = dic.find(mapId);
    return it == dic.end() || !it->second ? 0 : it->second->height;
}
} // namespace

MapTile MapTile::Deserialize(const proto::TileInfo& m) {
    MapTile t;
    t.TileIndex = {m.pos().x(), m.pos().y()};
    t.TileConfId = m.ty();
    t.Data = m.data();
    t.Rotate = m.rotate();
    return t;
}

// When two tiles have the same key, the later one replaces the earlier.
MapInfoV2 MapInfoV2::Deserialize(const proto::MapInfo& m) {
    MapInfoV2 info;
    info.Id = m.mapid();
    const std::int32_t h = HeightOf(info.Id);
    for (const auto& tile : m.tiles()) {
        MapTile t = MapTile::Deserialize(tile);
        info.Tiles.insert_or_assign(MapInfoV2Helper::TileIndexToTileKey(t.TileIndex.x, t.TileIndex.y, 0, h),
                                    std::move(t));
    }
    return info;
}

// With height 10, tile (3, 4) gets key 34. Keys are unique just while y stays within 0 to height -
// 1: (3, 14) and (4, 4) both give 44. The product is formed in 64 bits to avoid int32 overflow.
std::int64_t MapInfoV2Helper::TileIndexToTileKey(std::int32_t x, std::int32_t y, std::int32_t,
                                                 std::int32_t height) {
    return static_cast<std::int64_t>(y) + static_cast<std::int64_t>(x) * height;
}

orn::Int2 MapInfoV2Helper::TileKeyToTileIndex(std::int64_t key, std::int32_t, std::int32_t height) {
    if (height <= 0) return {0, 0};
    std::int64_t q = key / height;
    std::int64_t r = key % height;
    // C++ division rounds toward zero, so a negative remainder is moved into range. Key -3 with
    // height 10 starts as quotient 0, remainder -3 and becomes (-1, 7), which encodes to -3 again.
    if (r < 0) {
        r += height;
        --q;
    }
    return {static_cast<std::int32_t>(q), static_cast<std::int32_t>(r)};
}

// The pointer refers into the layout, so do not keep it across a rebuild.
const MapTile* MapInfoV2Helper::GetMapTile(const MapInfoV2& layout, std::int32_t x, std::int32_t y) {
    auto it = layout.Tiles.find(TileIndexToTileKey(x, y, 0, HeightOf(layout.Id)));
    return it == layout.Tiles.end() ? nullptr : &it->second;
}

// The handler captures this, so it must be removed before the model's memory goes away.
MapModel::~MapModel() {
    if (rebuildId_) MapConfTable::OnRebuild().Remove(*rebuildId_);
}

// Drops the layouts but leaves the rebuild subscription, which ends in the destructor.
void MapModel::OnDestroy() {
    Maps.clear();
    Model::OnDestroy();
}

// Clearing first removes maps that the new message no longer lists.
void MapModel::Rebuild(const proto::MapConfResp& resp) {
    Maps.clear();
    for (const auto& info : resp.maps())
        Maps.insert_or_assign(info.mapid(), MapInfoV2::Deserialize(info));
}

void MapModel::SubscribeRebuild() {
    // A second registration would overwrite the stored id, and the destructor could then remove
    // just one of the two handlers.
    if (rebuildId_) return;
    rebuildId_ = MapConfTable::OnRebuild().Add([this](const proto::MapConfResp& r) { Rebuild(r); });
}

} // namespace skarn
