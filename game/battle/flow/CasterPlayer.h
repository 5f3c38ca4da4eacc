#pragma once
// The caster of a skill message, resolved once when its map event is built: the casting tank's actor and
// player component, its match record, skill entry, level row and the skill's parameter records.
// - Main thread only.
// - A caster missing from the scene, or without a player component, is logged and leaves Valid false with
//   the other fields empty; creation never fails.
// - The actor and the component are held weakly: once the caster is gone they read null and IsUsable is
//   false, so a consumer skips the record as for Valid false.
// - The parameter records are shared with the caster component's tables, never copied.
// - The tank's and the summon's components are reached through BattleCasterSeams.h, which the actors
//   install; without it a caster resolves as one without a player component.
#include <cstdint>
#include <memory>
#include <string_view>

#include "game/battle/flow/BattleMapData.h"
#include "game/data/Tables.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Actor;
}

namespace skarn {

class PlayerComp;
class SkillSummonComp;
struct ActorCastSkill;
struct BattleActorMoveStatus;
struct EffectStart;
struct EffectStop;
struct EffectUpdate;
struct SkillActorSpawn;
struct SkillActorWarn;
struct SkillSummonRespawn;
struct SkillSummonWarning;
struct EffectParam;
struct SFXParam;
struct AFXParam;
struct CamShakeParam;

class CasterPlayer {
public:
    CasterPlayer(std::int32_t casterId, std::int32_t skillId);
    explicit CasterPlayer(const ActorCastSkill& cast);
    explicit CasterPlayer(const SkillActorSpawn& spawn);
    explicit CasterPlayer(const SkillSummonRespawn& spawn);
    explicit CasterPlayer(const SkillActorWarn& warn);
    explicit CasterPlayer(const SkillSummonWarning& warn);
    explicit CasterPlayer(const EffectStart& start);
    // Caster and skill from the attached start (zeros without one).
    explicit CasterPlayer(const EffectUpdate& update);
    explicit CasterPlayer(const EffectStop& stop);
    // A teleport: the caster is the status's actor.
    CasterPlayer(std::int32_t skillId, const BattleActorMoveStatus& status);

    orn::Actor* CasterPlayerAct() const { return act_.Get(); }
    skarn::PlayerComp* CasterPlayerComp() const { return comp_.Get(); }
    // Valid and the caster still there.
    bool IsUsable() const;

    std::int32_t CasterId = 0;
    std::int32_t SkillId = 0;
    // Shares the model's set-up; null when invalid.
    std::shared_ptr<const BattlePlayerData> CasterPlayerData;
    SkillData CasterSkill;
    skill_level_up::Ptr CasterSKillLevelUp;
    std::shared_ptr<const EffectParam> CasterSkillEffectParam;
    std::shared_ptr<const SFXParam> CasterSkillSFXParam;
    std::shared_ptr<const AFXParam> CasterSkillAFXParam;
    std::shared_ptr<const CamShakeParam> CasterSkillCamShakeParam;
    bool Valid = true;

private:
    void Resolve(std::string_view kind, std::int32_t second, bool teleport);
    eng::Weak<orn::Actor> act_;
    eng::Weak<skarn::PlayerComp> comp_;
};

// The summon that fired a projectile, and its summon component.
class CasterSkillSummon {
public:
    CasterSkillSummon(orn::Actor* summon, eng::Weak<skarn::SkillSummonComp> comp);
    orn::Actor* SkillSummon() const { return summon_.Get(); }
    skarn::SkillSummonComp* SkillSummonComp() const { return comp_.Get(); }

private:
    eng::Weak<orn::Actor> summon_;
    eng::Weak<skarn::SkillSummonComp> comp_;
};

} // namespace skarn
