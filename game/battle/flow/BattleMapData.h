#pragma once
// The decoded match set-up: map, players, map elements, ball and game-mode parameters. Built once per match
// from the match log-in; vectors in the server frame.
// - Deserialize refuses a set-up it cannot place (unknown map, no cell size, a grid that does not cover the
//   map, one actor id given to two of its tanks, map actors and ball, a grid Scope
//   that is negative or larger than a 2-byte move offset can address): null and the error "bad match set-up:"
//   with the reason. An element whose rectangle is empty or leaves the map's tiles is dropped with "bad map
//   actor rect:" and its id, so later per-tile loops stay within W x H.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/battle/flow/BattleParams.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/TileRect.h"
#include "game/data/Tables.h"
#include "platform/engine/math/Vector.h"

namespace proto {
class BattleMatchInfo;
class BattleMapActorInfo;
class BattleBarrierInfo;
class BattleBall;
class BattlePlayer;
} // namespace proto

namespace skarn {

struct SkillData {
    std::int32_t SkillId = 0;
    std::optional<std::string> SkillConfId; // empty record: null
    std::int32_t SkillLevel = 0;
    friend bool operator==(const SkillData&, const SkillData&) = default;
};

struct SkinData {
    std::string Skin;
};
struct PaintData {
    std::string Paint;
};

struct BattlePlayerData {
    std::int32_t actorId = 0;
    std::string carId;
    std::int32_t camp = 0;
    std::int32_t campIndex = 0;
    std::vector<SkillData> skills;
    eng::Vector3 spawnPostion{};
    eng::Vector3 spawnForward{};
    float loadingPercent = 0;
    SkinData skin;
    PaintData paint;
    std::string uid;
    std::int32_t gemScore = 0;
    std::int32_t maxHp = 0;

    static BattlePlayerData Deserialize(const proto::BattlePlayer& m);
    SkillData GetSkillData(std::int32_t skillId) const;
    SkillData GetSkillData(const std::string& skillConfId, std::int32_t skillLevel) const;
    // Never below 0: "gem score is less then zero" and 0.
    void ChangeGemScore(std::int32_t change);
};

struct BattleMapElementData {
    std::string ActorId;
    skarn::TileRect TileRect;
    std::optional<MapTile> TileInfo;
    float HP = 0;
    float MAX_HP = 0;

    // Layouts from the registered "MapModel" unless given.
    static BattleMapElementData Deserialize(const proto::BattleMapActorInfo& m, const std::string& mapId,
                                            const MapModel* layouts = nullptr);
    static BattleMapElementData Deserialize(const proto::BattleBarrierInfo& m, const std::string& mapId,
                                            const MapModel* layouts = nullptr);
};

struct BattleBallData {
    std::int32_t ActorId = 0;
    eng::Vector3 RespawnPos{};
    eng::Vector3 RespawnForward{};
    std::int32_t CatcherId = 0;

    static BattleBallData Deserialize(const proto::BattleBall& m);
};

struct BattleMapData {
    std::string mapId;
    map_list::Ptr config;
    float width = 0;
    float height = 0;
    std::string sceneName;
    std::vector<BattlePlayerData> playerDatas;
    std::vector<BattleMapElementData> mapElementDatas;
    std::optional<BattleBallData> ballData;
    BattleGameModeParams gameModeParams;

    static const BattleMapData& Null();
    bool IsTutorial() const;

    // Needs the codec set for this match (map id and grid). Null and the error line when refused.
    static std::shared_ptr<BattleMapData> Deserialize(const proto::BattleMatchInfo& info,
                                                      const MapModel* layouts = nullptr);
};

} // namespace skarn
