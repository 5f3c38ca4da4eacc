// The actor manager's restore from a match snapshot: tanks and elements corrected in place, skill actors,
// summons and gems rebuilt, running skill effects reconciled through the ordinary effect events.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/GameMgr.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/BattleActorMgrLookups.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/skills/EntityBezierTweenerComp.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

using actors_detail::FindActor;
using actors_detail::Gm;

namespace {

// Brings a running client world in line with a match snapshot, one list at a time.
// RestoreFromSnapshot turns the message's lists into records and hands each to its own restore
// method. Tanks, the ball and destructible elements are looked up and corrected where they stand,
// while summons, skill actors and gems are cleared by type and built again through the factory.
// Running skill effects are compared with the skillEffectActors registry, and the differences go
// out as stop, start and update events. Poses are also written to the BattleMessageController.
BattleMessageController* MessageController() {
    orn::GameMgr* gm = Gm();
    return gm ? dynamic_cast<BattleMessageController*>(gm->GetController("BattleMessageController"))
              : nullptr;
}

// Callers for tanks, summons and skill actors pass the Server fields as they came, without the
// SwapYZ that the skill event handlers apply before placing something in the scene.
void RecordPose(std::int32_t actorId, eng::Vector3 position, eng::Vector3 forward) {
    if (BattleMessageController* mc = MessageController()) {
        mc->SetServerPosRecrod(actorId, position);
        mc->SetForwardRecord(actorId, forward);
    }
}

void Emit(const orn::Event& e) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(e);
}

// The new actor in the scene, or null when the factory built none. A live actor of the same id (a repeated
// id in one snapshot list) is replaced, as spawns do.
orn::Actor* AddRebuilt(std::int32_t actorId, std::unique_ptr<orn::Actor> actor) {
    orn::GameMgr* gm = Gm();
    if (!actor || gm == nullptr) return nullptr;
    // The replacement is already built by now but not yet in the scene, so the id is freed just
    // before it is taken again. When RemoveStaleActor returns false the rebuild is given up, and
    // the unique_ptr destroys the new actor on return.
    if (!ActorFactory::RemoveStaleActor(actorId)) return nullptr;
    return gm->SceneMgr().AddActor(std::move(actor));
}

} // namespace

// Works only on tanks that are already in the scene: a record whose actor or PlayerComp is missing
// is skipped, and a tank absent from the list keeps its state. Nothing is created or removed here.
void BattleActorMgr::OnPlayerActorInfoFectched(const std::vector<BattleActorStatus>& infos) {
    for (const BattleActorStatus& info : infos) {
        orn::Actor* a = FindActor(info.ActorId);
        PlayerComp* p = a != nullptr ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
        if (p == nullptr) continue;
        p->SetInfo(info);
        RecordPose(info.ActorId, info.MoveStatus.ServerPosition, info.MoveStatus.ServerForward);
    }
}

void BattleActorMgr::OnBallActorInfoFetched(const proto::BattleBallInfo& info) {
    orn::Actor* ball = Ball();
    BallComp* comp = ball != nullptr ? ball->CompMgr().GetComp<BallComp>() : nullptr;
    if (comp == nullptr) return;
    comp->SetInfo(info);
    // A held ball or one out of play keeps the records it had.
    if (info.holding() || !info.live()) return;
    const BattleModel* model = BattleHelper::Model();
    RecordPose(model->MapData->ballData->ActorId, NetOptimizeHelper::UnTranslate3D(info.ballcenter()),
               NetOptimizeHelper::UnTranslateForward3D(info.ballforward()));
}

