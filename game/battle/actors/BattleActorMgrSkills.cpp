// The actor manager's handlers of skill actors, summons and running skill effects, and the registry of
// effect actors. Delayed work (shakes, collider removals, fades) runs on the global timers and reaches the
// match only through the battle stage, so a manager or stage gone by then is never touched.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "game/battle/skills/SkillActorComps.h"
#include "game/battle/skills/SkillComp.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/data/Tables.h"
#include "game/data/params/AFXParams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {

using V3 = orn::Vector3Extension;

// Turns server events about skill actors, summons and running skill effects into changes in the
// scene, with effects, sounds and camera shakes chosen by the caster's effect type. A spawn goes
// to the tank or turret that fires it, and a destroy event reads what it needs from the actor
// before removing it. A running flame effect is kept in skillEffectActors by skill id and effect
// name: start adds the jet, update looks it up to set its length, and stop ends its sound and
// removes it. Server positions pass through SwapYZ before they are used in the scene.
orn::GameMgr* GameMgrOrNull() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
orn::Actor* Lookup(std::int32_t id) {
    orn::GameMgr* gm = GameMgrOrNull();
    return gm ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(id)) : nullptr;
}
template <class T> T* CompOn(std::int32_t id) {
    orn::Actor* a = Lookup(id);
    return a ? a->CompMgr().GetComp<T>() : nullptr;
}
void AddToScene(std::unique_ptr<orn::Actor> a) {
    // A null actor, as from a factory that built nothing, is ignored; without a game manager the
    // actor is destroyed with its unique_ptr.
    if (orn::GameMgr* gm = GameMgrOrNull(); gm != nullptr && a) gm->SceneMgr().AddActor(std::move(a));
}
std::string TypeOf(const CasterPlayer& c) {
    return c.CasterSKillLevelUp ? c.CasterSKillLevelUp->effect_type : std::string();
}
std::string ColourOf(const CasterPlayer& c) {
    return BattleHelper::GetColorByCamp(c.CasterPlayerData ? c.CasterPlayerData->camp : 0);
}

// Plays a cue once at a fixed point. A default AFXControlParam has an empty name and so stays
// silent, which lets callers pass one when no cue applies.
void PlayAt(eng::Vector3 pos, const AFXControlParam& cue) {
    if (cue.name.empty()) return;
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (player == nullptr) return;
    orn::MultiPlaySoundData req;
    req.pos = pos;
    req.name = cue.name;
    req.loop = false;
    req.volume = cue.volume;
    req.delay = cue.delay;
    player->Play(req);
}

// The shake of an explosion, after its delay (whole milliseconds, halves to even), while a stage is up.
void ScheduleShake(eng::Vector3 pos, const CamShakeControlParam& cs) {
    // Widened to double before scaling, then rounded: 0.3 gives 300, and 0.0625, which is 62.5 ms,
    // gives 62. SaturateCast holds a huge delay at the limits of int.
    const int ms = orn::SaturateCast<int>(std::nearbyint(static_cast<double>(cs.delay) * 1000.0));
    // The callback copies the name and magnitude, because cs belongs to the caster's parameters
    // and may be gone when the timer fires.
    orn::CoroutineMgr::SetTimeout(
        [pos, name = cs.name, magnitude = cs.magnitude] {
            orn::GameMgr* gm = GameMgrOrNull();
            if (gm == nullptr || BattleHelper::Stage() == nullptr) return;
            gm->EventMgr().EmitEvent(BattleCameraShakeEvent(pos, name, magnitude));
        },
        ms);
}

// Explosion names: explode (formatted with radius and colour) and extra, by the skill's effect type.
struct Explosion {
    std::string explode;
    std::string extra;
};

// Takes the names from p only if it really is an S, so an effect type that does not fit its
// parameters leaves out empty and no effect is shown. extraFormatted tells whether the extra name
// has the radius worked into it or is used as it stands.
template <class S>
bool ExplodeRow(const SFXParam* p, float radius, const std::string& colour, bool extraFormatted,
                Explosion& out) {
    const auto* s = dynamic_cast<const S*>(p);
    if (s == nullptr) return false;
    out.explode = BattleHelper::FormatResName(s->sfx_explode, radius, colour);
    out.extra =
        extraFormatted ? BattleHelper::FormatResName(s->sfx_explode_extra, radius) : s->sfx_explode_extra;
    return true;
}

