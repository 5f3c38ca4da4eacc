#pragma once
// Global special effects of a match. In turf mode it owns the tile model (BattleGroundPaint); in every other
// mode it does nothing. Main thread only; owned by the battle stage.
#include <memory>

#include "platform/engine/scene/Object.h"

namespace proto {
class BattleColorInfo;
}

namespace skarn {

class BattleGroundPaint;

class BattleGlobalSpeEftMgr : public eng::Tracked {
public:
    BattleGlobalSpeEftMgr();
    ~BattleGlobalSpeEftMgr();
    BattleGlobalSpeEftMgr(const BattleGlobalSpeEftMgr&) = delete;
    BattleGlobalSpeEftMgr& operator=(const BattleGlobalSpeEftMgr&) = delete;

    bool IsReady() const { return true; }
    void Update();
    void Destroy();
    // Snapshot tiles, applied without effects; null or no tiles changes nothing.
    void OnFetchColorInfo(const proto::BattleColorInfo* info);

    BattleGroundPaint* Paint() const { return paint_.get(); }

private:
    std::unique_ptr<BattleGroundPaint> paint_;
};

} // namespace skarn