// Makes the destructible elements match the list in both directions, then passes on the listed hit
// points. With 3 and 5 in the scene and 5 and 8 listed, 3 is removed, 8 is loaded, and both 5 and
// 8 get their hp. An empty list removes all destructible elements.
void BattleActorMgr::OnMapElementActorInfoFetched(const std::vector<proto::BattleBarrierInfo>& infos) {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    orn::OrderedMap<std::string, orn::Actor*> shown;
    for (orn::Actor* a : gm->SceneMgr().GetActorsByType(ActorTypeDef::MAP_ELEMENT_DESTRUCTIBLE))
        shown.try_emplace(a->ID(), a);
    // Holds pointers into infos, so it may be used only while the caller's vector lives unchanged.
    // Keys are strings to match what Actor::ID gives for the shown map.
    orn::OrderedMap<std::string, const proto::BattleBarrierInfo*> listed;
    for (const proto::BattleBarrierInfo& info : infos)
        listed.try_emplace(std::to_string(info.actorid()), &info); // a repeated id keeps its first record

    for (const auto& [id, actor] : shown) {
        (void)actor;
        // The loop runs over the collected map and not over the scene's own list, which this call
        // changes. From here on the pointers in shown may be stale, so only its keys are read
        // below.
        if (!listed.contains(id)) gm->SceneMgr().RemoveActor(std::string_view(id));
    }
    const BattleModel* model = BattleHelper::Model();
    const std::string mapId = model != nullptr && model->MapData ? model->MapData->mapId : std::string();
    for (const auto& [id, info] : listed) {
        if (!shown.contains(id)) {
            // An id held by an immortal element (or any other actor) is left alone.
            if (gm->SceneMgr().GetActor(std::string_view(id)) != nullptr) continue;
            LoadMapElement(BattleMapElementData::Deserialize(*info, mapId));
        }
        // Looked up again by id because LoadMapElement returns nothing and a freshly loaded
        // element is not in shown.
        orn::Actor* a = gm->SceneMgr().GetActor(std::string_view(id));
        MapElementComp* element = a != nullptr ? a->CompMgr().GetComp<MapElementComp>() : nullptr;
        if (element == nullptr) continue;
        MapElementChange change;
        change.ActorId = info->actorid();
        change.HP = static_cast<float>(info->hp());
        change.AttackerId = 0;
        element->OnMapElementChange(change);
    }
}

void BattleActorMgr::OnSkillSummonInfoFetched(const std::vector<BattleSummonActorStatus>& infos) {
    if (orn::GameMgr* gm = Gm()) gm->SceneMgr().RemoveActorsByType(ActorTypeDef::SKILL_SUMMON);
    for (const BattleSummonActorStatus& info : infos) {
        SkillSummonRespawn spawn;
        spawn.ActorId = info.ActorId;
        spawn.CasterId = info.CasterId;
        spawn.SkillId = info.SkillId;
        spawn.ServerPosition = info.ServerRespawnPos;
        spawn.ServerForward = info.ServerRespawnDir;
        spawn.Length = info.Length;
        auto data = std::make_shared<const SkillSummonRespawnData>(spawn);
        if (orn::Actor* a = AddRebuilt(info.ActorId, ActorFactory::CreateSkillSummon(data))) {
            // The actor is built from its respawn pose, so the status, which holds the current
            // movement, has to be applied afterwards.
            if (auto* entity = a->CompMgr().GetComp<EntityComp>())
                entity->SetStatus(BattleActorMoveStatus(info.MoveStatus));
            if (auto* summon = a->CompMgr().GetComp<SkillSummonComp>()) summon->SetReady(info.OnReady);
        }
        RecordPose(info.ActorId, info.ServerRespawnPos, info.ServerRespawnDir);
    }
}

void BattleActorMgr::OnSkillActorInfoFetched(const std::vector<BattleSkillActorStatus>& infos) {
    if (orn::GameMgr* gm = Gm()) gm->SceneMgr().RemoveActorsByType(ActorTypeDef::SKILL_ACTOR);
    for (const BattleSkillActorStatus& info : infos) {
        SkillActorSpawn spawn;
        spawn.ActorId = info.ActorId;
        spawn.CasterId = info.CasterId;
        spawn.SkillId = info.SkillId;
        spawn.ServerPostion = info.ServerRespawnPos;
        spawn.ServerForward = info.ServerRespawnDir;
        spawn.Length = info.Length;
        spawn.CastOffsetIndex = 0;
        spawn.LastRound = false;
        auto data = std::make_shared<const SkillActorRespawnData>(spawn);
        if (orn::Actor* a = AddRebuilt(info.ActorId, ActorFactory::CreateSkillActor(data))) {
            if (auto* entity = a->CompMgr().GetComp<EntityComp>())
                entity->SetStatus(BattleActorMoveStatus(info.MoveStatus));
            if (auto* curve = a->CompMgr().GetComp<EntityBezierTweenerComp>()) {
                // A zero length counts as flown beyond it.
                const float flown = (info.MoveStatus.ServerPosition - info.ServerRespawnPos).magnitude();
                // The ratio uses the straight distance from the respawn point to the current
                // server position: 30 units flown of a Length of 40 gives 0.75, and 50 of 40 is
                // clamped to 1. The test on Length also keeps zero out of the division.
                curve->SetProgress(info.Length > 0 ? std::clamp(flown / info.Length, 0.0f, 1.0f) : 1.0f);
            }
        }
        RecordPose(info.ActorId, info.ServerRespawnPos, info.ServerRespawnDir);
    }
}

