/*
 * Turns clicks on a layer's closer or blocker into events on the GUI bus, both through Emit, which
 * looks up the layer from its root transform.
 */
#include "framework/ui/frames/GUILayerEventHook.h"

#include <any>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIMgr.h"

namespace orn {

void GUILayerEventHook::OnCloseWhenClickOut() {
    Emit(GUILayerGeneralEvent::GUI_LAYER_CLOSED_BY_CLICKING_OUT);
}

void GUILayerEventHook::OnClickBlocker() {
    Emit(GUILayerGeneralEvent::GUI_LAYER_CLICKED_BLOCKER);
}

void GUILayerEventHook::Emit(const char* name) {
    GUIMgr* gui = GUIMgr::Instance();
    if (gui == nullptr) return;
    GUIFrameMgr& mgr = gui->GUIFrameMgr();
    // Typed as the interface pointer because std::any_cast matches only the exact stored type.
    const IGUILayer* layer = mgr.GetGUIFrameLayer(root.Get());
    mgr.EventMgr().EmitEvent(GeneralEvent(name, std::any(layer)));
}

} // namespace orn
