#pragma once
// The full-screen vignettes of the battle, played by the animation controller on their frame's root:
// - BattleDarkCornerFrameLogic "ui_dark_corner" (start animation, death): "show_anim", "show_instant" (then
//   advanced by the engine's frame time at once) and "hide".
// - BattleRedCornerFrameLogic "ui_red_corner" (the local tank's hit points are low): "show" and "hide",
//   each only when it changes what is shown, so a repeated request does not restart its clip.
// - Main thread only; the battle view calls them on the game's corner events.
#include "framework/ui/frames/GUIFrame.h"

namespace eng {
class Animator;
}

namespace skarn {

class BattleDarkCornerFrameLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* RES_ID = "ui_dark_corner";
    static constexpr const char* SHOW_ANIM = "show_anim";
    static constexpr const char* SHOW_INSTANT = "show_instant";
    static constexpr const char* HIDE = "hide";

    void ShowDarkCorner(bool instant);
    void HideDarkCorner();
};

class BattleRedCornerFrameLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* RES_ID = "ui_red_corner";
    static constexpr const char* SHOW = "show";
    static constexpr const char* HIDE = "hide";

    void ShowRedCorner();
    void HideRedCorner();
    bool Showing() const { return showing; }

private:
    bool showing = false;
};

} // namespace skarn