// Must run while the skill actor is still in the scene, since a machine gun bullet's Hit flag is
// read from its component, and data.CasterPlayer has to be set. Machine gun rounds get a single
// name, hit or dismiss, by colour; the other types get an explosion sized by radius, and an
// unknown type gets two empty names.
Explosion SkillActorExplosion(const SkillActorRespawnData& data, float radius, const std::string& colour) {
    const CasterPlayer& c = *data.CasterPlayer;
    const std::string type = TypeOf(c);
    const SFXParam* p = c.CasterSkillSFXParam.get();
    Explosion e;
    auto hitOrDismiss = [&](const auto* sfx, bool hit) {
        if (sfx != nullptr)
            e.explode = BattleHelper::FormatResName(hit ? sfx->sfx_hit : sfx->sfx_dimiss, colour);
    };
    orn::Actor* self = Lookup(data.Data.ActorId);
    const auto* bullet = self ? self->CompMgr().GetComp<MachineGunBulletComp>() : nullptr;
    const bool hit = bullet != nullptr && bullet->Hit;
    if (SFXParamHelper::IsMachineGunBulletSFX(type)) {
        hitOrDismiss(dynamic_cast<const MachineGunBulletSFX*>(p), hit);
        return e;
    }
    // The turret type alone is not enough: CasterSkillActor must be set too, which marks the actor
    // as fired by a summon. Otherwise the type goes on to the tests below.
    if (SFXParamHelper::IsMachineGunSummon(type) && data.CasterSkillActor) {
        hitOrDismiss(dynamic_cast<const MachineGunSummonSFX*>(p), hit);
        return e;
    }
    if (SFXParamHelper::IsGeneralSniperBulletSFX(type))
        ExplodeRow<SniperBulletSFX>(p, radius, colour, true, e);
    else if (SFXParamHelper::IsSniperBounceBulletSFX(type))
        ExplodeRow<SniperBounceBulletSFX>(p, radius, colour, true, e);
    else if (SFXParamHelper::IsSlingBombSFX(type))
        ExplodeRow<SlingBombSFX>(p, radius, colour, true, e);
    else if (SFXParamHelper::IsFlagMissileSFX(type))
        ExplodeRow<FlagMissileSFX>(p, radius, colour, true, e);
    else if (SFXParamHelper::IsAirStrikeSFX(type))
        ExplodeRow<AirStrikeSFX>(p, radius, colour, false, e);
    else if (SFXParamHelper::IsTraceMineSFX(type))
        ExplodeRow<TraceMineSFX>(p, radius, colour, false, e);
    else if (SFXParamHelper::IsNovaSFX(type))
        ExplodeRow<NovaSFX>(p, radius, colour, false, e);
    return e;
}

// Effects, shake and cue of an explosion at `pos`.
void Explode(const Explosion& e, const CasterPlayer& c, eng::Vector3 pos, const AFXControlParam& cue) {
    if (!e.explode.empty()) {
        AddToScene(ActorFactory::CreateCommonSfx(pos, e.explode));
        // The shake is tied to the main effect: with no explode name there is none, even if the
        // parameter is set. The extra effect and the cue do not depend on it.
        if (c.CasterSkillCamShakeParam && c.CasterSkillCamShakeParam->cs_explode) {
            ScheduleShake(pos, *c.CasterSkillCamShakeParam->cs_explode);
        }
    }
    if (!e.extra.empty()) AddToScene(ActorFactory::CreateCommonSfx(pos, e.extra));
    PlayAt(pos, cue);
}

