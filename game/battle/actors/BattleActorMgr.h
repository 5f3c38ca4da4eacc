#pragma once
// The per-match owner of the client's actor world: builds the map elements, the tanks and the ball from the
// match set-up, tells when every one of them has settled its scene object, then routes the server's
// decisions (map events and the battle's immediate events) onto the actors.
// - Main thread only. The battle stage creates it (the constructor loads at once) and calls Update per frame
//   and Destroy once; actors live in the scene manager, the manager keeps only the player list.
// - The 16 handlers are subscribed on the game bus once, on the first Update that finds IsReady; Destroy
//   unsubscribes them whether or not they were subscribed.
// - A tank, element or ball whose scene object failed to load counts as settled (its loader logged it).
// - Tanks are removed only in Destroy; the lists hold weak handles all the same, so a tank freed another way
//   drops out of Players, Teams and LocalPlayer instead of dangling.
// - Handlers never throw; a missing actor or component skips the event or entry (logged where stated).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "game/battle/flow/BattleTeam.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Actor;
}
namespace proto {
class BattleBallInfo;
class BattleBarrierInfo;
class BattleGemInfo;
} // namespace proto

namespace skarn {

class PlayerComp;
class LerpCommand;
struct BattleMapElementData;
struct BattlePlayerData;
struct BattleBallData;
struct BattleActorStatus;
struct BattleSummonActorStatus;
struct BattleSkillActorStatus;
struct BattleEffectInfo;
class MatchInfoFetchedEvent;

class BattleActorMgr {
public:
    using Handler = void (BattleActorMgr::*)(const orn::Event&);
    // The map events routed by OnMapEvent, by number (the index here).
    static constexpr std::size_t MAP_EVENT_COUNT = 21;
    static const std::array<std::string_view, MAP_EVENT_COUNT>& MapEventIdsInOrder();
    // Number of `id` in the routing table (built on first use, kept for the process); -1 when absent.
    static int MapEventNumber(std::string_view id);
    // The event names RegisterEventHandler subscribes, in its order.
    static const std::array<std::string_view, 16>& SubscribedEventNames();
    // Drops the routing table so that a test sees it built again.
    static void ResetForTest();

    BattleActorMgr();
    ~BattleActorMgr();
    BattleActorMgr(const BattleActorMgr&) = delete;
    BattleActorMgr& operator=(const BattleActorMgr&) = delete;

    void StartLoad();
    void LoadMapElements(const std::vector<BattleMapElementData>& datas);
    void LoadMapElement(const BattleMapElementData& data);
    void LoadPlayers(const std::vector<BattlePlayerData>& datas, std::int32_t localPlayerId);
    // Null when the factory builds no tank for the record.
    PlayerComp* LoadPlayer(const BattlePlayerData& data, std::int32_t localPlayerId);
    void LoadBall(const BattleBallData& data);

    void Update();
    bool IsReady() const;
    bool PlayersAreReady() const;
    bool MapElementsAreReady() const;
    bool Registered() const { return registered; }

    PlayerComp* LocalPlayer() const { return localPlayer.Get(); }
    // The live tanks in load order, and by camp in order of first appearance.
    std::vector<PlayerComp*> Players() const;
    orn::OrderedMap<std::int32_t, BattleTeam> Teams() const;

    void RegisterEventHandler();
    void UnregiserEventHandler();
    void Destroy();
    void RemoveAllActors();

    // Subscribed handlers (game bus).
    void OnEndCastSkillEvent(const orn::Event& e);
    void OnStopSkillEvent(const orn::Event& e);
    void OnActorPropertyUpdateEvent(const orn::Event& e);
    void OnActorHealEvent(const orn::Event& e);
    void OnMapEvent(const orn::Event& e);
    void OnOtherBarrelChange(const orn::Event& e);
    void OnBallRespawn(const orn::Event& e);
    void OnActorThrowBall(const orn::Event& e);
    void OnActorCatchBall(const orn::Event& e);
    void OnActorDropBall(const orn::Event& e);
    void OnBallGoal(const orn::Event& e);
    void OnGemRespawn(const orn::Event& e);
    void OnGemMove(const orn::Event& e);
    void OnActorPickGem(const orn::Event& e);
    void OnActorDropGem(const orn::Event& e);
    void OnBarrierHit(const orn::Event& e);

