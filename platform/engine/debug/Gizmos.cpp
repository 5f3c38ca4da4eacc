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
};

DrawerList* List() {
    Host* h = Host::CurrentOrNull();
    return h ? &h->Extension<DrawerList>() : nullptr;
}

} // namespace

GizmoDrawer::GizmoDrawer() {
    if (DrawerList* l = List()) l->drawers.push_back(this);
}

GizmoDrawer::GizmoDrawer(const GizmoDrawer& o) : Behaviour(o) {
    if (DrawerList* l = List()) l->drawers.push_back(this);
}

GizmoDrawer::~GizmoDrawer() {
    if (DrawerList* l = List()) std::erase(l->drawers, this);
}

void Gizmos::DrawAll() {
    DrawerList* l = List();
    if (l == nullptr) return;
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

} // namespace eng
