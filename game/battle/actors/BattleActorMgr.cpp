/*
 * Creates the battle's actors from the model's map data, waits until they have settled, then
 * passes battle events to the components of the actors they name. The constructor starts the load,
 * and Update, called repeatedly, subscribes once IsReady is true. One of the subscriptions,
 * MapEvent, is fanned out by id through a routing table to a second set of handlers. The scene
 * manager owns the actors, while the manager keeps weak handles to the tanks, so each use has to
 * check that the tank still lives. Destroy ends the cycle for good.
 */
#include "game/battle/actors/BattleActorMgr.h"

#include <functional>
#include <memory>

#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/BattleActorMgrLookups.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

using orn::Logger;

namespace {

// The position of an id is its event number and must match the position of its handler in
// MAP_EVENT_HANDLERS: "RemoveBuffEvent" is at 2, and so is OnRemoveBuffEvent. Insert in both
// arrays at the same place, or later ids reach the wrong handlers.
constexpr std::array<std::string_view, BattleActorMgr::MAP_EVENT_COUNT> MAP_EVENT_IDS = {
    "MapStatusEvent",          "ActorHurtEvent",          "RemoveBuffEvent",         "AddBuffEvent",
    "SkillActorRespawnEvent",  "SkillActorDestroyEvent",  "SkillActorWarningEvent",  "ActorBounceEvent",
    "SkillSummonChangeEvent",  "SkillSummonRespawnEvent", "SkillSummonDestroyEvent", "SkillSummonDismissEvent",
    "SkillSummonWarningEvent", "SkillSummonReadyEvent",   "SkillEffectStartEvent",   "SkillEffectStopEvent",
    "SkillEffectUpdateEvent",  "SkillTeleportEvent",      "MapElementChangeEvent",   "ActorRespawnEvent",
    "TutorialTankRespawnEvent"};

// Raising MAP_EVENT_COUNT without adding an entry still compiles, as the array fills up with null
// handlers, so the count and both lists have to change together.
constexpr std::array<BattleActorMgr::Handler, BattleActorMgr::MAP_EVENT_COUNT> MAP_EVENT_HANDLERS = {
    &BattleActorMgr::OnMapStatusEvent,          &BattleActorMgr::OnActorHurtEvent,
    &BattleActorMgr::OnRemoveBuffEvent,         &BattleActorMgr::OnAddBuffEvent,
    &BattleActorMgr::OnSkillActorRespawnEvent,  &BattleActorMgr::OnSkillActorDestroyEvent,
    &BattleActorMgr::OnSkillActorWarningEvent,  &BattleActorMgr::OnActorBounceEvent,
    &BattleActorMgr::OnSkillSummonChangeEvent,  &BattleActorMgr::OnSkillSummonRespawnEvent,
    &BattleActorMgr::OnSkillSummonDestroyEvent, &BattleActorMgr::OnSkillSummonDismissEvent,
    &BattleActorMgr::OnSkillSummonWarningEvent, &BattleActorMgr::OnSkillSummonReadyEvent,
    &BattleActorMgr::OnSkillEffectStartEvent,   &BattleActorMgr::OnSkillEffectStopEvent,
    &BattleActorMgr::OnSkillEffectUpdateEvent,  &BattleActorMgr::OnSkillTeleport,
    &BattleActorMgr::OnMapElementChange,        &BattleActorMgr::OnActorRespawnEvent,
    &BattleActorMgr::OnTutorialTankRespawn};

struct SubscribedHandler {
    std::string_view name;
    BattleActorMgr::Handler handler;
};

// These are bound directly to the event bus. The handlers in MAP_EVENT_HANDLERS are not: they are
// reached through the "MapEvent" entry here, so an event belongs in one list or the other.
constexpr std::array<SubscribedHandler, 16> SUBSCRIBED = {{
    {"EndCastSkillEvent", &BattleActorMgr::OnEndCastSkillEvent},
    {"StopSkillEvent", &BattleActorMgr::OnStopSkillEvent},
    {"ActorPropertyUpdateEvent", &BattleActorMgr::OnActorPropertyUpdateEvent},
    {"ActorHealEvent", &BattleActorMgr::OnActorHealEvent},
    {"MapEvent", &BattleActorMgr::OnMapEvent},
    {"OtherTankBarrelChangeEvent", &BattleActorMgr::OnOtherBarrelChange},
    {"BallRespawnEvent", &BattleActorMgr::OnBallRespawn},
    {"ActorThrowBallEvent", &BattleActorMgr::OnActorThrowBall},
    {"ActorCatchBallEvent", &BattleActorMgr::OnActorCatchBall},
    {"ActorDropBallEvent", &BattleActorMgr::OnActorDropBall},
    {"BallGoalEvent", &BattleActorMgr::OnBallGoal},
    {"GemRespawnEvent", &BattleActorMgr::OnGemRespawn},
    {"GemMoveEvent", &BattleActorMgr::OnGemMove},
    {"ActorPickGemEvent", &BattleActorMgr::OnActorPickGem},
    {"ActorDropGemEvent", &BattleActorMgr::OnActorDropGem},
    {"BarrierHitEvent", &BattleActorMgr::OnBarrierHit},
}};

// The routing table, built on the first map event and kept for the process.
std::unique_ptr<orn::OrderedMap<std::string, int>>& RoutingTable() {
    // Held by pointer so that "not built yet" can be told from an empty table, and so that
    // ResetForTest can put it back to that state.
    static std::unique_ptr<orn::OrderedMap<std::string, int>> table;
    return table;
}

} // namespace

