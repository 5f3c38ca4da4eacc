#pragma once
// Closing a screen whose owner does not track whether it was ever shown: a HUD overlay hidden on every
// log-in, a frame closed by several events in turn, a dialog loaded beside its screen.
// - Main thread only.
#include <string_view>

namespace skarn::frames {

// Closes the live frame `id` and goes back to the previous screen of its layer, when it is on show or on its
// way in (a close of the latter is refused with a warning, as the frame manager does). A frame never shown,
// hidden again or already on its way out has nothing to close: it is left as it is, without a word.
void CloseIfShown(std::string_view id);

} // namespace skarn::frames
