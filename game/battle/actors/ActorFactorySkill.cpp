// The skill half of the actor factory: projectiles, summons, warnings and effect actors.
#include "game/battle/actors/ActorFactory.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedField.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/ServerStateComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/EffectBounds.h"
#include "game/battle/skills/EntityBezierTweenerComp.h"
#include "game/battle/skills/GetItemEffect.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "game/battle/skills/SkillActorComps.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"

namespace skarn {

namespace {

using V3 = orn::Vector3Extension;
using RespawnPtr = std::shared_ptr<const SkillActorRespawnData>;
using SummonPtr = std::shared_ptr<const SkillSummonRespawnData>;

// Names the build path of a projectile; several effect types may share one. A new value needs a
// row in the table below and a case in CreateSkillActor, where a value without a case ends in a
// null actor.
enum class SkillBuilder {
    MachineGun,
    Sniper,
    SniperBounce,
    Artillery,
    Grenade,
    FlagMissile,
    AirStrike,
    Nova
};
// The same scheme for summons. A value without a case in CreateSkillSummon ends in the warning
// about unexpected parameters.
enum class SummonBuilder { TraceMine, ExplodeTrap, MachineGunSummon };

// The two effect-type tables, built on first use.
struct BuilderTables {
    // Both stay empty until their accessor is first called, so assigning a fresh struct is enough
    // to forget them.
    std::optional<std::unordered_map<std::string, SkillBuilder>> skill;
    std::optional<std::unordered_map<std::string, SummonBuilder>> summon;

