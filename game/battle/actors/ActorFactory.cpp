/*
 * Builds a player's tank from a match record in one pass: table rows are checked, the actor is
 * named, components are attached, and the model load starts last. Both public creators share that
 * path and differ only in a flag that adds the local player's extra components. The two entry
 * points that take an existing actor attach the same component sets but skip the row check, so the
 * component steps cope with missing rows themselves. The local set looks up the player component,
 * so the general set has to be attached first.
 */
#include "game/battle/actors/ActorFactory.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/ServerStateComp.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/actors/PlayerBuffAfxComp.h"
#include "game/battle/actors/PlayerBuffSfxComp.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "game/battle/actors/TankInstructorComp.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/data/GDSHelper.h"
#include "game/data/Tables.h"
#include "game/data/params/JsonFields.h"
#include "platform/engine/scene/Layers.h"

namespace skarn {

namespace {

// The battle's user layers; 8 belongs to the interface effects.
constexpr std::array<std::pair<int, std::string_view>, 2> BATTLE_LAYERS = {{{9, "tank"}, {10, "map_element"}}};

// The player's own skin wins; the car's default is read only when that is empty, so row must not
// be null in that case.
std::string SkinIdOf(const BattlePlayerData& p, const tank::Ptr& row) {
    return !p.skin.Skin.empty() ? p.skin.Skin : row->default_skin;
}

// Every row the tank needs: its car, its skin and each skill's basic and level rows.
bool RowsPresent(const BattlePlayerData& p) {
    auto car = tank::GetById(p.carId);
    // The null test on car has to come first, because SkinIdOf may dereference the row.
    if (!car || !tank_skin::GetById(SkinIdOf(p, car))) return false;
    for (const auto& s : p.skills) {
        // An absent config id becomes an empty key, so the table lookups decide the outcome
        // instead of an empty optional being read.
        const std::string conf = s.SkillConfId.value_or(std::string());
        if (!skill_basic::GetById(conf) || !GDSHelper::GetSkillLevelUp(conf, s.SkillLevel)) {
            return false;
        }
    }
    return true;
}

} // namespace

void ActorFactory::NameBattleLayers() {
    for (const auto& [index, name] : BATTLE_LAYERS) {
        // A negative index means the name is not in the table yet. A name that already has an
        // index keeps it, even if it differs from the one listed here.
        if (eng::LayerMask::NameToLayer(name) < 0) eng::LayerMask::SetLayerName(index, name);
    }
}

std::unique_ptr<orn::Actor> ActorFactory::CreateLocalPlayer(const BattlePlayerData& playerData) {
    return CreateTank(playerData, true);
}

// Returns a whole tank actor, not a component: the same build as the local player's, without the
// local set.
std::unique_ptr<orn::Actor> ActorFactory::CreatePlayerComp(const BattlePlayerData& playerData) {
    return CreateTank(playerData, false);
}

std::unique_ptr<orn::Actor> ActorFactory::CreateTank(const BattlePlayerData& playerData, bool local) {
    NameBattleLayers();
    // Checked before anything is allocated, so a refused tank leaves no half-built actor and the
    // car and skin rows can be dereferenced below.
    if (!RowsPresent(playerData)) {
        orn::Logger::LogWarning("cannot build tank:{0}", playerData.actorId);
        return nullptr;
    }
    auto actor = std::make_unique<orn::Actor>();
    const std::string id = std::to_string(playerData.actorId);
    actor->SetName("tank" + id);
    // The id is the bare number and only the name has the prefix: actor 12 gets the id "12" and
    // the name "tank12".
    actor->SetID(id);
    actor->SetType(std::string("tank"));
    actor->SetActive(true);
    AddGeneralCompForCar(*actor, playerData);
    if (local) AddSpecialCompForLocalPlayer(*actor, playerData);

    auto car = tank::GetById(playerData.carId);
    auto skin = tank_skin::GetById(SkinIdOf(playerData, car));
    auto loader = std::make_unique<SingleGoLoader>();
    // Ownership moves to the actor before loading starts, so the raw pointer is kept to make the
    // call.
    SingleGoLoader* raw = loader.get();
    actor->SetLoader(std::move(loader));
    const SingleGoLoaderParam param(skin->appearance);
    raw->Load(&param);
    return actor;
}

void ActorFactory::AddGeneralCompForCar(orn::Actor& actor, const BattlePlayerData& playerData) {
    auto& comps = actor.CompMgr();
    std::shared_ptr<phxBody> body;
    // Without a physics world the body stays null, and the entity component is still added around
    // it.
    if (phxWorld* world = BattleHelper::PhxWorld()) body = phxFactory::CreateCarBody(*world, playerData.carId);
    if (body) {
        // The pose is set before the body is moved into the entity; after the move this pointer is
        // empty.
        body->SetForward3D(phxVect3(playerData.spawnForward));
        body->SetPosition(phxVect3(playerData.spawnPostion));
    }
    auto entity = std::make_unique<EntityComp>(std::move(body));
    entity->ControlRotationConstraintXZ = true;
    comps.AddComp(std::move(entity));

    auto car = tank::GetById(playerData.carId);
    auto collider = std::make_shared<ClientSpherePhxCollider>(std::to_string(playerData.actorId));
    // The body takes the record's axes as they are, while the collider wants Y and Z exchanged:
    // (4, 7, 0) becomes (4, 0, 7).
    collider->SetCenter(orn::Vector3Extension::SwapYZ(playerData.spawnPostion));
    // Callers that bring their own actor have not been through RowsPresent, so the car may be
    // missing; the radius is then 0.
    collider->SetRadius(car ? car->radius : 0.0f);
    collider->SetMask(ClientPhxCollisionMask::TANK);
    collider->SetCollisionMask(ClientPhxCollisionMask::SKILL_ACTOR_CLIENT_SYN | ClientPhxCollisionMask::GRASS);
    auto colliderComp = std::make_unique<ClientSpherePhxColliderComp>(collider);
    colliderComp->Static = false;
    colliderComp->EntityCenter = eng::Vector3(0, -0.5f, 0);
    comps.AddComp(std::move(colliderComp));

    comps.AddComp(std::make_unique<PlayerComp>(playerData));

    for (const auto& s : playerData.skills) {
        const std::string conf = s.SkillConfId.value_or(std::string());
        auto basic = skill_basic::GetById(conf);
        auto level = GDSHelper::GetSkillLevelUp(conf, s.SkillLevel);
        // Skills with a missing row, another category or no parameters are passed over, so a tank
        // gets one mana component for each special skill that has parameters.
        if (!basic || !level || basic->category != SkillCategoryDef::SPECIAL || level->special_params.empty()) continue;
        // Text that does not parse to a JSON object gives default parameters, so the component
        // exists either way.
        const bool parsed = ParseSkillParamsJson(level->special_params, level->id).is_object();
        comps.AddComp(std::make_unique<SpecialSkillManaComp>(
            s.SkillId, parsed ? BattleSpecialSkillParams::Parse(level->special_params) : BattleSpecialSkillParams{}));
    }
    comps.AddComp(std::make_unique<TankInstructorComp>());
    comps.AddComp(std::make_unique<PlayerBuffSfxComp>());
    comps.AddComp(std::make_unique<BuffComp>());
    comps.AddComp(std::make_unique<ServerStateComp>());
    comps.AddComp(std::make_unique<TankAnimatorComp>());
}

void ActorFactory::AddSpecialCompForLocalPlayer(orn::Actor& actor, const BattlePlayerData& playerData) {
    auto& comps = actor.CompMgr();
    comps.AddComp(std::make_unique<PlayerBuffAfxComp>());
    comps.AddComp(std::make_unique<HeroSkillInstructorComp>());
    PlayerComp* player = comps.GetComp<PlayerComp>();
    for (const auto& s : playerData.skills) {
        auto level = GDSHelper::GetSkillLevelUp(s.SkillConfId.value_or(std::string()), s.SkillLevel);
        auto type = level ? effect_types::GetById(level->effect_type) : nullptr;
        if (!type || type->effect_trigger != EffectTriggerDef::HOLD) continue;
        auto* energy = comps.GetComp<HoldTriggerSkillEnergyComp>();
        // All hold skills share one energy component. The first one creates it and later ones find
        // it, so a tank without hold skills has none.
        if (energy == nullptr) energy = comps.AddComp(std::make_unique<HoldTriggerSkillEnergyComp>());
        if (energy == nullptr || player == nullptr) continue;
        auto it = player->EffectTriggerParams().find(s.SkillId);
        // A skill with no parameters, or with parameters of another class, is still registered,
        // with a null pointer.
        const auto* hold = it == player->EffectTriggerParams().end()
                               ? nullptr
                               : dynamic_cast<const EffectHoldTriggerParam*>(it->second.get());
        energy->AddHoldTriggerSkillEnergy(s.SkillId, hold);
    }
}

void ActorFactory::AddCompForLocalPlayer(orn::Actor& actor, const BattlePlayerData& playerData) {
    // This order is needed: the local set fetches the PlayerComp that the general set adds, and
    // without it no hold skill would be registered.
    AddGeneralCompForCar(actor, playerData);
    AddSpecialCompForLocalPlayer(actor, playerData);
}

void ActorFactory::AddCompForOtherPlayer(orn::Actor& actor, const BattlePlayerData& playerData) {
    AddGeneralCompForCar(actor, playerData);
}

} // namespace skarn
