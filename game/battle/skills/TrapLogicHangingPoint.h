#pragma once
// Scene script of the explode trap's template: the transform carrying the trap's skinned mesh renderer.
// Main thread only.
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class TrapLogicHangingPoint : public eng::Behaviour {
public:
    eng::Ref<eng::Transform> trapRendererT;
    void VisitRefs(eng::RefVisitor& visit) override { visit(trapRendererT); }
};

} // namespace skarn
