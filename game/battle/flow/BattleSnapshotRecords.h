#pragma once
// Client forms of the server's snapshot records. Packed positions and directions go through the position
// codec of the current match; vectors are in the server frame unless a record says engine axes.
// - Built and used on the main thread; none outlives its use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "platform/engine/math/Vector.h"

namespace proto {
class BattleActorStatus;
class BattleBuffInfo;
class BattleSkillActorStatus;
class BattleSummonActorStatus;
class BattleSkillStatus;
class BattleEffectInfo;
class BattleGemRespawn;
class GemInfo;
class PaintTile;
} // namespace proto

namespace skarn {

using BuffReHashDic = orn::OrderedMap<std::int32_t, std::string>;

struct BattleBuffInfo {
    std::int32_t BuffId = 0;
    // Null when the type number is not in the buff re-hash dictionary.
    std::optional<std::string> BuffState;
    float BuffCreateTime = 0;
    std::int32_t CasterId = 0;

    BattleBuffInfo() = default;
    // Reads the dictionary of the registered battle model.
    explicit BattleBuffInfo(const proto::BattleBuffInfo& m);
    BattleBuffInfo(const proto::BattleBuffInfo& m, const BuffReHashDic* dic);
};

struct BattleActorStatus {
    std::int32_t ActorId = 0;
    float HP = 0;
    BattleActorMoveStatus MoveStatus; // height dropped
    std::vector<BattleBuffInfo> Buffs;
    bool Alive = false;
    float DeadTime = 0;
    std::int32_t Mana = 0;
    std::int32_t DeadCount = 0;

    BattleActorStatus() = default;
    explicit BattleActorStatus(const proto::BattleActorStatus& m);
    BattleActorStatus(const proto::BattleActorStatus& m, const BuffReHashDic* dic);
};

struct BattleSkillActorStatus {
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
    std::int32_t CasterId = 0;
    BattleActorMoveStatus MoveStatus; // height kept
    eng::Vector3 ServerRespawnPos{};
    eng::Vector3 ServerRespawnDir{};
    float Length = 0;

    BattleSkillActorStatus() = default;
    explicit BattleSkillActorStatus(const proto::BattleSkillActorStatus& m);
};

struct BattleSummonActorStatus : BattleSkillActorStatus {
    bool OnReady = false;

    BattleSummonActorStatus() = default;
    explicit BattleSummonActorStatus(const proto::BattleSummonActorStatus& m);
};

struct BattleSkillStatus {
    std::int32_t SkillId = 0;
    float CastTime = 0;

    BattleSkillStatus() = default;
    explicit BattleSkillStatus(const proto::BattleSkillStatus& m);
};

struct BattleEffectInfo {
    std::int32_t CasterId = 0;
    std::int32_t SkillId = 0;
    eng::Vector3 ServerPosition{};
    std::int32_t CastOffsetIndex = 0;
    std::int32_t EffectId = 0;

    BattleEffectInfo() = default;
    explicit BattleEffectInfo(const proto::BattleEffectInfo& m);
};

// Engine axes (y up).
struct BattleGemData {
    std::string ActorId;
    eng::Vector3 EnginePos{};
    eng::Vector3 EngineForward{};

    void Deserialize(const proto::BattleGemRespawn& m);
    void Deserialize(const proto::GemInfo& m);
};

struct BattlePaintTileData {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t ActorId = 0;

    BattlePaintTileData() = default;
    explicit BattlePaintTileData(const proto::PaintTile& m);
};

} // namespace skarn
