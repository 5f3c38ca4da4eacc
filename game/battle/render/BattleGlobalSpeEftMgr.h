#pragma once
// Global special effects and turf colours, in their least form: ready at once; restored colour infos are
// counted. Main thread only; owned by the battle stage.
#include "platform/engine/scene/Object.h"

namespace proto {
class BattleColorInfo;
}

namespace skarn {

class BattleGlobalSpeEftMgr : public eng::Tracked {
public:
    bool IsReady() const { return !destroyed_; }
    void Update() {}
    void Destroy() { destroyed_ = true; }
    // Null (no colour info in the snapshot) is counted too.
    void OnFetchColorInfo(const proto::BattleColorInfo* info) {
        (void)info;
        ++colorInfoFetches_;
    }
    int ColorInfoFetches() const { return colorInfoFetches_; }

private:
    bool destroyed_ = false;
    int colorInfoFetches_ = 0;
};

} // namespace skarn
