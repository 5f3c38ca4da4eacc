#pragma once
// Opens that an answer, a push or a timer asks for, whatever the screens are doing at that moment. The
// frame manager refuses an open while another one holds the layer, and one of a screen that is still on
// show; such an open waits here instead and is carried out once the frame manager can take it:
// - in the order asked, per layer; an open that can be taken now, with nothing waiting on its layer, is
//   handed over at once;
// - once: asking again for an open that is already waiting (the same descriptor), or accepted by the frame
//   manager and not yet shown, joins it, and its callback runs with the first one's;
// - a descriptor waits while its layer's pending slot is filled, while the frame manager has an open of its
//   id on its way, or while a frame with its id is on show or destroyed and not yet let go (a screen with
//   another descriptor under that id, e.g. a popup being destroyed, is waited out too);
// - when the frame manager goes (a restart), what waits for it is dropped with a warning.
// Main thread only.
#include <cstddef>
#include <functional>
#include <string_view>

#include "framework/ui/frames/GUIFrame.h"

namespace skarn::frames {

using OpenCallback = std::function<void()>;

// Opens the screen described (recorded on its stack), now or once the frame manager can.
void OpenWhenFree(const orn::GUIFrameInfoPtr& info, OpenCallback cb = nullptr);
// Shows the live frame `id` again, now or once it can; a warning when no frame has that id.
void OpenWhenFree(std::string_view id, OpenCallback cb = nullptr);
// Opens waiting, of every layer.
std::size_t WaitingOpens();
// Whether an open of `info` waits.
bool IsWaiting(const orn::GUIFrameInfoPtr& info);
// The descriptor of an open of a new screen `id` that waits here or is on its way in the frame manager
// (no frame shows it yet), or null: an opener that finds its own screen asked joins that ask.
orn::GUIFrameInfoPtr AskedOpen(std::string_view id);

} // namespace skarn::frames