// The fire point of a running effect: the start's CastOffsetIndex into the skill's binding points.
eng::Transform* EffectFirePoint(const CasterPlayer& c, const EffectStart& start) {
    auto basic = c.CasterSkill.SkillConfId ? skill_basic::GetById(*c.CasterSkill.SkillConfId) : nullptr;
    // With three binding points, offsets 0 to 2 are valid, and -1 or 3 gives null. Null also
    // stands for a missing config row, tank or hanging point, and the callers then leave the jet
    // alone.
    if (!basic || start.CastOffsetIndex < 0 ||
        static_cast<std::size_t>(start.CastOffsetIndex) >= basic->binding_points.size()) {
        return nullptr;
    }
    PlayerComp* p = c.CasterPlayerComp();
    TankLogicHangingPoint* hp = p ? p->HangingPoint() : nullptr;
    return hp ? hp->GetFireTransform(basic->binding_points[static_cast<std::size_t>(start.CastOffsetIndex)])
              : nullptr;
}

// The flame jet's name and cue; both empty for another effect type.
struct Flame {
    std::string name;
    AFXControlParam cue;
};
// The name is also the registry key. Start, update and stop each work it out again from the
// caster, so the same skill and camp must give the same text every time, or the jet would not be
// found again.
Flame FlameOf(const CasterPlayer& c) {
    Flame f;
    if (TypeOf(c) != "flame_thrower") return f;
    if (const auto* sfx = dynamic_cast<const FlameThrowerSFX*>(c.CasterSkillSFXParam.get())) {
        f.name = BattleHelper::FormatResName(sfx->sfx_projectile, ColourOf(c));
    }
    if (const auto* afx = dynamic_cast<const FlameThrowerAFX*>(c.CasterSkillAFXParam.get()))
        f.cue = afx->afx_projectile;
    return f;
}

} // namespace

// ---- skill actors ----

void BattleActorMgr::OnSkillActorRespawnEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillActorRespawnEvent*>(&e);
    if (ev == nullptr) return;
    // Who takes a spawn: the firing turret (only for its own bullets) or the casting tank; null: nobody.
    auto target = [](const SkillActorRespawnData& d, MachineGunSummonComp*& turret, PlayerComp*& tank) {
        turret = nullptr;
        tank = nullptr;
        if (!d.IsUsable() || !d.CasterPlayer) return;
        if (d.CasterSkillActor) {
            // A spawn fired by some other kind of summon reaches neither a turret nor the tank.
            if (TypeOf(*d.CasterPlayer) == "machine_gun_summon") {
                turret = dynamic_cast<MachineGunSummonComp*>(d.CasterSkillActor->SkillSummonComp());
            }
        } else {
            tank = d.CasterPlayer->CasterPlayerComp();
        }
    };
    MachineGunSummonComp* turret = nullptr;
    PlayerComp* tank = nullptr;
    // Two passes: first each shooter receives its data, then it is told to spawn.
    // DoRespawnSkillActor takes no argument and has to rely on what was received, so the whole
    // batch is handed over before the first spawn. Three spawns for one tank mean three receive
    // calls, then three spawn calls.
    for (const auto& d : ev->RespawnDatas) {
        if (!d) continue;
        target(*d, turret, tank);
        if (turret != nullptr) turret->ReceiveRespawnSkillActorData(d);
        if (tank != nullptr) tank->ReceiveRespawnSkillActorData(d);
    }
    for (const auto& d : ev->RespawnDatas) {
        if (!d) continue;
        target(*d, turret, tank);
        if (turret != nullptr) turret->DoRespawnSkillActor();
        if (tank != nullptr) tank->DoRespawnSkillActor();
    }
}

