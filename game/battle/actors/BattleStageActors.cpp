/*
 * Forwards the stage's calls to one actor manager behind a destroyed flag. After Destroy, updates,
 * restores and tutorial calls do nothing and IsReady is false. The player queries still reach the
 * manager, which is kept until this object goes.
 */
#include "game/battle/actors/BattleStageActors.h"

#include "game/battle/actors/BattleActorMgr.h"

namespace skarn {

BattleStageActors::BattleStageActors() : mgr_(std::make_unique<BattleActorMgr>()) {}

// Covers an owner that never called Destroy; after an explicit call, this one returns at once.
BattleStageActors::~BattleStageActors() {
    Destroy();
}

bool BattleStageActors::IsReady() const {
    return !destroyed_ && mgr_->IsReady();
}

void BattleStageActors::Update() {
    if (!destroyed_) mgr_->Update();
}

void BattleStageActors::Destroy() {
    if (destroyed_) return;
    // Set before the teardown, so a guarded call arriving during it already does nothing.
    destroyed_ = true;
    mgr_->Destroy();
}

std::vector<PlayerComp*> BattleStageActors::Players() const {
    return mgr_->Players();
}

PlayerComp* BattleStageActors::LocalPlayer() const {
    return mgr_->LocalPlayer();
}

// The snapshot's actor lists come with RestoreActors; the manager keeps nothing of the hand-over itself.
void BattleStageActors::OnMatchInfoFetched(const MatchInfoFetchedEvent&) {}

void BattleStageActors::RestoreActors(const MatchInfoFetchedEvent& e) {
    if (!destroyed_) mgr_->RestoreFromSnapshot(e);
}

void BattleStageActors::AddTutorialCircle(float x, float z) {
    if (!destroyed_) mgr_->AddTutorialCircle(x, z);
}

void BattleStageActors::RemoveTutorialCircle() {
    if (!destroyed_) mgr_->RemoveTutorialCircle();
}

void BattleStageActors::SetEnemyDead() {
    if (!destroyed_) mgr_->SetEnemyDead();
}

} // namespace skarn