    // The reference points into the optional and is good until ResetForTest. The key
    // machine_gun_summon is in both tables on purpose: here it stands for the bullets, in the
    // summon table for the gun that is placed.
    const std::unordered_map<std::string, SkillBuilder>& Skill() {
        if (!skill) {
            skill.emplace(std::unordered_map<std::string, SkillBuilder>{
                {"machine_gun_common", SkillBuilder::MachineGun},
                {"machine_gun_dual", SkillBuilder::MachineGun},
                {"machine_gun_summon", SkillBuilder::MachineGun},
                {"sniper_burst", SkillBuilder::Sniper},
                {"sniper_common", SkillBuilder::Sniper},
                {"sniper_dual", SkillBuilder::Sniper},
                {"sniper_dual_burst", SkillBuilder::Sniper},
                {"sniper_air", SkillBuilder::Sniper},
                {"sniper_charge", SkillBuilder::Sniper},
                {"sniper_bounce", SkillBuilder::SniperBounce},
                {"artillery", SkillBuilder::Artillery},
                {"grenade", SkillBuilder::Grenade},
                {"flag_missile", SkillBuilder::FlagMissile},
                {"air_strike", SkillBuilder::AirStrike},
                {"nova", SkillBuilder::Nova}});
        }
        return *skill;
    }
    const std::unordered_map<std::string, SummonBuilder>& Summon() {
        if (!summon) {
            summon.emplace(std::unordered_map<std::string, SummonBuilder>{
                {"trace_mine", SummonBuilder::TraceMine},
                {"explode_trap", SummonBuilder::ExplodeTrap},
                {"machine_gun_summon", SummonBuilder::MachineGunSummon}});
        }
        return *summon;
    }
};

// One instance for the whole program, constructed on the first call.
BuilderTables& Tables() {
    static BuilderTables t;
    return t;
}

// An empty result means the caster has no level row; the creators treat it like an effect type
// they do not know.
std::string EffectTypeOf(const CasterPlayer& c) {
    return c.CasterSKillLevelUp ? c.CasterSKillLevelUp->effect_type : std::string();
}

std::string ColourOf(const CasterPlayer& c) {
    // A caster without player data is coloured as camp 0, so a template name can still be formed.
    return BattleHelper::GetColorByCamp(c.CasterPlayerData ? c.CasterPlayerData->camp : 0);
}

void Unexpected(std::string_view type) {
    orn::Logger::LogWarning("unexpected skill params:{0}", type);
}

// Null both for an absent parameter and for one of another class, so a single test in the caller
// covers the two cases.
template <class T> const T* As(const std::shared_ptr<const EffectParam>& p) {
    return dynamic_cast<const T*>(p.get());
}
template <class T> const T* As(const std::shared_ptr<const SFXParam>& p) {
    return dynamic_cast<const T*>(p.get());
}

std::unique_ptr<orn::Actor> NewActor(std::int32_t actorId, std::string_view type) {
    auto actor = std::make_unique<orn::Actor>();
    // Name and id are the same decimal text. RemoveStaleActor turns a number into the same form,
    // which is how it finds an actor made here.
    const std::string id = std::to_string(actorId);
    actor->SetName(id);
    actor->SetID(id);
    actor->SetType(std::string(type));
    actor->SetActive(true);
    return actor;
}

// Takes the server's vectors unchanged, whereas collider centres and effect positions are passed
// through SwapYZ. A null body, the result of having no physics world, is left alone.
void SetBodyTransform(const std::shared_ptr<phxBody>& body, eng::Vector3 pos, eng::Vector3 fwd) {
    if (!body) return;
    body->SetPosition(phxVect3(pos));
    body->SetForward3D(phxVect3(fwd));
}

// Adds a moving sphere. The centre has to be in the swapped axes already, and the collider's id is
// the actor id in decimal, the form in which Stops compares it with the caster.
void AddSphereCollider(orn::Actor& actor, std::int32_t actorId, eng::Vector3 center, float radius, int mask,
                       int collisionMask) {
    auto collider = std::make_shared<ClientSpherePhxCollider>(std::to_string(actorId));
    collider->SetCenter(center);
    collider->SetRadius(radius);
    collider->SetMask(mask);
    collider->SetCollisionMask(collisionMask);
    auto comp = std::make_unique<ClientSpherePhxColliderComp>(collider);
    comp->Static = false;
    actor.CompMgr().AddComp(std::move(comp));
}

void AddServerSynCollider(orn::Actor& actor, std::int32_t actorId, eng::Vector3 serverPos,
                          const EffectParam* p) {
    // Only grass is in this collision mask, so tanks and barriers are not among the things these
    // spheres look for; the locally flown bullet lists them itself.
    AddSphereCollider(actor, actorId, V3::SwapYZ(serverPos), EffectParamHelper::GetBulletRadius(p),
                      ClientPhxCollisionMask::SKILL_ACTOR_SERVER_SYN, ClientPhxCollisionMask::GRASS);
}

std::unique_ptr<EntityComp> Entity(std::shared_ptr<phxBody> body, bool constrainXZ) {
    // The body may be null; the entity component is created regardless.
    auto e = std::make_unique<EntityComp>(std::move(body));
    e->ControlRotationConstraintXZ = constrainXZ;
    return e;
}

phxWorld* World() {
    return BattleHelper::PhxWorld();
}

} // namespace

namespace {

// An effect has no id in the match records, so a fresh GUID serves as both name and id and cannot
// clash with a numbered actor.
std::unique_ptr<orn::Actor> NewEffectActor() {
    auto actor = std::make_unique<orn::Actor>();
    const std::string id = orn::SysUtil::CreateGUID();
    actor->SetName(id);
    actor->SetID(id);
    actor->SetType(std::string("effect"));
    return actor;
}

void LoadPooled(orn::Actor& actor, const std::string& res) {
    auto loader = std::make_unique<ObjectPoolLoader>();
    // The actor owns the loader before loading starts; the raw pointer only serves to make the
    // call. The parameter object ends with this function.
    ObjectPoolLoader* raw = loader.get();
    actor.SetLoader(std::move(loader));
    const ObjectPoolLoaderParam param(res);
    raw->Load(&param);
}

template <class C, class... Args> std::unique_ptr<orn::Actor> Effect(const std::string& res, Args&&... args) {
    // Tested before the component is constructed, so a refused effect creates nothing. The
    // remaining arguments go unchanged to the constructor of C, which lets the short overloads
    // below share this code.
    if (res.empty()) return nullptr;
    auto actor = NewEffectActor();
    actor->CompMgr().AddComp(std::make_unique<C>(std::forward<Args>(args)...));
    LoadPooled(*actor, res);
    return actor;
}

// The template of a server-synchronised projectile: the caster's field of class S, in its camp colour.
template <class S> std::optional<std::string> ProjectileRes(const CasterPlayer& c, std::string S::*field) {
    // No value means the caster's effects are of another class than S. An empty template name is a
    // different case and is returned as a value.
    const S* sfx = As<S>(c.CasterSkillSFXParam);
    if (sfx == nullptr) return std::nullopt;
    return BattleHelper::FormatResName(sfx->*field, ColourOf(c));
}

// A projectile moved by the server's updates: body, components in the builder's order, template.
template <class Comp, class S>
std::unique_ptr<orn::Actor> ServerSynActor(const RespawnPtr& data, std::string_view type,
                                           std::shared_ptr<phxBody> body, bool constrainXZ,
                                           std::string S::*field, float novaRadius = 0) {
    // Dereferenced without a test: CreateSkillActor has already made sure that the record and its
    // caster exist.
    const CasterPlayer& c = *data->CasterPlayer;
    // Resolved before the actor is made, so parameters of the wrong class end the call with a
    // warning and no half-built actor.
    auto res = ProjectileRes<S>(c, field);
    if (!res) {
        Unexpected(type);
        return nullptr;
    }
    const SkillActorSpawn& d = data->Data;
    auto actor = NewActor(d.ActorId, "skill_actor");
    SetBodyTransform(body, d.ServerPostion, d.ServerForward);
    auto& comps = actor->CompMgr();
    // Decided at compile time from the component class. The order matters because a component
    // starts as it is added and may look up those before it.
    if constexpr (std::is_same_v<Comp, SlingBallComp> || std::is_same_v<Comp, NovaComp>) {
        // Sling balls and novas: collider first, their component, then the entity.
        AddServerSynCollider(*actor, d.ActorId, d.ServerPostion, c.CasterSkillEffectParam.get());
        if constexpr (std::is_same_v<Comp, SlingBallComp>) {
            // The body is copied here and moved into the entity afterwards. With the move first,
            // the sling ball would receive a null body.
            comps.AddComp(std::make_unique<SlingBallComp>(body, data));
        } else {
            comps.AddComp(std::make_unique<Comp>(novaRadius, data));
        }
        comps.AddComp(Entity(std::move(body), constrainXZ));
    } else {
        (void)constrainXZ;
        (void)novaRadius;
        // The other projectiles never constrain the rotation, whatever the caller passed;
        // constrainXZ and novaRadius count only in the branch above.
        comps.AddComp(Entity(std::move(body), false));
        AddServerSynCollider(*actor, d.ActorId, d.ServerPostion, c.CasterSkillEffectParam.get());
        comps.AddComp(std::make_unique<Comp>(data));
    }
    // Comes after the entity and the projectile's own component in both branches, and the load
    // follows once the set is complete.
    comps.AddComp(std::make_unique<ServerStateComp>());
    LoadPooled(*actor, *res);
    return actor;
}

float SlingRadius(const CasterPlayer& c) {
    return EffectParamHelper::GetSlingBallRadius(c.CasterSkillEffectParam.get(), 0.0f);
}

// Like the two helpers after it, returns null when there is no physics world. The actor is then
// built all the same, around an entity without a body.
std::shared_ptr<phxBody> Trigger(std::int32_t id) {
    phxWorld* w = World();
    return w ? phxFactory::CreateDynamicTrigger(*w, id, 0.01f) : nullptr;
}
std::shared_ptr<phxBody> Ball(float radius) {
    phxWorld* w = World();
    return w ? phxFactory::CreateBallBody(*w, radius) : nullptr;
}
std::shared_ptr<phxBody> Cylinder(float radius, float height) {
    phxWorld* w = World();
    return w ? phxFactory::CreateCylinderBody(*w, radius, height) : nullptr;
}

// Whether a machine-gun bullet stops at the other collider (its caster's own excepted).
bool Stops(const ClientPhxCollider& other, bool penetration, const std::string& casterId) {
    using M = ClientPhxCollisionMask;
    // Barriers are tested by bit, so a mask that merely contains a barrier bit counts. Tanks,
    // summons and bases need the exact mask. Grass is in the bullet's collision mask but not in
    // this list, so a bullet flies on through it.
    const int m = other.Mask;
    const bool tankOrTurret = m == M::TANK || m == M::SKILL_SUMMON;
    const bool counts =
        (m & M::STATIC_BARRIER) != 0 || (m & M::DESTRUCTIBLE_BARRIER) != 0 || tankOrTurret || m == M::BASE;
    // Penetration lets the bullet pass tanks and summons only; barriers and bases stop it all the
    // same.
    if (!counts || (penetration && tankOrTurret)) return false;
    // Compares texts: a caster numbered 7 is "7" here and "7" as its collider's id, so a bullet
    // leaving the muzzle is not stopped by its own tank.
    return other.ID() != casterId;
}

// Hides the bullet's object and reports its end, once while the object is active. A bullet whose object
// could not be made is never hit; its path ends at once, and the report ends it.
void EndBullet(orn::Actor& actor, std::int32_t actorId, bool hit) {
    eng::SceneObject* go = actor.Go();
    // A bullet can both hit something and reach the end of its path. Whichever comes first hides
    // the object, and the later call finds it inactive and returns, so the end is reported once.
    if (go == nullptr ? hit : !go->activeSelf()) return;
    if (hit) {
        // Set before the event goes out, so that a listener looking at the bullet can already tell
        // a hit from a path that simply ended.
        if (auto* comp = actor.CompMgr().GetComp<MachineGunBulletComp>()) comp->Hit = true;
    }
    if (go != nullptr) go->SetActive(false);
    orn::App* app = orn::App::Instance();
    // Without an app or game manager there is nobody to tell; the object has been hidden by then
    // anyway.
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr)
        gm->EventMgr().EmitEvent(SkillActorDestroyEvent(actorId));
}

} // namespace