// A missing actor, component or caster is logged and ends the handling, so no effect plays, and an
// actor without its records stays in the scene.
void BattleActorMgr::OnSkillActorDestroyEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillActorDestroyEvent*>(&e);
    if (ev == nullptr) return;
    const std::int32_t id = ev->Mes.ActorId;
    orn::Actor* actor = Lookup(id);
    if (actor == nullptr) {
        orn::Logger::LogWarning("skill actor is already destroyed:{0}", id);
        return;
    }
    auto* skill = actor->CompMgr().GetComp<SkillComp>();
    if (skill == nullptr) {
        orn::Logger::LogWarning("no skill actor comp for:{0}", id);
        return;
    }
    if (!skill->RespawnData || !skill->RespawnData->CasterPlayer) {
        orn::Logger::LogWarning("no skill actor caster for:{0}", id);
        return;
    }
    const auto data = skill->RespawnData; // keeps the records past the removal
    const CasterPlayer& c = *data->CasterPlayer;
    const AFXControlParam cue = AFXParamHelper::GetAFXExplode(c.CasterSkillAFXParam.get());
    const std::string colour = ColourOf(c);
    const float radius = EffectParamHelper::GetExplodeRadius(c.CasterSkillEffectParam.get());
    // The scene object shows where the actor is now; while there is none, the spawn position is
    // used instead.
    const eng::Vector3 pos =
        actor->Go() ? actor->Go()->transform()->position() : V3::SwapYZ(data->Data.ServerPostion);
    const Explosion ex = SkillActorExplosion(*data, radius, colour);
    Explode(ex, c, pos, cue);
    if (orn::GameMgr* gm = GameMgrOrNull()) gm->SceneMgr().RemoveActor(static_cast<std::int64_t>(id));
    // A skill without an explosion radius disturbs no grass, so it gets no collider.
    if (radius > 0) AddSkillExplodeClientCollider(radius, pos);
}

void BattleActorMgr::OnSkillActorWarningEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillActorWarningEvent*>(&e);
    if (ev == nullptr) return;
    for (const auto& d : ev->WarningDatas) {
        if (!d || !d->CasterPlayer.IsUsable()) continue;
        AddToScene(ActorFactory::CreateSkillActorWarning(*d));
        if (auto* skill = CompOn<SkillComp>(d->Data.ActorId)) skill->OnSkillActorWarnning();
    }
}

// The kind of actor is told by its component, not by the event. Anything that is neither a skill
// actor nor a summon is handed to the ball handler, which ignores actors without a BallComp.
void BattleActorMgr::OnActorBounceEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ActorBounceEvent*>(&e);
    if (ev == nullptr) return;
    orn::Actor* a = Lookup(ev->Mes.ActorId);
    if (a == nullptr) return;
    if (a->CompMgr().GetComp<SkillComp>() != nullptr) {
        HandleSkillActorBounce(e);
    } else if (a->CompMgr().GetComp<SkillSummonComp>() != nullptr) {
        HandleSkillSummonBounce(e);
    } else {
        HandleBallBounce(e);
    }
}

// The event is cast without a check, so callers must pass an ActorBounceEvent, as
// OnActorBounceEvent does after its own test. A bouncing sniper shot shows an effect and plays a
// cue, a nova only plays a cue, and other types do nothing.
void BattleActorMgr::HandleSkillActorBounce(const orn::Event& e) {
    const auto& mes = static_cast<const ActorBounceEvent&>(e).Mes;
    auto* skill = CompOn<SkillComp>(mes.ActorId);
    if (skill == nullptr || !skill->RespawnData || !skill->RespawnData->CasterPlayer) return;
    const CasterPlayer& c = *skill->RespawnData->CasterPlayer;
    const std::string type = TypeOf(c);
    const eng::Vector3 p = V3::SwapYZ(mes.ServerPosition);
    // The change of velocity points away from the surface that was hit: going in at (4, 3, 0) and
    // out at (-4, 3, 0) gives (-8, 0, 0), straight back off a wall.
    const eng::Vector3 d = V3::SwapYZ(mes.ServerPostVelocity - mes.ServerPreVelocity);
    std::string effect;
    AFXControlParam cue;
    if (type == "sniper_bounce") {
        if (const auto* sfx = dynamic_cast<const SniperBounceBulletSFX*>(c.CasterSkillSFXParam.get()))
            effect = sfx->sfx_collision;
        if (const auto* afx = dynamic_cast<const SniperBounceBulletAFX*>(c.CasterSkillAFXParam.get()))
            cue = afx->afx_collision;
    } else if (type == "nova") {
        if (const auto* afx = dynamic_cast<const NovaAFX*>(c.CasterSkillAFXParam.get()))
            cue = afx->afx_collision;
    }
    if (!effect.empty()) {
        // Shifted by 0.1 along that direction so that the effect sits just off the surface.
        AddToScene(ActorFactory::CreateCommonSfx(p + d.normalized() * 0.1f, d, effect,
                                                 static_cast<int>(CommonSfx::RotType::Forward)));
    }
    PlayAt(p, cue);
}

