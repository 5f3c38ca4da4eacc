#pragma once
// What the battle stage asks of the match's actor manager: readiness, the per-frame step, teardown, the
// players in list order, the local player and the snapshot restore. The stage makes it through a replaceable
// factory (tests script readiness with it); by default MakeStageActorMgr, over the battle actor manager.
// - Main thread only; owned by the stage from WaitActorMgrReady to its destroy.
#include <functional>
#include <memory>
#include <vector>

namespace skarn {

class BattleActorMgr;
class MatchInfoFetchedEvent;
class PlayerComp;

class IStageActorMgr {
public:
    virtual ~IStageActorMgr() = default;
    virtual bool IsReady() const = 0;
    virtual void Update() = 0;
    virtual void Destroy() = 0;
    virtual std::vector<PlayerComp*> Players() const = 0;
    virtual PlayerComp* LocalPlayer() const = 0;
    // Hands the snapshot over; the restore of its actor lists follows in RestoreActors.
    virtual void OnMatchInfoFetched(const MatchInfoFetchedEvent& e) = 0;
    // The seven restores (players, ball, barriers, summons, skill actors, effects, gem), in that order.
    virtual void RestoreActors(const MatchInfoFetchedEvent& e) = 0;
    // The tutorial match's move-target circle at ground (x, z) and its enemies' deaths; nothing by default.
    virtual void AddTutorialCircle(float x, float z) {
        (void)x;
        (void)z;
    }
    virtual void RemoveTutorialCircle() {}
    virtual void SetEnemyDead() {}
    // The full manager behind this seam, when there is one.
    virtual BattleActorMgr* Real() const { return nullptr; }
};

// Ready at once, no players; restores do nothing.
class NullStageActorMgr : public IStageActorMgr {
public:
    bool IsReady() const override { return !destroyed_; }
    void Update() override {}
    void Destroy() override { destroyed_ = true; }
    std::vector<PlayerComp*> Players() const override { return {}; }
    PlayerComp* LocalPlayer() const override { return nullptr; }
    void OnMatchInfoFetched(const MatchInfoFetchedEvent&) override {}
    void RestoreActors(const MatchInfoFetchedEvent&) override {}

private:
    bool destroyed_ = false;
};

using StageActorMgrFactory = std::function<std::unique_ptr<IStageActorMgr>()>;

// The part over a new BattleActorMgr (which starts loading the match's actors at once).
std::unique_ptr<IStageActorMgr> MakeStageActorMgr();

} // namespace skarn