namespace actors_detail {

orn::GameMgr* Gm() {
    return seams::Gm();
}

// Null both when there is no game manager and when the id is not registered; callers don't need to
// tell the two apart.
orn::Actor* FindActor(std::int64_t id) {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->SceneMgr().GetActor(id) : nullptr;
}

// Settled means loaded or failed for good. Counting a failure keeps one broken asset from holding
// up the start of the battle. Only a SingleGoLoader can report failure here; an actor with another
// loader settles when its object appears.
bool HasSettled(const orn::Actor& actor) {
    if (actor.Go() != nullptr) return true;
    const auto* loader = dynamic_cast<const SingleGoLoader*>(&actor.Loader());
    return loader != nullptr && loader->Failed();
}

} // namespace actors_detail

using actors_detail::FindActor;
using actors_detail::Gm;

const std::array<std::string_view, BattleActorMgr::MAP_EVENT_COUNT>& BattleActorMgr::MapEventIdsInOrder() {
    return MAP_EVENT_IDS;
}

// Returns the index into MAP_EVENT_HANDLERS, or -1 for an id that is not routed here. The caller
// must test for -1 before indexing.
int BattleActorMgr::MapEventNumber(std::string_view id) {
    auto& table = RoutingTable();
    if (!table) {
        table = std::make_unique<orn::OrderedMap<std::string, int>>();
        table->reserve(MAP_EVENT_COUNT);
        for (std::size_t i = 0; i < MAP_EVENT_IDS.size(); ++i)
            table->insert_or_assign(std::string(MAP_EVENT_IDS[i]), static_cast<int>(i));
    }
    auto it = table->find(id);
    return it != table->end() ? it->second : -1;
}

const std::array<std::string_view, 16>& BattleActorMgr::SubscribedEventNames() {
    // Derived from SUBSCRIBED on the first call, so the published names follow the real
    // subscriptions without a second list to maintain.
    static const std::array<std::string_view, 16> names = [] {
        std::array<std::string_view, 16> out{};
        for (std::size_t i = 0; i < SUBSCRIBED.size(); ++i) out[i] = SUBSCRIBED[i].name;
        return out;
    }();
    return names;
}

void BattleActorMgr::ResetForTest() {
    RoutingTable().reset();
}

BattleActorMgr::BattleActorMgr() : handlers_(&seams::GameBus) {
    // Only the load begins here. Handlers are bound later by Update, so that events don't arrive
    // for actors that are still loading.
    StartLoad();
}

// A manager dropped without Destroy leaves no handler bound to it: the set takes them with it.
BattleActorMgr::~BattleActorMgr() = default;