void ActorFactory::ResetForTest() {
    // Drops both tables at once. References obtained from the accessors before this call are no
    // longer valid.
    Tables() = BuilderTables();
}

bool ActorFactory::RemoveStaleActor(std::int32_t actorId) {
    // The temporary string lives until the end of this full expression, so the view stays good for
    // the whole call.
    return RemoveStaleActor(std::string_view(std::to_string(actorId)));
}

// True means the id is free and the caller may build: nothing held it, or the old actor has been
// taken out. With no game manager nothing can hold it, so that is true as well.
bool ActorFactory::RemoveStaleActor(std::string_view actorId) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    orn::Actor* stale = gm ? gm->SceneMgr().GetActor(actorId) : nullptr;
    if (stale == nullptr) return true;
    // The actor manager holds its tanks for the whole match: an id that names one is refused, never replaced.
    if (stale->Type() && *stale->Type() == ActorTypeDef::TANK) {
        orn::Logger::LogWarning("actor id names a tank:{0}", actorId);
        return false;
    }
    orn::Logger::LogWarning("replacing stale actor:{0}", actorId);
    // The stale pointer must not be used after this line. The type test above has to come first,
    // since it reads the actor.
    gm->SceneMgr().RemoveActor(actorId);
    return true;
}

// Picks the build path from the caster's effect type. An unusable record or an unlisted type gives
// null without a warning; parameters of the wrong class are reported further down, where the
// expected class is known.
std::unique_ptr<orn::Actor> ActorFactory::CreateSkillActor(const RespawnPtr& data) {
    if (!data || !data->IsUsable() || !data->CasterPlayer) return nullptr;
    const CasterPlayer& c = *data->CasterPlayer;
    const std::string type = EffectTypeOf(c);
    if (type.empty()) return nullptr;
    const auto& table = Tables().Skill();
    auto it = table.find(type);
    if (it == table.end()) return nullptr;
    const std::int32_t id = data->Data.ActorId;
    switch (it->second) {
    case SkillBuilder::MachineGun:
        // Handled apart because this bullet is flown locally along a fixed path instead of being
        // moved by the server's updates.
        return CreateMachineGunBullet(data);
    // The plain sniper types share one effect class. The bouncing one below differs only in the
    // class its template name is read from.
    case SkillBuilder::Sniper:
        return ServerSynActor<SniperBulletComp, SniperBulletSFX>(data, type, Trigger(id), false,
                                                                 &SniperBulletSFX::sfx_projectile);
    case SkillBuilder::SniperBounce:
        return ServerSynActor<SniperBulletComp, SniperBounceBulletSFX>(
            data, type, Trigger(id), false, &SniperBounceBulletSFX::sfx_projectile);
    case SkillBuilder::Artillery:
    case SkillBuilder::Grenade:
        // Artillery and grenades share everything but the rotation constraint, which the
        // comparison turns on for grenades alone.
        return ServerSynActor<SlingBallComp, SlingBombSFX>(data, type, Ball(SlingRadius(c)),
                                                           it->second == SkillBuilder::Grenade,
                                                           &SlingBombSFX::sfx_projectile);
    case SkillBuilder::FlagMissile:
        return ServerSynActor<FlagMissileComp, FlagMissileSFX>(data, type, Trigger(id), false,
                                                               &FlagMissileSFX::sfx_projectile);
    case SkillBuilder::AirStrike:
        return ServerSynActor<AirStrikeMissileComp, AirStrikeSFX>(data, type, Trigger(id), false,
                                                                  &AirStrikeSFX::sfx_projectile);
    case SkillBuilder::Nova: {
        // Computed once, because the physics body and the component must agree on the radius.
        const float r = SlingRadius(c);
        return ServerSynActor<NovaComp, NovaSFX>(data, type, Ball(r), true, &NovaSFX::sfx_projectile, r);
    }
    }
    // Reached only if an enum value has no case above.
    return nullptr;
}

