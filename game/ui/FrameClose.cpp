/*
 * Closes a frame by id if it is Ready or on its way in, and quietly does nothing when the frame
 * manager or the frame is missing.
 */
#include "game/ui/FrameClose.h"

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/LoadingFrameLogic.h"
#include "game/ui/UiSeams.h"

namespace skarn::frames {

void CloseIfShown(std::string_view id) {
    using FS = orn::GUIFrame::FrameState;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    const orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(id) : nullptr;
    if (f == nullptr) return;
    if (f->State() != FS::Ready && !LoadingFrameLogic::IsOnItsWayIn(f)) return;
    fm->Close(id, nullptr, true);
}

} // namespace skarn::frames
