// The player component's skill casts: attack animations with their blend and cadence, muzzle effects and
// cues at the fire points, the local camera shake, the projectiles and summons, hold energy, the barrel and
// the skill freeze.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/actors/AudioComp.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/skills/SkillComp.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/data/Tables.h"
#include "game/data/params/AFXParams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {

// Null when there is no App instance, so each user in this file tests the result before it touches
// the scene or the event manager.
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// A cast without a level-up row gives an empty type, which equals none of the type names compared
// below.
std::string TypeOf(const CasterPlayer& c) {
    return c.CasterSKillLevelUp ? c.CasterSKillLevelUp->effect_type : std::string();
}

// Whole milliseconds for a timer, halves to even.
int Millis(float seconds) {
    // Widening to double before the multiplication keeps the product exact enough for the halves
    // rule: 0.0625 s is 62.5 and gives 62, 0.1875 s is 187.5 and gives 188.
    return orn::SaturateCast<int>(std::nearbyint(static_cast<double>(seconds) * 1000.0));
}

// An empty cue name, a null object or a missing battle sound player makes the call do nothing, so
// callers can hand over looked-up values without testing them first. The request refers to the
// object only weakly.
void PlayCueOn(eng::SceneObject* go, const AFXControlParam& cue, bool loop = false) {
    if (cue.name.empty() || go == nullptr) return;
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (player == nullptr) return;
    orn::MultiPlaySoundData req;
    req.cachedGo = eng::Weak<eng::SceneObject>(go);
    req.name = cue.name;
    req.loop = loop;
    req.volume = cue.volume;
    req.delay = cue.delay;
    player->Play(req);
}

// Hands the actor to the scene manager and returns its id as the handle for a later RemoveById.
// The id is read before the move because the pointer is empty afterwards. An empty string means
// that nothing was added.
std::string AddEffect(std::unique_ptr<orn::Actor> actor) {
    orn::GameMgr* gm = Gm();
    if (!actor || gm == nullptr) return {};
    std::string id = actor->ID();
    return gm->SceneMgr().AddActor(std::move(actor)) != nullptr ? id : std::string();
}

// An empty id is skipped, which lets the result of a failed AddEffect be passed in as it is.
void RemoveById(const std::string& id) {
    if (orn::GameMgr* gm = Gm(); gm != nullptr && !id.empty())
        gm->SceneMgr().RemoveActor(std::string_view(id));
}

skill_basic::Ptr BasicRow(const CasterPlayer& c) {
    return c.CasterSkill.SkillConfId ? skill_basic::GetById(*c.CasterSkill.SkillConfId) : nullptr;
}

bool IsBallSkill(const CasterPlayer& c) {
    auto row = c.CasterSkill.SkillConfId ? skill_basic::GetById(*c.CasterSkill.SkillConfId) : nullptr;
    return row && row->category == "football";
}

// The muzzle effect's name of a spawn's skill (formatted with the camp colour), empty for other types.
std::string MuzzleName(const CasterPlayer& c, const std::string& type, const std::string& colour) {
    // The type picks which SFX class to expect. A parameter object of another class makes the cast
    // null, leaves the format empty and so yields no muzzle effect.
    const SFXParam* sfx = c.CasterSkillSFXParam.get();
    std::string format;
    if (EffectParamHelper::IsMachineGunEffect(type)) {
        if (const auto* p = dynamic_cast<const MachineGunBulletSFX*>(sfx)) format = p->sfx_muzzle;
    } else if (type == "sniper_bounce") {
        // Tested ahead of the general sniper branch, so this type is read through its own SFX
        // class even if IsSniperEffect accepts it too.
        if (const auto* p = dynamic_cast<const SniperBounceBulletSFX*>(sfx)) format = p->sfx_muzzle;
    } else if (EffectParamHelper::IsSniperEffect(type)) {
        if (const auto* p = dynamic_cast<const SniperBulletSFX*>(sfx)) format = p->sfx_muzzle;
    }
    return format.empty() ? std::string() : BattleHelper::FormatResName(format, colour);
}

} // namespace

// ---- cast end ----

