/*
 * Turns the ids in a skill message into the live objects and match records behind them. Each
 * CasterPlayer constructor copies the caster and skill ids and hands over to Resolve, which finds
 * the actor, then its component, then the data that depends on both. A projectile goes through
 * SkillActorRespawnData, which looks at the caster's type first and, for a summon, resolves the
 * owning tank instead. Failure is reported through Valid, so consumers test IsUsable before they
 * touch the objects.
 */
#include "game/battle/flow/CasterPlayer.h"

#include "framework/core/log/Logger.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "game/battle/flow/BattleCasterSeams.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/data/GDSHelper.h"
#include "game/ui/SeamLookup.h"

namespace skarn {

namespace {

orn::Actor* FindActor(std::int32_t id) {
    orn::GameMgr* gm = seams::Gm();
    return gm != nullptr ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(id)) : nullptr;
}

// The model's record of the caster, sharing the set-up; an empty record when the set-up does not hold it.
std::shared_ptr<const BattlePlayerData> PlayerRecord(std::int32_t actorId) {
    static const BattlePlayerData EMPTY;
    BattleModel* model = seams::FirstModel<BattleModel>();
    // The result points at one element but shares ownership of the whole set-up, so the record
    // stays alive even if the model later drops its MapData.
    if (model != nullptr && model->MapData)
        for (const BattlePlayerData& p : model->MapData->playerDatas)
            if (p.actorId == actorId) return {model->MapData, &p};
    // A shared pointer with no owner but a non-null address: the static record needs no counting,
    // and callers can dereference the result without a null test.
    return {std::shared_ptr<const void>(), &EMPTY};
}

// Without the actors' lookups every caster reads as an actor without a player component.
CasterTank FindTank(orn::Actor& actor, std::int32_t skillId) {
    const auto& find = seams::BattleCasters().FindTank;
    return find ? find(actor, skillId) : CasterTank{};
}

CasterSummon FindSummon(orn::Actor& actor) {
    const auto& find = seams::BattleCasters().FindSummon;
    return find ? find(actor) : CasterSummon{};
}

} // namespace

// The kind and number that the constructors pass to Resolve only word the log messages; the lookup
// itself uses CasterId and SkillId.
CasterPlayer::CasterPlayer(std::int32_t casterId, std::int32_t skillId) : CasterId(casterId), SkillId(skillId) {
    Resolve("skill", skillId, false);
}

CasterPlayer::CasterPlayer(const ActorCastSkill& cast) : CasterId(cast.CasterId), SkillId(cast.SkillId) {
    Resolve("cast skill", cast.SkillId, false);
}

CasterPlayer::CasterPlayer(const SkillActorSpawn& spawn) : CasterId(spawn.CasterId), SkillId(spawn.SkillId) {
    Resolve("skill actor", spawn.ActorId, false);
}

CasterPlayer::CasterPlayer(const SkillSummonRespawn& spawn) : CasterId(spawn.CasterId), SkillId(spawn.SkillId) {
    Resolve("summon actor", spawn.ActorId, false);
}

CasterPlayer::CasterPlayer(const SkillActorWarn& warn) : CasterId(warn.CasterId), SkillId(warn.SkillId) {
    Resolve("skill actor warn", warn.ActorId, false);
}

CasterPlayer::CasterPlayer(const SkillSummonWarning& warn) : CasterId(warn.CasterId), SkillId(warn.SkillId) {
    Resolve("summon actor warn", warn.ActorId, false);
}

CasterPlayer::CasterPlayer(const EffectStart& start) : CasterId(start.CasterId), SkillId(start.SkillId) {
    Resolve("effect start", start.EffectId, false);
}

// The update itself names no caster. Without an attached start both ids are 0, and Resolve then
// looks for actor 0.
CasterPlayer::CasterPlayer(const EffectUpdate& update)
    : CasterId(update.EffectStart ? update.EffectStart->CasterId : 0),
      SkillId(update.EffectStart ? update.EffectStart->SkillId : 0) {
    Resolve("effect update", update.EffectId, false);
}

CasterPlayer::CasterPlayer(const EffectStop& stop)
    : CasterId(stop.EffectStart ? stop.EffectStart->CasterId : 0),
      SkillId(stop.EffectStart ? stop.EffectStart->SkillId : 0) {
    Resolve("effect stop", stop.EffectId, false);
}

CasterPlayer::CasterPlayer(std::int32_t skillId, const BattleActorMoveStatus& status)
    : CasterId(status.ActorId), SkillId(skillId) {
    Resolve("skill", skillId, true);
}

