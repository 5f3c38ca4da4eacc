#pragma once
// The debug-gizmo pass: behaviours that draw gizmos derive from GizmoDrawer; Gizmos::DrawAll calls
// OnDrawGizmos of every active and enabled one, in creation order (headless, nothing else runs the pass).
// - Main thread only. A drawer that throws is logged and the rest still draw.
#include "platform/engine/scene/Component.h"

namespace eng {

class GizmoDrawer : public Behaviour {
public:
    GizmoDrawer();
    GizmoDrawer(const GizmoDrawer& o);
    ~GizmoDrawer() override;
    virtual void OnDrawGizmos() {}
};

class Gizmos {
public:
    static void DrawAll();
};

} // namespace eng
