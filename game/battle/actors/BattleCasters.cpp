/*
 * Fills two function seams through which an actor is turned into a plain record of its component:
 * a tank's record copies four entries for one skill, a summon's takes its caster's id. An actor
 * without the component gives a default record.
 */
#include "game/battle/actors/BattleCasters.h"

#include "framework/core/scene/Actor.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleCasterSeams.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/skills/SkillSummonComp.h"

namespace skarn {

namespace {

// Leaves out untouched when the skill has no entry, so that field of the record keeps its default.
template <typename Table, typename Out> void Pick(const Table& table, std::int32_t skillId, Out& out) {
    auto it = table.find(skillId);
    if (it != table.end()) out = it->second;
}

CasterTank FindTank(orn::Actor& actor, std::int32_t skillId) {
    CasterTank tank;
    PlayerComp* comp = actor.CompMgr().GetComp<PlayerComp>();
    if (comp == nullptr) return tank;
    tank.Comp = comp;
    Pick(comp->SkillEffectParams(), skillId, tank.Effect);
    Pick(comp->SkillSFXParams(), skillId, tank.SFX);
    Pick(comp->SkillAFXParams(), skillId, tank.AFX);
    Pick(comp->SkillCamSkaleParams(), skillId, tank.CamShake);
    return tank;
}

CasterSummon FindSummon(orn::Actor& actor) {
    CasterSummon summon;
    SkillSummonComp* comp = actor.CompMgr().GetComp<SkillSummonComp>();
    if (comp == nullptr) return summon;
    summon.Comp = comp;
    // Without respawn data the component is still handed over and only the owner id falls to 0.
    summon.OwnerId = comp->RespawnData ? comp->RespawnData->Data.CasterId : 0;
    return summon;
}

} // namespace

void InstallBattleCasters() {
    BattleCasterSeams& s = seams::BattleCasters();
    s.FindTank = FindTank;
    s.FindSummon = FindSummon;
}

} // namespace skarn
