/*
 * Looks the store screen's logic up in the frame manager on each call, so no pointer is cached.
 */
#include "game/store/StoreLogic.h"

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"

namespace skarn {

StoreLogic* StoreLogic::Live() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(RES_ID) : nullptr;
    return f ? dynamic_cast<StoreLogic*>(f->Logic()) : nullptr;
}

} // namespace skarn
