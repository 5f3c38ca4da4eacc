#pragma once
// The battle's render manager, one per match: owns the match's material collection (MaterialMgr), where
// controls that batch by material share one variant per source, property and fade level.
// - Main thread only; the battle stage owns it and destroys it after the actors, which drops every variant.
#include "game/battle/render/BattleMaterialCollectionMgr.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class BattleRenderMgr : public eng::Tracked {
public:
    bool IsReady() const { return materials_.IsReady(); }
    void Update() { materials_.Update(); }
    void Destroy() { materials_.Destroy(); }
    BattleMaterialCollectionMgr& MaterialMgr() { return materials_; }

private:
    BattleMaterialCollectionMgr materials_;
};

} // namespace skarn
