#pragma once
// The component of a gem respawner: when the server releases gems from it, its burst effect restarts (the
// burst object is deactivated now and activated again at the end of the frame). Main thread only.
#include "game/battle/actors/MapElementComp.h"

namespace skarn {

class GemRespawnerComp : public MapElementComp {
public:
    using MapElementComp::MapElementComp;
    std::string ID() const override { return "GemRespawnerComp"; }
    void OnRespawnGem();
};

} // namespace skarn
