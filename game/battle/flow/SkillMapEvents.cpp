#include "game/battle/flow/SkillMapEvents.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorTypeDef.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

namespace {

eng::Vector3 Pos(std::int32_t code) {
    return NetOptimizeHelper::UnTranslate3D(code);
}
eng::Vector3 Dir(std::int32_t code) {
    return NetOptimizeHelper::UnTranslateForward3D(code);
}

template <typename Wrapper, typename Record>
SharedList<Wrapper> Wrap(std::span<const Record> records) {
    SharedList<Wrapper> out;
    out.reserve(records.size());
    for (const Record& r : records)
        out.push_back(std::make_shared<const Wrapper>(r));
    return out;
}

} // namespace

SkillActorSpawn::SkillActorSpawn(const proto::SkillActorSpawn& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPostion(Pos(m.center())),
      ServerForward(Dir(m.dir())), CastOffsetIndex(m.castoffsetindex()), Length(m.length()),
      LastRound(m.lastround()) {}

SkillActorWarn::SkillActorWarn(const proto::SkillActorWarn& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPosition(Pos(m.center())) {}

SkillActorDestroy::SkillActorDestroy(const proto::SkillActorDestroy& m) : ActorId(m.actorid()) {}

SkillSummonRespawn::SkillSummonRespawn(const proto::SkillSummonRespawn& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPosition(Pos(m.center())),
      ServerForward(Dir(m.dir())), CastOffsetIndex(m.castoffsetindex()), Length(m.length()),
      LastRound(m.lastround()) {}

SkillSummonChange::SkillSummonChange(const proto::SkillSummonChange& m)
    : ActorId(m.actorid()), HP(m.hp()), AttackerId(m.attackerid()) {}

SkillSummonReady::SkillSummonReady(const proto::SkillSummonReady& m) : ActorId(m.actorid()) {}

SkillSummonWarning::SkillSummonWarning(const proto::SkillSummonWarning& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPosition(Pos(m.center())) {}

SkillSummonDismiss::SkillSummonDismiss(const proto::SkillSummonDismiss& m)
    : ActorId(m.actorid()), ServerPosition(Pos(m.center())) {}

SkillSummonDestroy::SkillSummonDestroy(const proto::SkillSummonDestroy& m)
    : ActorId(m.actorid()), ServerPosition(Pos(m.center())) {}

SkillActorRespawnData::SkillActorRespawnData(const SkillActorSpawn& data) : Data(data) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    orn::Actor* caster = gm != nullptr ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(data.CasterId)) : nullptr;
    if (caster == nullptr) {
        Valid = false;
        orn::Logger::LogError("no caster{0} to cast skill actor{1}", data.CasterId, data.ActorId);
        return;
    }
    const std::string_view type = caster->Type() ? std::string_view(*caster->Type()) : std::string_view();
    if (type == ActorTypeDef::TANK) {
        CasterPlayer.emplace(data);
        Valid = CasterPlayer->Valid;
        return;
    }
    if (type == ActorTypeDef::SKILL_SUMMON) {
        auto* summon = caster->CompMgr().GetComp<SkillSummonComp>();
        CasterSkillActor.emplace(caster, summon);
        if (summon == nullptr) {
            Valid = false;
            orn::Logger::LogError("no skill summon comp{0} to cast skill actor{1}", data.CasterId, data.ActorId);
            return;
        }
        // The tank that summoned it casts, with the projectile's skill.
        const std::int32_t owner = summon->RespawnData ? summon->RespawnData->Data.CasterId : 0;
        CasterPlayer.emplace(owner, data.SkillId);
        Valid = CasterPlayer->Valid;
        return;
    }
    Valid = false;
}

bool SkillActorRespawnData::IsUsable() const {
    if (!Valid || !CasterPlayer || !CasterPlayer->IsUsable()) return false;
    return !CasterSkillActor || CasterSkillActor->SkillSummonComp() != nullptr;
}

SkillActorRespawnEvent::SkillActorRespawnEvent(std::span<const SkillActorSpawn> spawns, float t)
    : MapPreStatusEvent(ID, t), RespawnDatas(Wrap<SkillActorRespawnData>(spawns)) {}

SkillActorWarningEvent::SkillActorWarningEvent(std::span<const SkillActorWarn> warns, float t)
    : MapPreStatusEvent(ID, t), WarningDatas(Wrap<SkillActorWarningData>(warns)) {}

SkillSummonRespawnEvent::SkillSummonRespawnEvent(std::span<const SkillSummonRespawn> spawns, float t)
    : MapPreStatusEvent(ID, t), RespawnDatas(Wrap<SkillSummonRespawnData>(spawns)) {}

SkillSummonWarningEvent::SkillSummonWarningEvent(std::span<const SkillSummonWarning> warns, float t)
    : MapPreStatusEvent(ID, t), WarningDatas(Wrap<SkillSummonWarningData>(warns)) {}

} // namespace skarn
