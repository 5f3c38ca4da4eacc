// The stage's actor-manager part over the battle actor manager.
#include <memory>
#include <vector>

#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/flow/StageActorMgr.h"

namespace skarn {

namespace {

// The snapshot restores belong to the reconnection work; they do nothing here.
class BattleStageActors : public IStageActorMgr {
public:
    bool IsReady() const override { return mgr_.IsReady(); }
    void Update() override { mgr_.Update(); }
    void Destroy() override { mgr_.Destroy(); }
    std::vector<PlayerComp*> Players() const override { return mgr_.Players(); }
    PlayerComp* LocalPlayer() const override { return mgr_.LocalPlayer(); }
    void OnMatchInfoFetched(const MatchInfoFetchedEvent&) override {}
    void RestoreActors(const MatchInfoFetchedEvent&) override {}
    BattleActorMgr* Real() const override { return &mgr_; }

private:
    mutable BattleActorMgr mgr_;
};

} // namespace

std::unique_ptr<IStageActorMgr> MakeStageActorMgr() {
    return std::make_unique<BattleStageActors>();
}

} // namespace skarn