void BattleActorMgr::StartLoad() {
    BattleModel* model = BattleHelper::Model();
    // With no model or map data nothing is loaded, and there are then no tanks or ball for IsReady
    // to wait for.
    if (model == nullptr || !model->MapData) return;
    // The set-up is shared: a handler replacing the model's set-up mid-load must not free it under us.
    const std::shared_ptr<BattleMapData> data = model->MapData;
    LoadMapElements(data->mapElementDatas);
    LoadPlayers(data->playerDatas, model->LocalPlayerId);
    if (data->ballData) LoadBall(*data->ballData);
}

void BattleActorMgr::LoadMapElements(const std::vector<BattleMapElementData>& datas) {
    for (const BattleMapElementData& d : datas)
        LoadMapElement(d);
}

void BattleActorMgr::LoadPlayers(const std::vector<BattlePlayerData>& datas, std::int32_t localPlayerId) {
    for (const BattlePlayerData& d : datas)
        LoadPlayer(d, localPlayerId);
}

// Creates one tank and records it. Null means that it was not added, and in that case neither
// localPlayer nor players has been touched.
PlayerComp* BattleActorMgr::LoadPlayer(const BattlePlayerData& data, std::int32_t localPlayerId) {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return nullptr;
    // The first compact move of the tank decodes against its spawn point.
    if (auto* mc = dynamic_cast<BattleMessageController*>(gm->GetController("BattleMessageController"))) {
        mc->SetServerPosRecrod(data.actorId, data.spawnPostion);
        mc->SetForwardRecord(data.actorId, data.spawnForward);
    }
    // Only the tank whose id equals localPlayerId is built by the local factory; the others get
    // the ordinary player component.
    const bool local = data.actorId == localPlayerId;
    std::unique_ptr<orn::Actor> actor =
        local ? ActorFactory::CreateLocalPlayer(data) : ActorFactory::CreatePlayerComp(data);
    if (!actor) return nullptr; // the factory logged it
    // Fetched before the actor is moved away. The pointer stays good after a successful add,
    // because the move passes on ownership and leaves the object where it is.
    PlayerComp* comp = actor->CompMgr().GetComp<PlayerComp>();
    if (comp == nullptr) return nullptr;
    // A duplicate id is refused and the tank freed here: nothing may keep its component.
    if (gm->SceneMgr().AddActor(std::move(actor)) == nullptr) return nullptr;
    if (local) localPlayer = comp;
    // Recorded only after the scene has accepted the actor, so PlayersAreReady does not wait for a
    // tank that was refused.
    players.emplace_back(comp);
    return comp;
}

// Returns the tanks that still exist, in load order. Dead handles are skipped but stay in the
// list, so its size is not the number of live tanks.
std::vector<PlayerComp*> BattleActorMgr::Players() const {
    std::vector<PlayerComp*> live;
    live.reserve(players.size());
    for (const auto& p : players)
        if (PlayerComp* c = p.Get()) live.push_back(c);
    return live;
}

// Built afresh from the live tanks on each call. Tanks of camps 1, 2 and 1 give two teams, the
// first with two members; a camp with no live tank has no entry.
orn::OrderedMap<std::int32_t, BattleTeam> BattleActorMgr::Teams() const {
    orn::OrderedMap<std::int32_t, BattleTeam> teams;
    for (PlayerComp* p : Players()) {
        auto team = teams.find(p->Camp());
        // The insert runs only when the camp was not found. Doing it for each tank would replace
        // the team and lose the members already added.
        if (team == teams.end()) team = teams.insert_or_assign(p->Camp(), BattleTeam{}).first;
        team->second.AddPlayer(p);
    }
    return teams;
}

// Polls until the actors are ready, subscribes once, and returns at the first test from then on.
void BattleActorMgr::Update() {
    if (destroyed_ || registered) return;
    if (!IsReady()) return;
    RegisterEventHandler();
    registered = true;
}

bool BattleActorMgr::IsReady() const {
    if (!PlayersAreReady()) return false;
    if (!MapElementsAreReady()) return false;
    BattleModel* model = BattleHelper::Model();
    if (model == nullptr || !model->MapData || !model->MapData->ballData) return true;
    // A ball named by the map data must be both registered and settled; one that can't be found
    // counts as not ready.
    const orn::Actor* ball = FindActor(model->MapData->ballData->ActorId);
    return ball != nullptr && actors_detail::HasSettled(*ball);
}

