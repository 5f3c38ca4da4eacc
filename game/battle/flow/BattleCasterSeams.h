#pragma once
// What a caster record (CasterPlayer.h) asks of the tanks and summons, whose components live above the flow
// (actors, skills): the tank's player component with its records of one skill, and a summon's component
// with the tank that summoned it. The actors install the lookups at set-up (InstallBattleCasters).
// - Without them a caster present in the scene resolves as one whose actor has no player component (Valid
//   false, the "has no playercomp" error), and a summon casting a projectile as one without its summon
//   component; nothing else is logged.
// - Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/engine/scene/Object.h"

namespace orn {
class Actor;
} // namespace orn

namespace skarn {

class PlayerComp;
class SkillSummonComp;
struct EffectParam;
struct SFXParam;
struct AFXParam;
struct CamShakeParam;

// The casting tank: its player component (empty when the actor has none) and that component's own records
// of the skill (null where its tables lack the skill), shared, never copied.
struct CasterTank {
    eng::Weak<PlayerComp> Comp;
    std::shared_ptr<const EffectParam> Effect;
    std::shared_ptr<const SFXParam> SFX;
    std::shared_ptr<const AFXParam> AFX;
    std::shared_ptr<const CamShakeParam> CamShake;
};

// A summon: its summon component (empty when the actor has none) and the tank that summoned it (0 without
// its spawn record).
struct CasterSummon {
    eng::Weak<SkillSummonComp> Comp;
    std::int32_t OwnerId = 0;
};

struct BattleCasterSeams {
    std::function<CasterTank(orn::Actor& actor, std::int32_t skillId)> FindTank;
    std::function<CasterSummon(orn::Actor& actor)> FindSummon;
};

namespace seams {
BattleCasterSeams& BattleCasters();
} // namespace seams

} // namespace skarn