// Builds a bullet that flies on its own: a tweener carries it from the muzzle to the end of its
// length, and a collider may end it earlier. Both ways finish in EndBullet. The method is public
// and can be called directly, so it repeats the checks that CreateSkillActor has made.
std::unique_ptr<orn::Actor> ActorFactory::CreateMachineGunBullet(const RespawnPtr& data) {
    if (!data || !data->IsUsable() || !data->CasterPlayer) return nullptr;
    const CasterPlayer& c = *data->CasterPlayer;
    const std::string type = EffectTypeOf(c);
    const EffectParam* p = c.CasterSkillEffectParam.get();
    bool penetration = false;
    float speed = 0;
    std::optional<std::string> res;
    // The effect class and the field depend on the type: a placed gun names its bullet in
    // sfx_bullet, the others in sfx_projectile. A type outside these three leaves res without a
    // value and is refused below.
    if (type == "machine_gun_common" || type == "machine_gun_dual") {
        const auto* sfx = As<MachineGunBulletSFX>(c.CasterSkillSFXParam);
        if (sfx) res = BattleHelper::FormatResName(sfx->sfx_projectile, ColourOf(c));
    } else if (type == "machine_gun_summon") {
        const auto* sfx = As<MachineGunSummonSFX>(c.CasterSkillSFXParam);
        if (sfx) res = BattleHelper::FormatResName(sfx->sfx_bullet, ColourOf(c));
    }
    bool known = true;
    // Each cast runs only under its own type name, so the parameters must match the effect type
    // and not merely be one of the three. A machine_gun_dual skill with machine_gun_common
    // parameters is refused.
    if (const auto* a = type == "machine_gun_common" ? dynamic_cast<const machine_gun_common*>(p) : nullptr) {
        penetration = a->penetration, speed = a->bullet_speed;
    } else if (const auto* b =
                   type == "machine_gun_dual" ? dynamic_cast<const machine_gun_dual*>(p) : nullptr) {
        penetration = b->penetration, speed = b->bullet_speed;
    } else if (const auto* s =
                   type == "machine_gun_summon" ? dynamic_cast<const machine_gun_summon*>(p) : nullptr) {
        penetration = s->penetration, speed = s->bullet_speed;
    } else {
        known = false;
    }
    // Both halves have to fit, the parameters and the effects, because the flight needs the one
    // and the load the other.
    if (!known || !res) {
        Unexpected(type);
        return nullptr;
    }
    const SkillActorSpawn& d = data->Data;
    // The flight is Length / speed: a length that is not a number or leaves the map is no bullet of this
    // match.
    const BattleModel* model = BattleHelper::Model();
    // The map's diagonal is the longest straight line inside it: 30 by 40 gives 50, so a length of
    // 51 is refused. Without map data any finite, non-negative length passes.
    const float reach = model != nullptr && model->MapData
                            ? std::hypot(model->MapData->width, model->MapData->height)
                            : std::numeric_limits<float>::max();
    // The finite test is essential, because a NaN compares false with both bounds and would
    // otherwise get through.
    if (!std::isfinite(d.Length) || d.Length < 0 || d.Length > reach) {
        orn::Logger::LogWarning("bad bullet length:{0}", d.ActorId);
        return nullptr;
    }
    auto actor = NewActor(d.ActorId, "skill_actor");
    // Normalised so that multiplying by the length gives a true distance, and swapped because the
    // flight uses the scene's axes and not the server's.
    const eng::Vector3 fwd = V3::SwapYZ(d.ServerForward).normalized();
    const eng::Vector3 pos = V3::SwapYZ(d.ServerPostion);
    const float len = d.Length;
    // Lies exactly halfway on the line, so the curve through it stays straight: from the origin
    // along Z with length 8, mid is at 4 and end at 8.
    const eng::Vector3 mid = pos + fwd * (len * 0.5f);
    const eng::Vector3 end = pos + fwd * len;
    // The slowest speed that covers the length within the bound: a slower one (zero, negative, tiny) or
    // one that is no number is refused, and the bullet ends on its first frame.
    const auto checked = orn::CheckedField("bullet speed:" + std::to_string(d.ActorId), speed,
                                           len / MAX_EFFECT_SECONDS, std::numeric_limits<float>::max());
    // Length 20 at speed 10 flies for 2 seconds. The test for a positive speed also matters for
    // length 0, where the lower bound is 0 too and the division would be 0 by 0.
    const float flight = checked && *checked > 0 ? len / *checked : 0.0f;
    // The callbacks below can outlive the actor, so they hold a weak handle and test it on each
    // call; the id is copied for the same reason.
    eng::Weak<orn::Actor> self(actor.get());
    const std::int32_t actorId = d.ActorId;
    actor->CompMgr().AddComp(std::make_unique<EntityBezierTweenerComp>(
        pos, end, flight, std::vector<eng::Vector3>{mid, end}, [self, actorId] {
            // Reaching the end of the path is not a hit, so the component's Hit flag is left as it
            // is.
            if (orn::Actor* a = self.Get()) EndBullet(*a, actorId, false);
        }));
    // The mask decides which contacts are noticed, and Stops then decides which of them end the
    // bullet. A new kind of obstacle has to be added in both places.
    AddSphereCollider(*actor, d.ActorId, pos, EffectParamHelper::GetBulletRadius(p),
                      ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN,
                      ClientPhxCollisionMask::TANK | ClientPhxCollisionMask::STATIC_BARRIER |
                          ClientPhxCollisionMask::DESTRUCTIBLE_BARRIER | ClientPhxCollisionMask::GRASS |
                          ClientPhxCollisionMask::BASE | ClientPhxCollisionMask::SKILL_SUMMON);
    // Fetches the component that AddSphereCollider has just attached, since that helper does not
    // return it.
    if (auto* cc = actor->CompMgr().GetComp<ClientSpherePhxColliderComp>()) {
        const std::string casterId = std::to_string(d.CasterId);
        cc->Collider->OnCollideEnterEvent.Subscribe(
            [self, actorId, penetration, casterId](ClientPhxCollider& o) {
                orn::Actor* a = self.Get();
                if (a != nullptr && Stops(o, penetration, casterId)) EndBullet(*a, actorId, true);
            });
    }
    // EndBullet looks this component up when a hit happens and copes with its absence, so it may
    // be added after the subscription.
    actor->CompMgr().AddComp(std::make_unique<MachineGunBulletComp>(data));
    actor->CompMgr().AddComp(std::make_unique<AutoForwardComp>(pos, fwd));
    // Loading comes last, when the path, the collider and the components are in place. The name
    // has a value here, as a missing one was refused above.
    LoadPooled(*actor, *res);
    return actor;
}