void BattleActorMgr::HandleSkillSummonBounce(const orn::Event& e) {
    const auto& mes = static_cast<const ActorBounceEvent&>(e).Mes;
    auto* summon = CompOn<SkillSummonComp>(mes.ActorId);
    if (summon == nullptr || !summon->RespawnData) return;
    const CasterPlayer& c = summon->RespawnData->CasterPlayer;
    if (TypeOf(c) != "machine_gun_summon") return;
    if (const auto* afx = dynamic_cast<const MachineGunSummonAFX*>(c.CasterSkillAFXParam.get())) {
        PlayAt(V3::SwapYZ(mes.ServerPosition), afx->afx_collision);
    }
}

void BattleActorMgr::HandleBallBounce(const orn::Event& e) {
    const auto& mes = static_cast<const ActorBounceEvent&>(e).Mes;
    if (auto* ball = CompOn<BallComp>(mes.ActorId)) ball->OnBallBounce();
}

void BattleActorMgr::AddSkillExplodeClientCollider(float radius, eng::Vector3 position) {
    IBattleStage* stage = BattleHelper::Stage();
    ClientPhxColliderWorld* world = stage ? stage->ColliderWorld() : nullptr;
    if (world == nullptr) return;
    // A fresh id per explosion keeps several in one frame apart, and lets the removal drop just
    // this collider.
    const std::string id = orn::SysUtil::CreateGUID();
    auto collider = std::make_shared<ClientSpherePhxCollider>(id);
    collider->SetCenter(position);
    collider->SetRadius(radius);
    collider->SetMask(ClientPhxCollisionMask::SKILL_EXPLODE);
    collider->SetCollisionMask(ClientPhxCollisionMask::GRASS);
    world->AddDynamicCollider(id, std::move(collider));
    orn::CoroutineMgr::NextFrame([id] { DoRmSkillExplodeClientCollider(id); });
}

void BattleActorMgr::DoRmSkillExplodeClientCollider(const std::string& id) {
    IBattleStage* stage = BattleHelper::Stage();
    if (ClientPhxColliderWorld* world = stage ? stage->ColliderWorld() : nullptr)
        world->RemoveDynamicCollider(id);
}

// ---- summons ----

void BattleActorMgr::OnSkillSummonRespawnEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillSummonRespawnEvent*>(&e);
    if (ev == nullptr) return;
    // As with skill actors, the whole batch is received before the first summon is spawned. The
    // component is used without a null test, so IsUsable has to hold first.
    for (const auto& d : ev->RespawnDatas) {
        if (d && d->CasterPlayer.IsUsable())
            d->CasterPlayer.CasterPlayerComp()->ReceiveRespawnSkillSummonData(d);
    }
    for (const auto& d : ev->RespawnDatas) {
        if (d && d->CasterPlayer.IsUsable()) d->CasterPlayer.CasterPlayerComp()->DoRespawnSkillSummon();
    }
}

void BattleActorMgr::OnSkillSummonChangeEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillSummonChangeEvent*>(&e);
    if (ev == nullptr) return;
    if (auto* s = CompOn<SkillSummonComp>(ev->Mes.ActorId)) {
        s->OnSkillSummonChange(static_cast<float>(ev->Mes.HP), ev->Mes.AttackerId);
    }
}

// Only tells the component; the actor is not removed here. An unknown id or an actor without
// SkillSummonComp is logged as an error.
void BattleActorMgr::OnSkillSummonDismissEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillSummonDismissEvent*>(&e);
    if (ev == nullptr) return;
    orn::Actor* a = Lookup(ev->Mes.ActorId);
    if (a == nullptr) {
        orn::Logger::LogError("no summon actor id:{0}", ev->Mes.ActorId);
        return;
    }
    auto* s = a->CompMgr().GetComp<SkillSummonComp>();
    if (s == nullptr) {
        orn::Logger::LogError("no no summon comp:{0}", ev->Mes.ActorId);
        return;
    }
    s->OnSkillSummonDismiss();
}

