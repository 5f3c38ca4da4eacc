/*
 * Opens a popup by its id, on the frame that already has that id or on a new one, and closes it;
 * make and reuse run before Open returns and are not kept.
 */
#include "game/social/user/ui/ProfilePopups.h"

#include <string>

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"

namespace skarn::profile_ui {

void Open(std::string_view id, orn::GUIFrameClosedType closed, const MakeLogic& make,
          const std::function<bool(orn::GUIFrame&)>& reuse) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (orn::GUIFrame* f = fm->GetFrame(id)) {
        // When reuse refuses, the existing frame stays as it is and nothing opens.
        if (!reuse || reuse(*f)) {
            const orn::GUIFrameInfoPtr info = f->FrameInfo();
            fm->Open(info);
        }
        return;
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = std::string(id);
    info->ClosedType = closed;
    info->Layer = fm->GetGUIFrameLayer(POPUP_LAYER);
    info->Logic = make();
    fm->Open(info);
}

void Close(std::string_view id) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
}

} // namespace skarn::profile_ui