void PlayerComp::OnActorEndCastSkill(const SCEndCastSkillData& data) {
    const CasterPlayer& c = data.CasterPlayer;
    if (!c.IsUsable()) return;
    // Audio is told of the cast before the type is looked at, so it also hears of skills that
    // match none of the branches below.
    if (auto* audio = Comp<skarn::AudioComp>()) audio->OnActorCastSkill(data.Data.SkillId);
    const std::string type = TypeOf(c);
    const float delay = EffectParamHelper::GetDelay(c.CasterSkillEffectParam.get());
    const float cadence = EffectParamHelper::GetCadence(c.CasterSkillEffectParam.get());
    // A sling with a delay starts its first throw here, at the end of the cast, so that the arm is
    // already moving when the projectile spawns. A sling with zero delay is left to
    // PlayRespawnSkillActorAnim, which throws at the spawn itself; starting it here as well would
    // play the throw twice.
    if (delay > 0 && EffectParamHelper::IsSlingEffect(type)) {
        SlingFire(BattleHelper::IsSkillUsingAvatarPoint(c.CasterSkill.SkillConfId.value_or(std::string())),
                  IsBallSkill(c), cadence);
    } else if (type == "air_strike") {
        AirStrikeFire(data);
    } else if (type == "teleport") {
        TeleportBegin(data);
    }
}

void PlayerComp::OnActorStopSkill(std::int32_t skillId) {
    if (auto* audio = Comp<skarn::AudioComp>()) audio->OnActorStopSkill(skillId);
}

// The blend is taken when the throw starts, not when it was scheduled, so a throw from the timer
// in PlayRespawnSkillActorAnim uses the barrel direction of that moment.
void PlayerComp::SlingFire(bool avatarSling, bool isBallSkill, float cad) {
    if (auto* anim = Comp<TankAnimatorComp>())
        anim->SlingAtk(GetTankBodyAndBarrelBlend(), avatarSling, isBallSkill, cad);
}

float PlayerComp::CurrentBarrelDegY() const {
    return barrelControl_ ? barrelControl_->CurrentBarrelDegY() : 0.0f;
}

// Gives the barrel's angle relative to the body as a fraction of a full turn, which the attack
// animations use as their direction blend. With the body at 300 and the barrel at 30 degrees, the
// barrel is lifted to 390 and the result is 90 / 360 = 0.25. A missing root or barrel control
// counts as 0 degrees.
float PlayerComp::GetTankBodyAndBarrelBlend() const {
    eng::Transform* root = tankRoot_.Get();
    float a = root ? root->eulerAngles().y : 0.0f;
    if (a < 0) a += 360;
    float b = CurrentBarrelDegY();
    if (b < 0) b += 360;
    // Lifting the barrel by a turn when it lies below the body keeps the difference from going
    // negative, where the clamp would flatten it to 0.
    if (b < a) b += 360;
    // Each angle is corrected by at most one turn, so the clamp catches inputs further out and
    // keeps the blend within 0 to 1.
    return std::clamp((b - a) / 360.0f, 0.0f, 1.0f);
}

void PlayerComp::AirStrikeFire(const SCEndCastSkillData& data) {
    const CasterPlayer& c = data.CasterPlayer;
    const auto* sfx = dynamic_cast<const AirStrikeSFX*>(c.CasterSkillSFXParam.get());
    if (sfx == nullptr || sfx->sfx_muzzle.empty()) return;
    TankLogicHangingPoint* hp = HangingPoint();
    eng::Transform* p1 = hp ? hp->GetFireTransform("Special1") : nullptr;
    eng::Transform* p2 = hp ? hp->GetFireTransform("Special2") : nullptr;
    // Both points are required together, and each needs a child because GetChild(0) is passed on
    // below. If one is missing, neither flash appears and the animation is not started either.
    if (p1 == nullptr || p2 == nullptr || p1->childCount() == 0 || p2->childCount() == 0) return;
    const std::string name =
        BattleHelper::FormatResName(sfx->sfx_muzzle, BattleHelper::GetColorByCamp(Camp()));
    // Only the ids are kept, since the scene manager has taken the actors over. The callback
    // captures them by value, and an id left empty by a failed add is ignored on removal.
    const std::string id1 = AddEffect(ActorFactory::CreateCommonSfx(p1, p1, name, p1->GetChild(0), false));
    const std::string id2 = AddEffect(ActorFactory::CreateCommonSfx(p2, p2, name, p2->GetChild(0), false));
    if (auto* anim = Comp<TankAnimatorComp>()) {
        // The flashes go at the animation's end, whether or not the tank is still there.
        anim->AirStrikeAtk([id1, id2] {
            RemoveById(id1);
            RemoveById(id2);
        });
    }
}