void BattleActorMgr::OnSkillSummonReadyEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillSummonReadyEvent*>(&e);
    if (ev == nullptr) return;
    for (const auto& r : ev->Mes) {
        if (auto* s = CompOn<SkillSummonComp>(r.ActorId)) s->OnSkillSummonReady();
    }
}

void BattleActorMgr::OnSkillSummonWarningEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillSummonWarningEvent*>(&e);
    if (ev == nullptr) return;
    for (const auto& d : ev->WarningDatas) {
        if (!d || !d->CasterPlayer.IsUsable()) continue;
        AddToScene(ActorFactory::CreateSkillSummonWarning(*d));
        // Only the trap has a cue here, played at the warning's server position, so it sounds even
        // if the summon itself is not in the scene.
        if (TypeOf(d->CasterPlayer) == "explode_trap") {
            if (const auto* afx =
                    dynamic_cast<const ExplodeTrapAFX*>(d->CasterPlayer.CasterSkillAFXParam.get())) {
                PlayAt(V3::SwapYZ(d->Data.ServerPosition), afx->afx_warning);
            }
        }
        if (auto* s = CompOn<SkillSummonComp>(d->Data.ActorId)) s->OnSkillSummonWarnning();
    }
}

void BattleActorMgr::OnSkillSummonDestroyEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillSummonDestroyEvent*>(&e);
    if (ev == nullptr) return;
    const std::int32_t id = ev->Mes.ActorId;
    orn::Actor* actor = Lookup(id);
    if (actor == nullptr) {
        orn::Logger::LogError("summon actor id:{0}", id);
        return;
    }
    auto* summon = actor->CompMgr().GetComp<SkillSummonComp>();
    if (summon == nullptr || !summon->RespawnData) return;
    const auto data = summon->RespawnData;
    const CasterPlayer& c = data->CasterPlayer;
    AFXControlParam cue = AFXParamHelper::GetAFXDestroy(c.CasterSkillAFXParam.get());
    if (cue.name.empty()) cue = AFXParamHelper::GetAFXExplode(c.CasterSkillAFXParam.get());
    const std::string colour = ColourOf(c);
    const float radius = EffectParamHelper::GetExplodeRadius(c.CasterSkillEffectParam.get());
    // Unlike a skill actor, a summon ends where the event says, not where its scene object stands.
    const eng::Vector3 pos = V3::SwapYZ(ev->Mes.ServerPosition);
    const std::string type = TypeOf(c);
    Explosion ex;
    // Only the mine and the trap have explosion names here. For other summons ex stays empty, so
    // Explode plays the cue alone, without effect or shake.
    if (SFXParamHelper::IsTraceMineSFX(type)) {
        ExplodeRow<TraceMineSFX>(c.CasterSkillSFXParam.get(), radius, colour, false, ex);
    } else if (SFXParamHelper::IsExplodeTrapSFX(type)) {
        ExplodeRow<ExplodeTrapSFX>(c.CasterSkillSFXParam.get(), radius, colour, false, ex);
    }
    Explode(ex, c, pos, cue);
    // The turret is not removed here: Dead leaves its end to the component. Other summons leave
    // the scene at once.
    if (type == "machine_gun_summon") {
        if (auto* turret = dynamic_cast<MachineGunSummonComp*>(summon)) turret->Dead();
    } else if (orn::GameMgr* gm = GameMgrOrNull()) {
        gm->SceneMgr().RemoveActor(static_cast<std::int64_t>(id));
    }
    if (radius > 0) AddSkillExplodeClientCollider(radius, pos);
}

// ---- running skill effects ----

