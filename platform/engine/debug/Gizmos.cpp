/*
 * Keeps, for each host, a list of gizmo drawers and a record of the wire spheres drawn. A drawer
 * adds itself when constructed and leaves when destroyed; DrawAll calls the active ones, and each
 * sphere is stored with the colour set at that moment. Without a host these calls do nothing.
 */
#include "platform/engine/debug/Gizmos.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/engine/debug/Debug.h"
#include "platform/engine/host/Host.h"

namespace eng {

namespace {

struct DrawerList : HostExtensionBase {
    std::vector<GizmoDrawer*> drawers;
    Color color = Color::white();
    std::vector<GizmoSphereRecord> spheres;
};

DrawerList* List() {
    Host* h = Host::CurrentOrNull();
    return h ? &h->Extension<DrawerList>() : nullptr;
}

} // namespace

GizmoDrawer::GizmoDrawer() {
    if (DrawerList* l = List()) l->drawers.push_back(this);
}

// The copy is a drawer of its own and must add itself, since copying the base does not touch the
// list.
GizmoDrawer::GizmoDrawer(const GizmoDrawer& o) : Behaviour(o) {
    if (DrawerList* l = List()) l->drawers.push_back(this);
}

GizmoDrawer::~GizmoDrawer() {
    if (DrawerList* l = List()) std::erase(l->drawers, this);
}

void Gizmos::DrawAll() {
    DrawerList* l = List();
    if (l == nullptr) return;
    // Drawers may create or destroy others during the pass, which would upset a walk over the live
    // list. Destroyed ones read as null here, and new ones wait for the next pass.
    std::vector<Weak<GizmoDrawer>> copy(l->drawers.begin(), l->drawers.end());
    for (auto& w : copy) {
        GizmoDrawer* d = w.Get();
        if (d == nullptr || !d->isActiveAndEnabled()) continue;
        try {
            d->OnDrawGizmos();
        } catch (const std::exception& ex) {
            Debug::LogException(ex);
        } catch (...) {
            Debug::LogError("gizmo drawer failed");
        }
    }
}

void Gizmos::SetColor(Color c) {
    if (DrawerList* l = List()) l->color = c;
}

void Gizmos::DrawWireSphere(Vector3 center, float radius) {
    if (DrawerList* l = List()) l->spheres.push_back({center, radius, l->color});
}

const std::vector<GizmoSphereRecord>& Gizmos::WireSpheres() {
    static const std::vector<GizmoSphereRecord> none;
    DrawerList* l = List();
    return l ? l->spheres : none;
}

void Gizmos::ClearRecords() {
    if (DrawerList* l = List()) l->spheres.clear();
}

} // namespace eng