std::unique_ptr<orn::Actor> ActorFactory::CreateSkillSummon(const SummonPtr& data) {
    // The caster is a member of the summon record, not a pointer as in the projectile record, so
    // only its usability is tested.
    if (!data || !data->CasterPlayer.IsUsable()) return nullptr;
    const CasterPlayer& c = data->CasterPlayer;
    const std::string type = EffectTypeOf(c);
    const auto& table = Tables().Summon();
    auto it = table.find(type);
    if (type.empty() || it == table.end()) return nullptr;
    const SkillSummonRespawn& d = data->Data;
    const EffectParam* p = c.CasterSkillEffectParam.get();
    const std::string colour = ColourOf(c);
    // The three summons share these entity settings. The centre offset is the one the tank's
    // collider uses, and the placed gun's box below repeats it, so that entity and box stay
    // aligned.
    auto summonEntity = [](std::shared_ptr<phxBody> body) {
        auto e = Entity(std::move(body), true);
        e->EntityCenter = eng::Vector3(0, -0.5f, 0);
        return e;
    };
    // Filled only after the parameter checks of its case. A break therefore leaves it empty and
    // leads to the shared warning at the end.
    std::unique_ptr<orn::Actor> actor;
    switch (it->second) {
    case SummonBuilder::TraceMine: {
        const auto* mine = dynamic_cast<const trace_mine*>(p);
        const auto* sfx = As<TraceMineSFX>(c.CasterSkillSFXParam);
        if (mine == nullptr || sfx == nullptr) break;
        actor = NewActor(d.ActorId, "skill_summon");
        // The body's size comes from the mine's own parameters, while the sphere collider added
        // below takes its radius from the bullet radius helper.
        auto body = Cylinder(mine->mine_radius, mine->mine_height);
        SetBodyTransform(body, d.ServerPosition, d.ServerForward);
        actor->CompMgr().AddComp(summonEntity(std::move(body)));
        AddServerSynCollider(*actor, d.ActorId, d.ServerPosition, p);
        actor->CompMgr().AddComp(std::make_unique<TraceMineComp>(data));
        actor->CompMgr().AddComp(std::make_unique<ServerStateComp>());
        LoadPooled(*actor, BattleHelper::FormatResName(sfx->sfx_projectile, colour));
        return actor;
    }
    case SummonBuilder::ExplodeTrap: {
        const auto* trap = dynamic_cast<const explode_trap*>(p);
        const auto* sfx = As<ExplodeTrapSFX>(c.CasterSkillSFXParam);
        if (trap == nullptr || sfx == nullptr) break;
        actor = NewActor(d.ActorId, "skill_summon");
        auto body = Ball(SlingRadius(c));
        SetBodyTransform(body, d.ServerPosition, d.ServerForward);
        // The trap's own component goes in before the entity, unlike the mine's, and no collider
        // is added here.
        actor->CompMgr().AddComp(std::make_unique<ExplodeTrapComp>(data));
        actor->CompMgr().AddComp(summonEntity(std::move(body)));
        actor->CompMgr().AddComp(std::make_unique<ServerStateComp>());
        LoadPooled(*actor, BattleHelper::FormatResName(sfx->sfx_projectile, colour));
        return actor;
    }
    case SummonBuilder::MachineGunSummon: {
        const auto* gun = dynamic_cast<const machine_gun_summon*>(p);
        const auto* sfx = As<MachineGunSummonSFX>(c.CasterSkillSFXParam);
        if (gun == nullptr || sfx == nullptr) break;
        actor = NewActor(d.ActorId, "skill_summon");
        auto body = Cylinder(gun->gun_radius, gun->gun_height);
        SetBodyTransform(body, d.ServerPosition, d.ServerForward);
        // Reads back the position just given to the body, or uses the server's when there is no
        // physics world. It has to happen before the body is moved into the entity further down.
        const eng::Vector3 bodyPos =
            body ? eng::Vector3(body->Position().x, body->Position().y, body->Position().z)
                 : d.ServerPosition;
        auto box = std::make_shared<ClientAABBPhxCollider>(std::to_string(d.ActorId));
        // The bounds take full sizes, hence the doubled radius: radius 0.5 and height 1 give a
        // cube of side 1.
        box->SetBounds(eng::Bounds(V3::SwapYZ(bodyPos),
                                   eng::Vector3(2 * gun->gun_radius, gun->gun_height, 2 * gun->gun_radius)));
        box->SetMask(ClientPhxCollisionMask::SKILL_SUMMON);
        // The counterpart of the bullet's mask: the bullet lists SKILL_SUMMON and the gun lists
        // the client-flown projectiles, so the two can meet.
        box->SetCollisionMask(ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN | ClientPhxCollisionMask::GRASS);
        auto boxComp = std::make_unique<ClientAABBPhxColliderComp>(box);
        boxComp->Static = false;
        boxComp->EntityCenter = eng::Vector3(0, -0.5f, 0);
        actor->CompMgr().AddComp(std::move(boxComp));
        // Added ahead of the gun's own component, so it is already there to be looked up when that
        // one starts.
        actor->CompMgr().AddComp(std::make_unique<MachineGunSummonAnimatorComp>());
        actor->CompMgr().AddComp(std::make_unique<MachineGunSummonComp>(data));
        actor->CompMgr().AddComp(summonEntity(std::move(body)));
        actor->CompMgr().AddComp(std::make_unique<ServerStateComp>());
        LoadPooled(*actor, BattleHelper::FormatResName(sfx->sfx_projectile, colour));
        return actor;
    }
    }
    // Only the breaks lead here, when the parameters or effects are of another class than the case
    // needs.
    Unexpected(type);
    return nullptr;
}

