#pragma once
// Art components of the element, ball and gem models: named transforms set in the model assets (in a prefab
// tree as paths relative to the component's object, resolved on first read; in code directly).
// - Main thread only. RegisterMapElementArtComponents registers them, with the material art components,
//   for prefab trees (idempotent): "DestructibleBarrierHangingPoint" {"breakEft", "normalBody"},
//   "GemRespawnerHangingLogic" {"burst"}, "GoalHangingLogic" {"Eft"}, "BallHangingPoint" {"Eft"}.
#include <string>

#include "game/battle/render/ArtRef.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class DestructibleBarrierHangingPoint : public eng::Component {
public:
    ArtRef breakEft, normalBody;
    eng::Transform* BreakEft() { return breakEft.Get(*this); }
    eng::Transform* NormalBody() { return normalBody.Get(*this); }
    void VisitRefs(eng::RefVisitor& visit) override { visit(breakEft.ref, normalBody.ref); }
};

class GemRespawnerHangingLogic : public eng::Component {
public:
    ArtRef burst;
    eng::Transform* Burst() { return burst.Get(*this); }
    void VisitRefs(eng::RefVisitor& visit) override { visit(burst.ref); }
};

class GoalHangingLogic : public eng::Component {
public:
    ArtRef Eft;
    eng::Transform* GetEft() { return Eft.Get(*this); }
    void VisitRefs(eng::RefVisitor& visit) override { visit(Eft.ref); }
};

class BallHangingPoint : public eng::Component {
public:
    ArtRef Eft;
    eng::Transform* GetEft() { return Eft.Get(*this); }
    void VisitRefs(eng::RefVisitor& visit) override { visit(Eft.ref); }
};

void RegisterMapElementArtComponents();

} // namespace skarn
