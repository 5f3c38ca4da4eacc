#pragma once
// Stands in for the logic of the home screen "ui_home" until its own work lands: no behaviour.
#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class HomeFrameLogic : public orn::GUIFrameLogic {};

} // namespace skarn