bool BattleActorMgr::PlayersAreReady() const {
    for (const auto& weak : players) {
        const PlayerComp* p = weak.Get();
        // A tank that no longer exists is skipped, since waiting for it would never end.
        if (p == nullptr || p->IsReady()) continue;
        const orn::Actor* owner = p->Owner();
        // Reached for a tank that is not ready. It is waited for if it has no owner, if its object
        // exists but the component is not ready yet, or if it is still loading. What passes is a
        // tank without an object whose loader has failed.
        if (owner == nullptr || owner->Go() != nullptr || !actors_detail::HasSettled(*owner)) return false;
    }
    return true;
}

// Waits only for actors of the two listed types; other map elements don't hold back the start.
// Actors without a type are passed over.
bool BattleActorMgr::MapElementsAreReady() const {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return true;
    // Walks the registry in place: polled every loading frame, it must not allocate.
    for (std::string_view type : {ActorTypeDef::MAP_ELEMENT_DESTRUCTIBLE, ActorTypeDef::MAP_ELEMENT_IMPORTAL})
        for (const auto& a : gm->SceneMgr().Actors())
            if (a->Type() && *a->Type() == type && !actors_detail::HasSettled(*a)) return false;
    return true;
}

void BattleActorMgr::RegisterEventHandler() {
    handlers_.RegisterMethods(this, SUBSCRIBED);
}

void BattleActorMgr::UnregiserEventHandler() {
    handlers_.Unregister();
}

void BattleActorMgr::Destroy() {
    // The manager's own references go first, before RemoveAllActors takes the actors they point to
    // out of the scene.
    players.clear();
    localPlayer = nullptr;
    skillEffectActors.clear();
    RemoveAllActors();
    UnregiserEventHandler();
    registered = false;
    // With registered back at false, this flag alone keeps a later Update from subscribing again.
    destroyed_ = true;
}

// Works by type on the shared scene manager, so an actor whose type is not in ActorTypeDef::ALL
// stays in the scene.
void BattleActorMgr::RemoveAllActors() {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    for (std::string_view type : ActorTypeDef::ALL)
        gm->SceneMgr().RemoveActorsByType(type);
}

// Map events.

void BattleActorMgr::OnMapEvent(const orn::Event& e) {
    const auto* me = dynamic_cast<const MapEvent*>(&e);
    if (me == nullptr || me->id.empty()) return;
    // "ActorHurtEvent" gives 1 and so calls OnActorHurtEvent. The same event object is passed on,
    // and that handler casts it again, because a matching id does not prove the type.
    const int n = MapEventNumber(me->id);
    if (n < 0) return; // painted tiles, tutorial deaths: handled elsewhere
    (this->*MAP_EVENT_HANDLERS[static_cast<std::size_t>(n)])(e);
}

namespace {

// Looks up by id and gives null if either the actor or the component is missing, so handlers can
// drop events for actors that have left.
template <typename C> C* CompOf(std::int64_t id) {
    orn::Actor* a = FindActor(id);
    return a != nullptr ? a->CompMgr().GetComp<C>() : nullptr;
}

} // namespace