void PlayerComp::TeleportBegin(const SCEndCastSkillData& data) {
    const CasterPlayer& c = data.CasterPlayer;
    eng::SceneObject* go = Go();
    eng::Transform* t = go ? go->transform() : nullptr;
    // The effect and the cue below are independent: each plays when its own parameter object has
    // the teleport class, so a skill may have one without the other.
    if (const auto* sfx = dynamic_cast<const TeleportSFX*>(c.CasterSkillSFXParam.get());
        sfx != nullptr && !sfx->sfx_teleport_begin.empty() && t != nullptr) {
        AddEffect(ActorFactory::CreateCommonSfx(t, t, sfx->sfx_teleport_begin, true, nullptr));
    }
    if (const auto* afx = dynamic_cast<const TeleportAFX*>(c.CasterSkillAFXParam.get()))
        PlayCueOn(go, afx->afx_teleport);
}

void PlayerComp::OnSkillTeleport(const SkillTeleportData& data) {
    if (!data.CasterPlayer.IsUsable()) return;
    TeleportEnd(data);
}

void PlayerComp::TeleportEnd(const SkillTeleportData& data) {
    // The status is applied before the effect is looked up, so it takes hold even when the skill
    // has no end effect or the object is gone.
    if (EntityComp* e = entityComp()) e->SetStatus(data.Status);
    eng::SceneObject* go = Go();
    eng::Transform* t = go ? go->transform() : nullptr;
    const auto* sfx = dynamic_cast<const TeleportSFX*>(data.CasterPlayer.CasterSkillSFXParam.get());
    if (sfx != nullptr && !sfx->sfx_teleport_end.empty() && t != nullptr) {
        AddEffect(ActorFactory::CreateCommonSfx(t, t, sfx->sfx_teleport_end, true, nullptr));
    }
}

// ---- projectiles and summons ----

void PlayerComp::ReceiveRespawnSkillActorData(
    const std::shared_ptr<const SkillActorRespawnData>& respawnData) {
    // These checks are what allow DoRespawnSkillActor to dereference the data and its CasterPlayer
    // without testing again. Data queued by another route would have to meet the same conditions.
    if (!respawnData || !respawnData->IsUsable() || !respawnData->CasterPlayer) return;
    const std::int32_t skillId = respawnData->CasterPlayer->CasterSkill.SkillId;
    // Spawns wait here grouped by skill id until DoRespawnSkillActor runs. The grouping decides
    // what shares one animation and one muzzle flash.
    respawnSkillActorDataDic[skillId].push_back(respawnData);
}

void PlayerComp::ReceiveRespawnSkillSummonData(
    const std::shared_ptr<const SkillSummonRespawnData>& respawnData) {
    // CasterPlayer is a plain member here and a pointer in the skill actor data, hence the
    // different test.
    if (!respawnData || !respawnData->CasterPlayer.IsUsable()) return;
    const std::int32_t skillId = respawnData->CasterPlayer.CasterSkill.SkillId;
    respawnSkillSummonDataDic[skillId].push_back(respawnData);
}