// Valid records the outcome at construction, while the weak references tell whether the objects
// still exist now; both are needed.
bool CasterPlayer::IsUsable() const {
    return Valid && act_.Get() != nullptr && comp_.Get() != nullptr;
}

// Each failed lookup returns before anything is stored, so an invalid caster keeps its default
// fields. The teleport flag only selects the wording of the log.
void CasterPlayer::Resolve(std::string_view kind, std::int32_t second, bool teleport) {
    Valid = true;
    orn::Actor* actor = FindActor(CasterId);
    if (actor == nullptr) {
        Valid = false;
        if (teleport)
            orn::Logger::LogError("{0}{1} move has no caster{2} to wrap caster player", kind, second, CasterId);
        else
            orn::Logger::LogError("{0}{1} has no caster{2} to wrap caster player", kind, second, CasterId);
        return;
    }
    CasterTank tank = FindTank(*actor, SkillId);
    if (tank.Comp.Get() == nullptr) {
        Valid = false;
        if (teleport)
            orn::Logger::LogError("no player comp:{0}", CasterId);
        else
            orn::Logger::LogError("{0}{1} has no playercomp{2} to wrap caster player", kind, second, CasterId);
        return;
    }
    act_ = eng::Weak<orn::Actor>(actor);
    // Moved only after the null test above, since the local copy is not to be read again.
    comp_ = std::move(tank.Comp);
    // PlayerRecord gives a non-null pointer even for an unknown actor, which is why the next line
    // dereferences it unchecked.
    CasterPlayerData = PlayerRecord(CasterId);
    CasterSkill = CasterPlayerData->GetSkillData(SkillId);
    // A skill entry without a config id has no level row to look up, so this field keeps its
    // default; the caster still counts as valid.
    if (CasterSkill.SkillConfId) CasterSKillLevelUp = GDSHelper::GetSkillLevelUp(*CasterSkill.SkillConfId, CasterSkill.SkillLevel);
    // The component's own records: every caster of this skill shares them.
    CasterSkillEffectParam = std::move(tank.Effect);
    CasterSkillSFXParam = std::move(tank.SFX);
    CasterSkillAFXParam = std::move(tank.AFX);
    CasterSkillCamShakeParam = std::move(tank.CamShake);
}

// A projectile's caster is a tank, or a summon whose tank casts.
SkillActorRespawnData::SkillActorRespawnData(const SkillActorSpawn& data) : Data(data) {
    orn::Actor* caster = FindActor(data.CasterId);
    if (caster == nullptr) {
        Valid = false;
        orn::Logger::LogError("no caster{0} to cast skill actor{1}", data.CasterId, data.ActorId);
        return;
    }
    // An actor without a type reads as an empty string, matches neither branch and ends as invalid
    // at the bottom.
    const std::string_view type = caster->Type() ? std::string_view(*caster->Type()) : std::string_view();
    if (type == ActorTypeDef::TANK) {
        CasterPlayer.emplace(data);
        Valid = CasterPlayer->Valid;
        return;
    }
    if (type == ActorTypeDef::SKILL_SUMMON) {
        CasterSummon summon = FindSummon(*caster);
        // Read before the next line moves the component away; testing it afterwards would look at
        // a moved-from reference.
        const bool found = summon.Comp.Get() != nullptr;
        // Stored even when the component is missing, so the summon's actor can still be read from
        // an invalid record.
        CasterSkillActor.emplace(caster, std::move(summon.Comp));
        if (!found) {
            Valid = false;
            orn::Logger::LogError("no skill summon comp{0} to cast skill actor{1}", data.CasterId, data.ActorId);
            return;
        }
        // The tank that summoned it casts, with the projectile's skill.
        CasterPlayer.emplace(summon.OwnerId, data.SkillId);
        Valid = CasterPlayer->Valid;
        return;
    }
    // Any other kind of actor cannot cast a projectile here; this case is not logged.
    Valid = false;
}

bool SkillActorRespawnData::IsUsable() const {
    if (!Valid || !CasterPlayer || !CasterPlayer->IsUsable()) return false;
    // For a tank CasterSkillActor is empty and the player alone decides; for a summon its own
    // component must be alive too.
    return !CasterSkillActor || CasterSkillActor->SkillSummonComp() != nullptr;
}

CasterSkillSummon::CasterSkillSummon(orn::Actor* summon, eng::Weak<skarn::SkillSummonComp> comp)
    : summon_(summon), comp_(std::move(comp)) {}

} // namespace skarn