void BattleActorMgr::AddSkillEffectActor(std::int32_t skillId, const std::string& resName,
                                         std::unique_ptr<orn::Actor> actor) {
    if (!actor) return;
    // The old actor must be taken out through RemoveSkillEffectActor, not just overwritten: the
    // map holds only a weak handle, so an overwritten jet would stay in the scene with no entry
    // left to remove it by.
    if (GetSkillEffectActor(skillId, resName) != nullptr) RemoveSkillEffectActor(skillId, resName);
    orn::GameMgr* gm = GameMgrOrNull();
    orn::Actor* added = gm ? gm->SceneMgr().AddActor(std::move(actor)) : nullptr;
    // operator[] creates the inner map, so it is reached only when the scene took the actor; an
    // empty inner map would count as a running effect.
    if (added != nullptr) skillEffectActors[skillId].insert_or_assign(resName, eng::Weak<orn::Actor>(added));
}

orn::Actor* BattleActorMgr::GetSkillEffectActor(std::int32_t skillId, const std::string& resName) const {
    auto it = skillEffectActors.find(skillId);
    if (it == skillEffectActors.end()) return nullptr;
    auto in = it->second.find(resName);
    return in == it->second.end() ? nullptr : in->second.Get();
}

// Counts entries, including any whose actor was freed elsewhere, because a dead handle stays until
// its name is removed or added again.
std::size_t BattleActorMgr::SkillEffectActorCount(std::int32_t skillId) const {
    auto it = skillEffectActors.find(skillId);
    return it == skillEffectActors.end() ? 0 : it->second.size();
}

void BattleActorMgr::RemoveSkillEffectActor(std::int32_t skillId, const std::string& resName) {
    auto it = skillEffectActors.find(skillId);
    if (it == skillEffectActors.end()) return;
    auto in = it->second.find(resName);
    if (in != it->second.end()) {
        orn::Actor* actor = in->second.Get();
        // Taken off the registry before the fade starts, so that a new jet under the same name can
        // be added while the old one is still fading.
        it->second.erase(resName);
        if (actor != nullptr) {
            const std::string id = actor->ID();
            // Works by id, since the actor may already be gone when the callback runs; the string
            // is captured by value for the same reason.
            auto remove = [id] {
                if (orn::GameMgr* gm = GameMgrOrNull()) gm->SceneMgr().RemoveActor(std::string_view(id));
            };
            if (auto* jet = actor->CompMgr().GetComp<FlameThrowerSFXComp>()) {
                jet->Fade(remove);
            } else {
                remove();
            }
        }
    }
    // Keeps the rule that a skill id is present only while it has entries; the snapshot restore
    // and HasSkillEffectActors take the key as the sign of a running effect.
    if (it->second.empty()) skillEffectActors.erase(skillId);
}

void BattleActorMgr::OnSkillEffectStartEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillEffectStartEvent*>(&e);
    if (ev == nullptr || !ev->StartData || !ev->StartData->CasterPlayer.IsUsable()) return;
    const SkillEffectStartData& data = *ev->StartData;
    const CasterPlayer& c = data.CasterPlayer;
    // The animation is requested for every effect type, even when the fire point below is missing.
    c.CasterPlayerComp()->PlayStartSkillEffectAnim(data);
    const Flame flame = FlameOf(c);
    eng::Transform* fp = EffectFirePoint(c, data.Data);
    if (fp == nullptr) return;
    if (!flame.name.empty()) {
        AddSkillEffectActor(data.Data.SkillId, flame.name,
                            ActorFactory::CreateFireJetSfx(fp, fp, flame.name));
    }
    if (!flame.cue.name.empty()) {
        if (orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer()) {
            orn::MultiPlaySoundData req;
            // The loop is tied to the fire point's scene object and runs until it is stopped;
            // OnSkillEffectStopEvent must name the same object and cue to end it.
            req.cachedGo = eng::Weak<eng::SceneObject>(fp->sceneObject());
            req.name = flame.cue.name;
            req.volume = flame.cue.volume;
            req.delay = flame.cue.delay;
            req.loop = true;
            player->Play(req);
        }
    }
}