void PlayerComp::DoRespawnSkillActor() {
    // The whole map is swapped for an empty one before the loop. A spawn that arrives while the
    // lists are worked through lands in the new map and waits for the next call, instead of
    // changing the container under iteration.
    auto lists = std::exchange(respawnSkillActorDataDic, {});
    const std::string colour = BattleHelper::GetColorByCamp(Camp());
    for (auto& [skillId, list] : lists) {
        (void)skillId;
        if (list.empty()) continue;
        // The first spawn stands for its whole group: animation, shake and flashes are taken from
        // it once, while the loop at the end handles each spawn. Five projectiles of one skill id
        // received together therefore give five actors but a single attack animation.
        const SkillActorRespawnData& first = *list.front();
        const CasterPlayer& c = *first.CasterPlayer;
        const std::string type = TypeOf(c);
        PlayRespawnSkillActorAnim(first);
        const std::string muzzle = MuzzleName(c, type, colour);
        const AFXControlParam cue = AFXParamHelper::GetAFXMuzzle(c.CasterSkillAFXParam.get());
        const auto& shake = c.CasterSkillCamShakeParam;
        // The shake is meant for the player's own view, so casts of other tanks do not emit it.
        if (shake && shake->cs_muzzle && IsLocal()) {
            // The server position has its second and third axes swapped before use as a scene
            // position. Position and shake settings are copied into the timer's action, as the
            // respawn data may be released before the delay is over.
            const eng::Vector3 at = orn::Vector3Extension::SwapYZ(first.Data.ServerPostion);
            const CamShakeControlParam cs = *shake->cs_muzzle;
            orn::CoroutineMgr::SetTimeout(
                orn::SafeAction::Wrap<>(this,
                                        [at, cs] {
                                            if (orn::GameMgr* gm = Gm())
                                                gm->EventMgr().EmitEvent(
                                                    BattleCameraShakeEvent(at, cs.name, cs.magnitude));
                                        }),
                Millis(cs.delay));
        }
        const skill_basic::Ptr basic = BasicRow(c);
        const std::vector<std::string>* points = basic ? &basic->binding_points : nullptr;
        TankLogicHangingPoint* hp = HangingPoint();
        // Plays the muzzle effect and the cue at one binding point of the skill. The index comes
        // from the spawn data, so it is kept signed and checked at both ends before the cast to
        // size_t; an index out of range, a missing row or an unknown point is skipped without a
        // flash.
        auto flash = [&](std::int64_t index) {
            if (points == nullptr || hp == nullptr || index < 0 ||
                index >= static_cast<std::int64_t>(points->size()))
                return;
            eng::Transform* fp = hp->GetFireTransform((*points)[static_cast<std::size_t>(index)]);
            if (fp == nullptr) return;
            if (!muzzle.empty()) AddEffect(ActorFactory::CreateCommonSfx(fp, fp, muzzle, true, nullptr));
            PlayCueOn(fp->sceneObject(), cue);
        };
        const std::int64_t index = first.Data.CastOffsetIndex;
        flash(index);
        if (type == "machine_gun_dual") {
            const auto* dual = dynamic_cast<const machine_gun_dual*>(c.CasterSkillEffectParam.get());
            if (dual != nullptr && !dual->fire_by_turn && points != nullptr) {
                // A dual gun that does not alternate fires from the mirrored point too, counted
                // from the other end of the list: with 2 points, index 0 also flashes 1; with 4
                // points, index 1 also flashes 2.
                flash(static_cast<std::int64_t>(points->size()) - 1 - index);
            }
        }
        orn::GameMgr* gm = Gm();
        for (const auto& spawn : list) {
            // A false result drops this spawn entirely: no actor is created and no hold energy is
            // spent for it.
            if (!ActorFactory::RemoveStaleActor(spawn->Data.ActorId)) continue;
            if (auto actor = ActorFactory::CreateSkillActor(spawn); actor && gm != nullptr) {
                gm->SceneMgr().AddActor(std::move(actor));
            }
            // Energy is taken once per spawn, not once per group, and does not depend on whether
            // an actor could be created.
            if (IsLocal()) SpendHoldEnergy(TypeOf(*spawn->CasterPlayer), spawn->Data.SkillId);
        }
    }
}

