/*
 * Holds the turf tile model of a match and hands it snapshot colours and frame updates. The model
 * is made in the constructor and only in turf mode, so in other modes the pointer stays null and
 * the calls here do nothing.
 */
#include "game/battle/ground/BattleGlobalSpeEftMgr.h"

#include <vector>

#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/ground/BattleGroundPaint.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

BattleGlobalSpeEftMgr::BattleGlobalSpeEftMgr() {
    if (BattleHelper::GetGameMode() == BattleGroundPaint::TURF_MODE)
        paint_ = std::make_unique<BattleGroundPaint>();
}

BattleGlobalSpeEftMgr::~BattleGlobalSpeEftMgr() {
    Destroy();
}

void BattleGlobalSpeEftMgr::Update() {
    if (paint_ && BattleHelper::GetGameMode() == BattleGroundPaint::TURF_MODE) paint_->Update();
}

// The reset makes a second call stop at the null test, as when the destructor follows an explicit
// Destroy.
void BattleGlobalSpeEftMgr::Destroy() {
    if (!paint_) return;
    paint_->Destroy();
    paint_.reset();
}

void BattleGlobalSpeEftMgr::OnFetchColorInfo(const proto::BattleColorInfo* info) {
    if (info == nullptr || info->tiles_size() == 0 || !paint_) return;
    std::vector<BattlePaintTileData> tiles;
    tiles.reserve(static_cast<std::size_t>(info->tiles_size()));
    for (const proto::PaintTile& t : info->tiles())
        tiles.emplace_back(t);
    paint_->SetPaintTiles(tiles, false);
}

} // namespace skarn