// Handles two maps: one status per actor, and a list of statuses per actor. In both, lerp decides
// between moving over a time window and setting the status at once. Actors without an EntityComp
// are skipped.
void BattleActorMgr::OnMapStatusEvent(const orn::Event& e) {
    const auto* s = dynamic_cast<const MapStatusEvent*>(&e);
    if (s == nullptr) return;
    for (const auto& [id, status] : s->ActorEntityStatus) {
        EntityComp* entity = CompOf<EntityComp>(id);
        if (entity == nullptr) continue;
        if (s->lerp) {
            LerpCommand c;
            c.Status = status;
            c.StartTime = s->lerpStartTime;
            c.EndTime = s->lerpEndTime;
            entity->LerpTo(c);
        } else {
            entity->SetStatus(status);
        }
    }
    for (const auto& [id, list] : s->PartActorEntityStatus) {
        EntityComp* entity = CompOf<EntityComp>(id);
        if (entity == nullptr) continue;
        if (!s->lerp) {
            // Without interpolation only the last, newest status matters, as the earlier ones
            // would be overwritten at once. An empty list leaves the entity as it is.
            if (!list.empty()) entity->SetStatus(list.back());
            continue;
        }
        // The window is shared evenly among the statuses, oldest first.
        lerpScratch_.clear();
        const float n = static_cast<float>(list.size());
        // Three statuses over the window 2.0 to 2.3 give a step of 0.1 and the parts 2.0 to 2.1,
        // 2.1 to 2.2 and 2.2 to 2.3. The test for an empty list avoids dividing by zero.
        const float step = list.empty() ? 0.0f : (s->lerpEndTime - s->lerpStartTime) / n;
        for (std::size_t i = 0; i < list.size(); ++i) {
            LerpCommand c;
            c.Status = list[i];
            c.StartTime = s->lerpStartTime + static_cast<float>(i) * step;
            // Uses the same formula as the next status's start, so neighbouring parts meet exactly
            // and leave no gap.
            c.EndTime = s->lerpStartTime + static_cast<float>(i + 1) * step;
            lerpScratch_.push_back(c);
        }
        // The scratch list is a member reused for the next actor and the next event, so its
        // contents hold only for this call.
        entity->LerpTo(lerpScratch_);
    }
}

void BattleActorMgr::OnActorHurtEvent(const orn::Event& e) {
    const auto* h = dynamic_cast<const ActorHurtEvent*>(&e);
    if (h == nullptr) return;
    if (PlayerComp* p = CompOf<PlayerComp>(h->ActorId)) p->OnDamage(h->TotalHp, h->AttackerId);
}

void BattleActorMgr::OnAddBuffEvent(const orn::Event& e) {
    const auto* b = dynamic_cast<const AddBuffEvent*>(&e);
    if (b == nullptr) return;
    const BattleBuffMessage& m = b->addBuffMessage;
    orn::Actor* a = FindActor(m.ActorId);
    // Buffs are applied only to tanks: an actor with a BuffComp but no PlayerComp is ignored.
    // OnRemoveBuffEvent makes the same test, so the two stay in step.
    if (a == nullptr || a->CompMgr().GetComp<PlayerComp>() == nullptr) return;
    if (auto* buffs = a->CompMgr().GetComp<BuffComp>())
        buffs->AddBuff(m.BuffId, m.BuffState, m.ActorId, m.CastActorId, m.Duration);
}

void BattleActorMgr::OnRemoveBuffEvent(const orn::Event& e) {
    const auto* b = dynamic_cast<const RemoveBuffEvent*>(&e);
    if (b == nullptr) return;
    const BattleRemoveBuffMessage& m = b->removeBuffMessage;
    orn::Actor* a = FindActor(m.ActorId);
    if (a == nullptr || a->CompMgr().GetComp<PlayerComp>() == nullptr) return;
    if (auto* buffs = a->CompMgr().GetComp<BuffComp>()) buffs->RemoveBuff(m.BuffId, m.ActorId);
}

void BattleActorMgr::OnSkillTeleport(const orn::Event& e) {
    const auto* t = dynamic_cast<const SkillTeleportEvent*>(&e);
    // IsUsable has to be checked first, because the caster's component is dereferenced on the next
    // line without a null test.
    if (t == nullptr || !t->TeleportData || !t->TeleportData->CasterPlayer.IsUsable()) return;
    t->TeleportData->CasterPlayer.CasterPlayerComp()->OnSkillTeleport(*t->TeleportData);
}

void BattleActorMgr::OnActorRespawnEvent(const orn::Event& e) {
    const auto* r = dynamic_cast<const ActorRespawnEvent*>(&e);
    if (r == nullptr) return;
    PlayerComp* p = CompOf<PlayerComp>(r->RespawnData.ActorId);
    if (p == nullptr) return;
    // Revives the existing component instead of creating a new actor, so the handle in players
    // stays valid and no new load is needed.
    p->Respawn(r->RespawnData);
    AddRespawnEffect(*p);
}

void BattleActorMgr::OnTutorialTankRespawn(const orn::Event& e) {
    const auto* r = dynamic_cast<const TutorialTankRespawnEvent*>(&e);
    BattleModel* model = BattleHelper::Model();
    if (r == nullptr || model == nullptr) return;
    // The event carries only an index within the camp, and the camp is fixed at 2 here. The model
    // turns the pair into an actor id.
    const std::int32_t id = model->GetPlayerDataByCampAndCampIndex(2, r->Index).actorId;
    PlayerComp* p = CompOf<PlayerComp>(id);
    if (p == nullptr) return;
    p->Respawn(true, true);
    AddRespawnEffect(*p);
}

