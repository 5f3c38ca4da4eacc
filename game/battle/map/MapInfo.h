#pragma once
// A JSON map description and the battle data records that the match flow never builds; plain data.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/Vector.h"

namespace skarn {

struct BattleMapData;

struct Vector {
    float x = 0;
    float y = 0;
};
struct Size {
    float width = 0;
    float height = 0;
    float altitude = 0;
};
struct SpawnerInfo {
    std::string spawnerId;
    std::string name;
    Vector position;
};
struct StartingPointInfo {
    std::string name;
    std::int32_t camp = 0;
    std::int32_t campIndex = 0;
    float rotation = 0;
    Vector position;
};
struct StaticBarrierInfo {
    std::string name;
    Size size;
    Vector position;
};
struct DestructibleBarrierInfo {
    std::string name;
    Size size;
    Vector position;
    std::string type;
    std::string appearance;
};

struct MapInfo {
    std::string sceneName;
    std::string type;
    float width = 0;
    float height = 0;
    std::vector<SpawnerInfo> spawners;
    std::vector<StartingPointInfo> players;
    std::vector<StaticBarrierInfo> staticBarriers;
    std::vector<DestructibleBarrierInfo> destructibleBarriers;

    // Null with "illeagal json string" for an empty or unreadable text.
    static std::unique_ptr<MapInfo> DeserializeFromJson(std::string_view text);
    std::string SerializeToJson() const;
    // Null with "illeagal spawner id" for an empty id; null when none matches.
    const SpawnerInfo* GetSpawnerInfo(std::string_view id) const;
    // Null with "illeagal camp: <camp>" for a camp other than 1 or 2.
    std::optional<std::vector<StartingPointInfo>> GetStartingPoints(std::int32_t camp) const;
};

struct UserData {
    std::shared_ptr<BattleMapData> mapData;
    static UserData& Instance();
};

struct BattleCreditData {
    std::string CreditId;
    std::string CreditConfId;
};
struct BattleDestructibleBarrierData {
    std::string id;
    eng::Vector2 position{};
    eng::Vector3 size{};
    std::string type;
    std::string appearance;
};
struct BattleDropData {
    std::string DropsId;
    std::string ContentType;
    std::string ContentConfId;
    eng::Vector2 Position{};
    std::string SourceActorId;
};
struct BattleMissileData {};
struct BattleSpawnerContent {
    std::optional<std::string> SpawnerId;
    std::optional<std::string> ContentType;
    std::optional<std::string> ContentConfId;
};
struct BattleSpawnerData {
    std::optional<std::string> SpawnerId;
    std::optional<std::string> SpawnerConfId;
    eng::Vector2 Position{};
    BattleSpawnerContent Content;

    bool ContentValid() const { return Content.SpawnerId == SpawnerId; }
    void ClearContent() { Content = BattleSpawnerContent{}; }
};
struct BattleStaticBarrierData {
    std::string id;
    eng::Vector2 position{};
    eng::Vector3 size{};
};
struct BattleTurfData {
    std::int32_t Camp1Score = 0;
    std::int32_t Camp2Score = 0;
};

} // namespace skarn
