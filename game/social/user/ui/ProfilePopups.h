#pragma once
// How the profile popups open and close on "ui_popup". Main thread only; nothing without a frame manager.
#include <functional>
#include <memory>
#include <string_view>

#include "framework/ui/frames/GUIFrame.h"

namespace skarn::profile_ui {

constexpr const char* POPUP_LAYER = "ui_popup";

using MakeLogic = std::function<std::shared_ptr<orn::GUIFrameLogic>()>;
// When frame `id` exists, `reuse` (none: always) takes it and says whether to open it again by its own
// descriptor; otherwise a new frame of `closed` type opens with the logic `make` gives.
void Open(std::string_view id, orn::GUIFrameClosedType closed, const MakeLogic& make,
          const std::function<bool(orn::GUIFrame&)>& reuse = nullptr);
// Closes frame `id`, reopening the previous frame of its layer.
void Close(std::string_view id);

} // namespace skarn::profile_ui
