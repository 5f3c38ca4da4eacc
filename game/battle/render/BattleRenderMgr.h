#pragma once
// The battle's materials, in their least form: ready at once. Main thread only; owned by the battle stage.
#include "platform/engine/scene/Object.h"

namespace skarn {

class BattleRenderMgr : public eng::Tracked {
public:
    bool IsReady() const { return !destroyed_; }
    void Update() {}
    void Destroy() { destroyed_ = true; }

private:
    bool destroyed_ = false;
};

} // namespace skarn
