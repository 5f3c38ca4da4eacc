#pragma once
// The active buffs of a tank, as the server adds and removes them, and what hangs on them: the pop-up text
// of a new buff on the local tank, the freeze notifications, the state's visual effect (once per state) and,
// on the local tank, its sound. Buffs are never counted down here: they end when the server removes them.
// - Main thread only. A repeated addition is ignored whole; removing an id that is not active does nothing.
// - A state without a "buff_states" row is counted (so removals balance) but shows no text and does not
//   allow hiding in grass.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"
#include "game/battle/flow/MapEventRecords.h"

namespace skarn {

struct BattleBuffInfo;

class BuffComp : public orn::ActorComp {
public:
    std::string ID() const override { return "BuffComp"; }

    void AddBuff(std::int32_t buffId, const std::string& buffState, std::int32_t actorId, std::int32_t casterId,
                 float duration);
    void RemoveBuff(std::int32_t buffId, std::int32_t actorId);
    void RemoveBuff(std::int32_t buffId);
    // Brings the active set to a snapshot's; a repeated id in the list keeps its first entry.
    void SetInfo(const std::vector<BattleBuffInfo>& infos, std::int32_t actorId);
    bool GetHiddenInGrass() const;

    const orn::OrderedMap<std::int32_t, BattleBuffMessage>& Buffs() const { return buffDic_; }
    // Active buffs of a state (0 when never seen).
    std::int32_t CountOf(const std::string& buffState) const;

    static bool IsFreezeState(std::string_view buffState);

private:
    void TriggerAddBuff(const BattleBuffMessage& msg);
    void TriggerRemoveBuff(const BattleBuffMessage& msg);
    bool IsLocal() const;
    std::int32_t OwnerActorId() const;

    orn::OrderedMap<std::int32_t, BattleBuffMessage> buffDic_;
    orn::OrderedMap<std::string, std::int32_t> buffCount_;
};

} // namespace skarn
