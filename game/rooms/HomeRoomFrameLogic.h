#pragma once
// The logic of the home room frame "ui_home_room"; the home room screen fills it in.
#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class HomeRoomFrameLogic : public orn::GUIFrameLogic {};

} // namespace skarn
