/*
 * Tells whether a frame is open and finds the match room screen behind its frame.
 */
#include "game/rooms/LobbySeams.h"

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"

namespace skarn {

bool IsFrameOpened(const orn::GUIFrame* frame) {
    using FS = orn::GUIFrame::FrameState;
    return frame != nullptr && (frame->State() == FS::TransitionIn || frame->State() == FS::Ready);
}

namespace seams {
IMatchRoomScreen* MatchRoomScreen() {
    orn::GUIFrameMgr* fm = FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(lobby::MATCH_ROOM_FRAME_ID) : nullptr;
    // The cast yields null both for a frame without logic and for logic that does not implement
    // the screen interface.
    return f ? dynamic_cast<IMatchRoomScreen*>(f->Logic()) : nullptr;
}
} // namespace seams

} // namespace skarn
