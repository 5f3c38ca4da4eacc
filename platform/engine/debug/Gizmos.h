#pragma once
// The debug-gizmo pass: behaviours that draw gizmos derive from GizmoDrawer; Gizmos::DrawAll calls
// OnDrawGizmos of every active and enabled one, in creation order (headless, nothing else runs the pass).
// - Main thread only. A drawer that throws is logged and the rest still draw.
// - Drawing calls are recorded per host (nothing is rendered): the colour set last and each wire sphere.
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {

class GizmoDrawer : public Behaviour {
public:
    GizmoDrawer();
    GizmoDrawer(const GizmoDrawer& o);
    ~GizmoDrawer() override;
    virtual void OnDrawGizmos() {}
};

struct GizmoSphereRecord {
    Vector3 center;
    float radius = 0.0f;
    Color color;
};

class Gizmos {
public:
    static void DrawAll();
    // The colour of the next drawings (white until set).
    static void SetColor(Color c);
    static void DrawWireSphere(Vector3 center, float radius);
    static const std::vector<GizmoSphereRecord>& WireSpheres();
    static void ClearRecords();
};

} // namespace eng
