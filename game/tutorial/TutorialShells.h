#pragma once
// The logics of the avatar choice frame and of the first-chest overlay; their screens fill them.
#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class TutorialChooseAvatarFrameLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* ID = "ui_tutorial_choose_avatar";
    static constexpr const char* LAYER = "ui_panel";
};

class OpenChestTutorialFrameLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* ID = "ui_open_chest_tutorial";
    static constexpr const char* LAYER = "ui_dock";
};

} // namespace skarn