void BattleActorMgr::OnSkillEffectUpdateEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillEffectUpdateEvent*>(&e);
    if (ev == nullptr || !ev->UpdateData || !ev->UpdateData->CasterPlayer.IsUsable()) return;
    const SkillEffectUpdateData& data = *ev->UpdateData;
    const CasterPlayer& c = data.CasterPlayer;
    if (!data.Data.EffectStart) return;
    const EffectStart& start = *data.Data.EffectStart;
    const std::string type = TypeOf(c);
    BattleModel* model = BattleHelper::Model();
    if (model != nullptr && start.CasterId == model->LocalPlayerId && !type.empty()) {
        auto row = effect_types::GetById(type);
        orn::Actor* local = BattleHelper::LocalPlayerActor();
        auto* energy = local ? local->CompMgr().GetComp<HoldTriggerSkillEnergyComp>() : nullptr;
        // Each update event takes energy once, only on the caster's own client and only for
        // effects triggered by holding.
        if (row && row->effect_trigger == "hold" && energy != nullptr) energy->Minus(start.SkillId);
    }
    if (type != "flame_thrower") return;
    const eng::Vector3 p = V3::SwapYZ(data.Data.ServerPosition);
    orn::Actor* casterAct = c.CasterPlayerAct();
    PlayerComp* caster = c.CasterPlayerComp();
    if (casterAct == nullptr || casterAct->Go() == nullptr || caster == nullptr || caster->Go() == nullptr)
        return;
    eng::Vector3 v = p - casterAct->Go()->transform()->position();
    // Height is dropped here and for w, so that both lengths are measured on the ground.
    v.y = 0;
    const auto* flame = dynamic_cast<const flame_thrower*>(c.CasterSkillEffectParam.get());
    if (flame == nullptr) return;
    eng::Transform* fp = EffectFirePoint(c, start);
    if (fp == nullptr) return;
    eng::Vector3 w = fp->position() - caster->Go()->transform()->position();
    w.y = 0;
    const float reach = flame->range + w.magnitude();
    // reach runs from the tank's position past the fire point to the end of the flame. With range
    // 10 and the fire point 2 out, a server position 6 away gives 6 / 12 = 0.5 and a jet of length
    // 5; 15 away is clamped to 1 and gives the full 10. A zero reach counts as 1.
    const float ratio = reach > 0 ? std::clamp(v.magnitude() / reach, 0.0f, 1.0f) : 1.0f;
    if (dynamic_cast<const FlameThrowerSFX*>(c.CasterSkillSFXParam.get()) == nullptr) return;
    const Flame f = FlameOf(c);
    orn::Actor* jet = GetSkillEffectActor(start.SkillId, f.name);
    if (auto* comp = jet ? jet->CompMgr().GetComp<FlameThrowerSFXComp>() : nullptr)
        comp->SetLength(flame->range * ratio);
}

void BattleActorMgr::OnSkillEffectStopEvent(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillEffectStopEvent*>(&e);
    if (ev == nullptr || !ev->StopData || !ev->StopData->CasterPlayer.IsUsable()) return;
    const SkillEffectStopData& data = *ev->StopData;
    const CasterPlayer& c = data.CasterPlayer;
    c.CasterPlayerComp()->PlayStopSkillEffectAnim(data);
    if (!data.Data.EffectStart) return;
    const std::int32_t skillId = data.Data.EffectStart->SkillId;
    const Flame f = FlameOf(c);
    orn::Actor* jet = GetSkillEffectActor(skillId, f.name);
    auto* sfx = jet ? jet->CompMgr().GetComp<CommonSfx>() : nullptr;
    eng::Transform* target = sfx ? sfx->PosTarget() : nullptr;
    // The jet has to be looked up before it is removed, because its position target leads back to
    // the object the looping sound was tied to. Without a live jet no stop request is sent.
    if (target != nullptr && !f.cue.name.empty()) {
        if (orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer()) {
            orn::MultiStopSoundData req;
            req.cachedGo = eng::Weak<eng::SceneObject>(target->sceneObject());
            req.name = f.cue.name;
            player->Stop(req);
        }
    }
    // Runs even if the jet itself is already gone, so that its dead entry leaves the registry.
    if (!f.name.empty()) RemoveSkillEffectActor(skillId, f.name);
}

} // namespace skarn