// With skills 7 and 9 in the registry and 9 and 12 in the snapshot, 7 gets a stop, 9 an update,
// and 12 a start followed by an update. The registry is not edited here; the handlers of those
// events do that.
void BattleActorMgr::OnSkillEffectInfoFetched(const std::vector<BattleEffectInfo>& infos) {
    orn::OrderedMap<std::int32_t, const BattleEffectInfo*> bySkill;
    for (const BattleEffectInfo& info : infos)
        bySkill.try_emplace(info.SkillId, &info); // a repeated skill id keeps its first record

    // Read first: the stops' handling drops registry entries.
    std::vector<std::int32_t> running;
    running.reserve(skillEffectActors.size());
    for (const auto& [skillId, actors] : skillEffectActors) {
        (void)actors;
        running.push_back(skillId);
    }
    const BattleModel* model = BattleHelper::Model();
    for (std::int32_t skillId : running) {
        if (bySkill.contains(skillId)) continue;
        EffectStop stop;
        EffectStart start;
        start.SkillId = skillId;
        // The snapshot no longer lists this effect, so its caster must come from the model. The
        // stop handler returns early for a caster that is not usable, and the jet would then stay.
        start.CasterId = model != nullptr ? model->GetCasterIdBySkillId(skillId) : 0;
        stop.EffectStart = start;
        Emit(SkillEffectStopEvent(stop, 0.0f));
    }

    BattleMessageController* mc = MessageController();
    for (const auto& [skillId, info] : bySkill) {
        EffectStart start;
        start.CasterId = info->CasterId;
        start.SkillId = info->SkillId;
        start.CastOffsetIndex = info->CastOffsetIndex;
        if (!skillEffectActors.contains(skillId)) {
            Emit(SkillEffectStartEvent(start, 0.0f));
            if (mc != nullptr) mc->SetEffectRecord(info->EffectId, start);
        }
        EffectUpdate update;
        update.EffectId = info->EffectId;
        update.ServerPosition = info->ServerPosition;
        update.EffectStart = start;
        // Sent for surviving and just started effects alike, because the update handler is what
        // sizes a flame jet from ServerPosition; the start handler sets no length.
        Emit(SkillEffectUpdateEvent(update, 0.0f));
        if (mc != nullptr) mc->SetEffectRecord(info->EffectId, start);
    }
}

void BattleActorMgr::OnGemInfoFetched(const proto::BattleGemInfo& info) {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    // All gems go first, so an info without gems leaves none in the scene.
    gm->SceneMgr().RemoveActorsByType(ActorTypeDef::GEM);
    for (const proto::GemInfo& gem : info.gems()) {
        BattleGemData data;
        data.Deserialize(gem);
        orn::Actor* a = gm->SceneMgr().AddActor(ActorFactory::CreateGemComp(data));
        if (GemComp* comp = a != nullptr ? a->CompMgr().GetComp<GemComp>() : nullptr) comp->SetInfo(gem);
    }
}

void BattleActorMgr::RestoreFromSnapshot(const MatchInfoFetchedEvent& e) {
    // Without the message nothing is restored, not even a ball or gem record the event may carry.
    if (!e.Message) return;
    const proto::SCBattleFetchMatchInfo& m = *e.Message;
    std::vector<BattleActorStatus> players;
    players.reserve(static_cast<std::size_t>(m.actor_size()));
    for (const auto& a : m.actor())
        players.emplace_back(a);
    OnPlayerActorInfoFectched(players);
    if (e.BallInfo != nullptr) OnBallActorInfoFetched(*e.BallInfo);
    OnMapElementActorInfoFetched(
        std::vector<proto::BattleBarrierInfo>(m.barriers().begin(), m.barriers().end()));
    std::vector<BattleSummonActorStatus> summons;
    for (const auto& s : m.summoners())
        summons.emplace_back(s);
    // Summons are rebuilt before skill actors, because a bullet's spawn data can refer to the
    // turret that fired it as its CasterSkillActor.
    OnSkillSummonInfoFetched(summons);
    std::vector<BattleSkillActorStatus> skillActors;
    for (const auto& s : m.skillactor())
        skillActors.emplace_back(s);
    OnSkillActorInfoFetched(skillActors);
    std::vector<BattleEffectInfo> effects;
    for (const auto& s : m.effects())
        effects.emplace_back(s);
    OnSkillEffectInfoFetched(effects);
    if (e.GemInfo != nullptr) OnGemInfoFetched(*e.GemInfo);
}

} // namespace skarn
