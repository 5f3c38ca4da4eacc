#pragma once
// What a match preloads, from its match data and the data tables: the effect pools (name, size, hide type)
// and the sound cues of the battle sound player.
// - Main thread only; pure over the tables and the given data.
// - Pools: three common pools of one object per player, the skill and buff effects (a name collected k times
//   sums its k sizes and keeps the last hide type), then the game mode's pools.
// - Cues: each name once, in first-seen order; empty names are never listed.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/pool/ObjectPool.h"

namespace skarn {

struct BattleMapData;

struct BattlePoolEntry {
    std::string Name;
    std::int32_t Num = 0;
    orn::ObjectPool::HideType HideType = orn::ObjectPool::HideType::Deactive;
};

class BattleLoadingLists {
public:
    // `localCamp` picks the colour word of each player ("blue" for the local camp, else "red").
    static std::vector<BattlePoolEntry> Pools(const BattleMapData& data, std::int32_t localCamp,
                                              const std::string& gameMode);
    static std::vector<BattlePoolEntry> SkillAndBuffPools(const BattleMapData& data, std::int32_t localCamp);
    static std::vector<BattlePoolEntry> GameModePools(const std::string& gameMode);
    static std::vector<std::string> SoundCues(const BattleMapData& data, const std::string& gameMode);
};

} // namespace skarn