void PlayerComp::DoRespawnSkillSummon() {
    // Same swap as for the skill actors, but summons get no cast animation, flash or shake from
    // here.
    auto lists = std::exchange(respawnSkillSummonDataDic, {});
    orn::GameMgr* gm = Gm();
    for (auto& [skillId, list] : lists) {
        (void)skillId;
        for (const auto& spawn : list) {
            if (!ActorFactory::RemoveStaleActor(spawn->Data.ActorId)) continue;
            if (auto actor = ActorFactory::CreateSkillSummon(spawn); actor && gm != nullptr) {
                gm->SceneMgr().AddActor(std::move(actor));
            }
            if (IsLocal()) SpendHoldEnergy(TypeOf(spawn->CasterPlayer), spawn->Data.SkillId);
        }
    }
}

// Only effect types whose table row names "hold" as the trigger use up energy. An empty type skips
// the table lookup, and a tank without the energy component is left alone.
void PlayerComp::SpendHoldEnergy(const std::string& effectType, std::int32_t skillId) {
    auto row = effectType.empty() ? nullptr : effect_types::GetById(effectType);
    if (!row || row->effect_trigger != "hold") return;
    if (auto* energy = Comp<HoldTriggerSkillEnergyComp>()) energy->Minus(skillId);
}

void PlayerComp::PlayRespawnSkillActorAnim(const SkillActorRespawnData& respawnData) {
    const CasterPlayer& c = *respawnData.CasterPlayer;
    const std::string type = TypeOf(c);
    const EffectParam* p = c.CasterSkillEffectParam.get();
    auto* anim = Comp<TankAnimatorComp>();
    if (EffectParamHelper::IsMachineGunEffect(type)) {
        MachineGunFire(p);
    } else if (EffectParamHelper::IsSniperEffect(type) && type != "sniper_air") {
        SniperFire(respawnData);
    } else if (EffectParamHelper::IsSlingEffect(type)) {
        const float delay = EffectParamHelper::GetDelay(p);
        const float cadence = EffectParamHelper::GetCadence(p);
        const bool avatar =
            BattleHelper::IsSkillUsingAvatarPoint(c.CasterSkill.SkillConfId.value_or(std::string()));
        const bool ball = IsBallSkill(c);
        // With no delay, the throw and the projectile start together.
        if (delay == 0) {
            SlingFire(avatar, ball, cadence);
        } else if (!respawnData.Data.LastRound) {
            // The next throw starts `delay` before its projectile spawns.
            orn::CoroutineMgr::SetTimeout(
                orn::SafeAction::Wrap<>(this,
                                        [this, avatar, ball, cadence] { SlingFire(avatar, ball, cadence); }),
                Millis(cadence - delay));
        }
    } else if (type == "flag_missile") {
        if (anim != nullptr) anim->FlagMissileAtk();
    } else if (type == "sniper_air") {
        if (anim != nullptr) anim->SniperAirAtk(EffectParamHelper::GetCadence(p));
    }
}

void PlayerComp::MachineGunFire(const EffectParam* param) {
    float interval = 0.1f;
    // MachineGunAtk writes the dual parameter only for values from 0 to 1, so -1 tells it to leave
    // that parameter alone. A dual gun passes 1.
    float side = -1;
    if (const auto* dual = dynamic_cast<const machine_gun_dual*>(param)) {
        interval = dual->cadence, side = 1;
    } else if (const auto* common = dynamic_cast<const machine_gun_common*>(param)) {
        interval = common->cadence;
    }
    if (auto* anim = Comp<TankAnimatorComp>()) anim->MachineGunAtk(interval, side);
}

void PlayerComp::SniperFire(const SkillActorRespawnData& respawnData) {
    auto* anim = Comp<TankAnimatorComp>();
    if (anim == nullptr) return;
    const float blend = GetTankBodyAndBarrelBlend();
    const float interval =
        EffectParamHelper::GetCadence(respawnData.CasterPlayer->CasterSkillEffectParam.get());
    // Only a positive cadence is worth fitting the clip to; otherwise the overload without an
    // interval leaves the animator's speed untouched.
    if (interval > 0) {
        anim->SniperAtk(blend, interval);
    } else {
        anim->SniperAtk(blend);
    }
}

// ---- lasting effects, ball, sling aim ----

