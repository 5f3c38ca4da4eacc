#pragma once
// The tile layouts of every map, rebuilt from the "mapconf" blob. Registered as "MapModel".
// - A tile's key on a map is y + x times the map's height in tiles (its map_list row).
// - Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/math/Int2.h"

namespace proto {
class MapConfResp;
class MapInfo;
class TileInfo;
} // namespace proto

namespace skarn {

struct MapTile {
    orn::Int2 TileIndex{};
    std::string TileConfId;
    std::string Data;
    std::int32_t Rotate = 0;

    static MapTile Deserialize(const proto::TileInfo& m);
};

struct MapInfoV2 {
    std::string Id;
    orn::OrderedMap<std::int64_t, MapTile> Tiles;

    static MapInfoV2 Deserialize(const proto::MapInfo& m);
};

class MapInfoV2Helper {
public:
    static std::int64_t TileIndexToTileKey(std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height);
    // (floor(key / height), key mod height); (0, 0) for a height that is not positive.
    static orn::Int2 TileKeyToTileIndex(std::int64_t key, std::int32_t width, std::int32_t height);
    // The tile under the key of (x, y), with the height of the layout's map_list row; null when none.
    static const MapTile* GetMapTile(const MapInfoV2& layout, std::int32_t x, std::int32_t y);
};

class MapModel : public orn::Model {
public:
    static constexpr const char* MODEL_ID = "MapModel";
    std::string ID() const override { return MODEL_ID; }
    void OnDestroy() override;

    void Rebuild(const proto::MapConfResp& resp);
    // Subscribes Rebuild to the "mapconf" group's rebuild event; once per model.
    void SubscribeRebuild();

    orn::OrderedMap<std::string, MapInfoV2> Maps;

    ~MapModel() override;

private:
    std::optional<std::uint64_t> rebuildId_;
};

} // namespace skarn
