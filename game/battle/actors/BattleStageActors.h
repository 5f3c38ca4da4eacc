#pragma once
// The battle stage's actor part over the real actor manager: made when the stage reaches its actor step
// (the manager loads at once), ready when the manager is, and restoring a snapshot through the manager's
// seven restores. It is the stage's default part (MakeStageActorMgr); tests replace it through
// BattleStage::ActorMgrFactory().
// - Main thread only; the stage owns it until its destroy.
#include <memory>
#include <vector>

#include "game/battle/flow/StageActorMgr.h"

namespace skarn {

class BattleStageActors : public IStageActorMgr {
public:
    BattleStageActors();
    ~BattleStageActors() override;
    static std::unique_ptr<IStageActorMgr> Make() { return std::make_unique<BattleStageActors>(); }

    bool IsReady() const override;
    void Update() override;
    void Destroy() override;
    std::vector<PlayerComp*> Players() const override;
    PlayerComp* LocalPlayer() const override;
    void OnMatchInfoFetched(const MatchInfoFetchedEvent& e) override;
    void RestoreActors(const MatchInfoFetchedEvent& e) override;
    void AddTutorialCircle(float x, float z) override;
    void RemoveTutorialCircle() override;
    void SetEnemyDead() override;
    BattleActorMgr* Real() const override { return mgr_.get(); }

private:
    std::unique_ptr<BattleActorMgr> mgr_;
    bool destroyed_ = false;
};

} // namespace skarn