void BattleActorMgr::AddRespawnEffect(PlayerComp& tank) {
    orn::Actor* owner = tank.Owner();
    // Stays null when the tank has no owner or no scene object; the factory is still called, with
    // null for both transforms.
    eng::Transform* at = owner != nullptr && owner->Go() != nullptr ? owner->Go()->transform() : nullptr;
    std::unique_ptr<orn::Actor> sfx =
        ActorFactory::CreateCommonSfx(at, at, "fx_p_CommonTankRespawn.prefab", true, std::function<void()>());
    if (orn::GameMgr* gm = Gm(); gm != nullptr && sfx) gm->SceneMgr().AddActor(std::move(sfx));
}

// The skill actor, summon and effect handlers are in BattleActorMgrSkills.cpp.

// Non-map events.

void BattleActorMgr::OnEndCastSkillEvent(const orn::Event& e) {
    const auto* c = dynamic_cast<const EndCastSkillEvent*>(&e);
    if (c == nullptr || !c->CastData || !c->CastData->CasterPlayer.IsUsable()) return;
    c->CastData->CasterPlayer.CasterPlayerComp()->OnActorEndCastSkill(*c->CastData);
}

void BattleActorMgr::OnStopSkillEvent(const orn::Event& e) {
    const auto* s = dynamic_cast<const StopSkillEvent*>(&e);
    if (s == nullptr) return;
    if (PlayerComp* p = CompOf<PlayerComp>(s->actorId)) p->OnActorStopSkill(s->skillId);
}

void BattleActorMgr::OnActorPropertyUpdateEvent(const orn::Event& e) {
    const auto* u = dynamic_cast<const ActorPropertyUpdateEvent*>(&e);
    orn::GameMgr* gm = Gm();
    if (u == nullptr || gm == nullptr) return;
    // Here the actor id is text, so the lookup uses the string overload of GetActor and not
    // FindActor.
    orn::Actor* a = gm->SceneMgr().GetActor(std::string_view(u->mes.ActorId));
    if (a == nullptr) {
        Logger::LogError("no actor to update property");
        return;
    }
    PlayerComp* p = a->CompMgr().GetComp<PlayerComp>();
    if (p == nullptr) {
        Logger::LogError("no player comp to update property");
        return;
    }
    p->OnActorPropertyUpdate(u->mes.Property, u->mes.Value);
}

void BattleActorMgr::OnActorHealEvent(const orn::Event& e) {
    const auto* h = dynamic_cast<const ActorHealEvent*>(&e);
    if (h == nullptr) return;
    if (PlayerComp* p = CompOf<PlayerComp>(h->ActorId)) p->OnHeal(h->hp);
}

void BattleActorMgr::OnOtherBarrelChange(const orn::Event& e) {
    const auto* b = dynamic_cast<const OtherTankBarrelChangeEvent*>(&e);
    if (b == nullptr) return;
    const BattleModel* model = BattleHelper::Model();
    // The local player's barrel is driven on this side, so a server direction must not overwrite
    // it. Without a model the local id is unknown and the change is applied.
    if (model != nullptr && b->Data.ActorId == model->LocalPlayerId) return; // the local barrel is ours
    orn::Actor* a = FindActor(b->Data.ActorId);
    if (a == nullptr) {
        Logger::LogError("no actor for changing barrle:{0}", b->Data.ActorId);
        return;
    }
    // The actor may be a tank or a machine-gun summon, so both components are tried, and the event
    // goes to whichever is present. The summon takes x and y as separate values.
    if (PlayerComp* p = a->CompMgr().GetComp<PlayerComp>()) p->ChangeBarrelByServer(b->Data.ServerDir);
    if (auto* turret = a->CompMgr().GetComp<MachineGunSummonComp>())
        turret->ChangeBarrelByServer(b->Data.ServerDir.x, b->Data.ServerDir.y);
}

} // namespace skarn