std::unique_ptr<orn::Actor> ActorFactory::CreateSkillActorWarning(const SkillActorWarningData& data) {
    const CasterPlayer& c = data.CasterPlayer;
    if (!c.IsUsable()) return nullptr;
    eng::Vector3 pos = V3::SwapYZ(data.Data.ServerPosition);
    // Stays empty for any other effect type, and CreateCommonSfx then returns null. That is how
    // types without a landing marker are passed over, with no warning.
    std::string res;
    if (EffectTypeOf(c) == "air_strike") {
        const auto* sfx = As<AirStrikeSFX>(c.CasterSkillSFXParam);
        if (sfx == nullptr) {
            Unexpected("air_strike");
            return nullptr;
        }
        res = BattleHelper::FormatResName(sfx->sfx_warning, ColourOf(c));
        // The height is fixed and replaces the one from the server; only the ground position is
        // kept.
        pos.y = 0.5f;
    }
    return CreateCommonSfx(pos, res);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateSkillSummonWarning(const SkillSummonWarningData& data) {
    const CasterPlayer& c = data.CasterPlayer;
    if (!c.IsUsable()) return nullptr;
    eng::Vector3 pos = V3::SwapYZ(data.Data.ServerPosition);
    // As with projectiles, an empty name for other types makes the final call return null, so the
    // zero duration is never used there.
    std::string res;
    float duration = 0;
    if (EffectTypeOf(c) == "explode_trap") {
        const auto* sfx = As<ExplodeTrapSFX>(c.CasterSkillSFXParam);
        const auto* trap = dynamic_cast<const explode_trap*>(c.CasterSkillEffectParam.get());
        // The marker needs both records: the effects for its template and the trap's parameters
        // for its duration.
        if (sfx == nullptr || trap == nullptr) {
            Unexpected("explode_trap");
            return nullptr;
        }
        res = BattleHelper::FormatResName(sfx->sfx_warning, ColourOf(c));
        // A fixed height again, lower than that of the air strike marker.
        pos.y = 0.2f;
        // The marker lasts the trap's warning; one that would never end is not shown.
        const auto t =
            orn::CheckedField("explode_trap trigger_time", trap->trigger_time, 0, MAX_EFFECT_SECONDS);
        if (!t) return nullptr;
        duration = *t;
    }
    return CreateCommonSfx(pos, duration, res);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateEffectActor(std::unique_ptr<orn::ActorComp> comp,
                                                            const std::string& res) {
    // The component is taken over even when the call is refused: with an empty res it is destroyed
    // on return.
    if (!comp || res.empty()) return nullptr;
    auto actor = NewEffectActor();
    actor->CompMgr().AddComp(std::move(comp));
    LoadPooled(*actor, res);
    return actor;
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, const std::string& res) {
    return Effect<CommonSfx>(res, pos);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, float duration,
                                                          const std::string& res) {
    return Effect<CommonSfx>(res, pos, duration);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, eng::Vector3 localScale,
                                                          const std::string& res) {
    // Two vectors alone mean a position and a scale; the overload with a rotation is told apart by
    // its trailing rotType.
    return Effect<CommonSfx>(res, pos, localScale);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Vector3 pos, eng::Vector3 euler,
                                                          const std::string& res, int rotType) {
    // The number is cast without a range check, so it has to be one of the RotType values. The
    // typed argument also tells the constructor that the second vector is a rotation and not a
    // scale.
    return Effect<CommonSfx>(res, pos, euler, static_cast<CommonSfx::RotType>(rotType));
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Transform* posTarget,
                                                          eng::Transform* rotTarget, const std::string& res,
                                                          bool autoDestroy,
                                                          std::function<void()> destroyCallback) {
    // The callback was taken by value, so it is moved on and not copied. Both transforms are
    // passed as raw pointers and remain the caller's.
    return Effect<CommonSfx>(res, posTarget, rotTarget, autoDestroy, std::move(destroyCallback));
}

std::unique_ptr<orn::Actor> ActorFactory::CreateCommonSfx(eng::Transform* posTarget,
                                                          eng::Transform* rotTarget, const std::string& res,
                                                          eng::Transform* parent, bool autoDestroy) {
    // Differs from the overload above in taking a parent transform and no callback.
    return Effect<CommonSfx>(res, posTarget, rotTarget, parent, autoDestroy);
}

std::unique_ptr<orn::Actor>
ActorFactory::CreateFireJetSfx(eng::Transform* posTarget, eng::Transform* rotTarget, const std::string& res) {
    // Follows two transforms like the forms above, but with a component of its own instead of
    // CommonSfx.
    return Effect<FlameThrowerSFXComp>(res, posTarget, rotTarget);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateGetItemEffect(eng::Transform* transform) {
    // GetResName adds the extension, giving "eft_get_item.prefab". The name is never empty, so
    // this always yields an actor.
    return Effect<GetItemEffect>(GetResName("eft_get_item"), transform);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateGetItemEffect(eng::Vector3 pos) {
    return Effect<GetItemEffect>(GetResName("eft_get_item"), pos);
}

} // namespace skarn