    // Map event handlers, called only from OnMapEvent.
    void OnMapStatusEvent(const orn::Event& e);
    void OnActorHurtEvent(const orn::Event& e);
    void OnRemoveBuffEvent(const orn::Event& e);
    void OnAddBuffEvent(const orn::Event& e);
    void OnSkillActorRespawnEvent(const orn::Event& e);
    void OnSkillActorDestroyEvent(const orn::Event& e);
    void OnSkillActorWarningEvent(const orn::Event& e);
    void OnActorBounceEvent(const orn::Event& e);
    void OnSkillSummonChangeEvent(const orn::Event& e);
    void OnSkillSummonRespawnEvent(const orn::Event& e);
    void OnSkillSummonDestroyEvent(const orn::Event& e);
    void OnSkillSummonDismissEvent(const orn::Event& e);
    void OnSkillSummonWarningEvent(const orn::Event& e);
    void OnSkillSummonReadyEvent(const orn::Event& e);
    void OnSkillEffectStartEvent(const orn::Event& e);
    void OnSkillEffectStopEvent(const orn::Event& e);
    void OnSkillEffectUpdateEvent(const orn::Event& e);
    void OnSkillTeleport(const orn::Event& e);
    void OnMapElementChange(const orn::Event& e);
    void OnActorRespawnEvent(const orn::Event& e);
    void OnTutorialTankRespawn(const orn::Event& e);

    // Effect actors of running skill effects, by skill id and effect name (BattleActorMgrSkills.cpp). A
    // second add under one key replaces (and fades) the first; an emptied inner map is dropped.
    void AddSkillEffectActor(std::int32_t skillId, const std::string& resName, std::unique_ptr<orn::Actor> actor);
    orn::Actor* GetSkillEffectActor(std::int32_t skillId, const std::string& resName) const;
    void RemoveSkillEffectActor(std::int32_t skillId, const std::string& resName);
    std::size_t SkillEffectActorCount(std::int32_t skillId) const;
    bool HasSkillEffectActors(std::int32_t skillId) const { return skillEffectActors.contains(skillId); }

    // Snapshot restore (BattleActorMgrRestore.cpp), called by the stage in this order: players, ball,
    // map elements, summons, skill actors, skill effects, gems.
    void OnPlayerActorInfoFectched(const std::vector<BattleActorStatus>& infos);
    void OnBallActorInfoFetched(const proto::BattleBallInfo& info);
    void OnMapElementActorInfoFetched(const std::vector<proto::BattleBarrierInfo>& infos);
    void OnSkillSummonInfoFetched(const std::vector<BattleSummonActorStatus>& infos);
    void OnSkillActorInfoFetched(const std::vector<BattleSkillActorStatus>& infos);
    void OnSkillEffectInfoFetched(const std::vector<BattleEffectInfo>& infos);
    void OnGemInfoFetched(const proto::BattleGemInfo& info);
    // The seven restores over one snapshot (ball and gems only when it carries them).
    void RestoreFromSnapshot(const MatchInfoFetchedEvent& e);

    // Tutorial hooks (BattleActorMgrTutorial.cpp).
    void AddTutorialCircle(float x, float y);
    void RemoveTutorialCircle();
    void SetEnemyDead();
    const std::optional<std::string>& TutorialCircleID() const { return tutorialCircleID; }

    void HandleSkillActorBounce(const orn::Event& e);
    void HandleSkillSummonBounce(const orn::Event& e);
    void HandleBallBounce(const orn::Event& e);
    // A one-frame client collider where an explosion happened, so that grass and other colliders feel it.
    void AddSkillExplodeClientCollider(float radius, eng::Vector3 position);
    static void DoRmSkillExplodeClientCollider(const std::string& id);

private:
    orn::Actor* Ball() const;
    void AddRespawnEffect(PlayerComp& tank);

    std::vector<eng::Weak<PlayerComp>> players;
    eng::Weak<PlayerComp> localPlayer;
    bool registered = false;
    orn::OrderedMap<std::int32_t, orn::OrderedMap<std::string, eng::Weak<orn::Actor>>> skillEffectActors;
    std::optional<std::string> tutorialCircleID;
    orn::HandlerSet handlers_;
    std::vector<LerpCommand> lerpScratch_; // reused: a frame's statuses allocate nothing once warm
    bool destroyed_ = false;
};

} // namespace skarn