void PlayerComp::PlayStartSkillEffectAnim(const SkillEffectStartData& data) {
    if (!data.CasterPlayer.IsUsable()) return;
    // Raises a looping state that lasts until PlayStopSkillEffectAnim clears it, so the two calls
    // have to come in pairs.
    if (auto* anim = Comp<TankAnimatorComp>()) anim->StartLoopAtk();
}

void PlayerComp::PlayStopSkillEffectAnim(const SkillEffectStopData& data) {
    if (!data.CasterPlayer.IsUsable()) return;
    if (auto* anim = Comp<TankAnimatorComp>()) anim->StopLoopAtk();
}

void PlayerComp::OnCatchBall() {
    // The holding pose also ends without OnDropBall when the ball is thrown, because SlingAtk
    // clears the same flag.
    if (auto* anim = Comp<TankAnimatorComp>()) anim->SetHolding(true);
}
void PlayerComp::OnDropBall() {
    if (auto* anim = Comp<TankAnimatorComp>()) anim->SetHolding(false);
}
void PlayerComp::StartSlingAim() {
    if (auto* anim = Comp<TankAnimatorComp>()) anim->StartSlingAim();
}
void PlayerComp::StopSlingAim() {
    if (auto* anim = Comp<TankAnimatorComp>()) anim->StopSlingAim();
}

// ---- barrel and freeze ----

void PlayerComp::ChangeBarrelByServer(eng::Vector2 dir) {
    if (barrelControl_) barrelControl_->ChangeBarrelByServer(dir);
}

void PlayerComp::OnChoosingSkillDir(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ChoosingSkillDirEvent*>(&e);
    // The event names the tank it is for, so a component ignores directions chosen for other
    // actors.
    if (ev == nullptr || ev->ActorId != playerData_.actorId || !barrelControl_) return;
    // The factor is 180 / pi, turning radians into degrees, with the sign reversed: a quarter turn
    // of 1.5708 becomes about -90.
    const float rot = BattleHelper::ScreenDirVecToWorldRotation(ev->Dir) * -57.29578f;
    const bool changed = barrelControl_->ChangeBarrel(rot);
    // Only the local player reports its barrel, and only after ChangeBarrel says that something
    // changed, so repeating the same aim sends no further messages. What goes out is the screen
    // direction, not the angle derived from it.
    if (!IsLocal() || !changed) return;
    orn::GameMgr* gm = Gm();
    if (auto* net = gm ? dynamic_cast<BattleNetworkController*>(gm->GetController("BattleNetworkController"))
                       : nullptr) {
        net->SendChangeBarrel(ev->Dir.x, ev->Dir.y);
    }
}

// Counts the freeze down by the match clock. Without a stage or a clock the step is 0 and the
// freeze stays as it is.
void PlayerComp::UpdateSkillFreeze() {
    if (SkillEffectFreeze == 0) return;
    IBattleStage* s = BattleHelper::Stage();
    MatchClock* clock = s ? s->Clock() : nullptr;
    const float dt = clock ? clock->DeltaTime() : 0.0f;
    // Stopping at exactly 0 is what the equality test at the top relies on: 0.05 s left and a step
    // of 0.1 s give 0, not -0.05.
    SkillEffectFreeze = std::max(0.0f, SkillEffectFreeze - dt);
}

// ---- late-bound helper ----

PlayerComp* BattleHelper::GetCasterPlayerComp(std::int32_t casterId) {
    // Resolves an id to the player component behind it. A tank answers for itself; a skill actor
    // is followed through its respawn data to the caster that launched it. Other actor types, an
    // unknown id or a skill actor without respawn data give null, which callers must expect.
    orn::GameMgr* gm = Gm();
    orn::Actor* a = gm ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(casterId)) : nullptr;
    if (a == nullptr || !a->Type()) return nullptr;
    if (*a->Type() == "tank") return a->CompMgr().GetComp<PlayerComp>();
    if (*a->Type() == "skill_actor") {
        auto* skill = a->CompMgr().GetComp<SkillComp>();
        if (skill != nullptr && skill->RespawnData && skill->RespawnData->CasterPlayer) {
            return skill->RespawnData->CasterPlayer->CasterPlayerComp();
        }
    }
    return nullptr;
}

} // namespace skarn
