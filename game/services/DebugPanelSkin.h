#pragma once
// The debug overlay's look: ten immediate-GUI styles read from the built-in "debug_gui/skin/DebugPanelSkin"
// (the data folder's copy first). Load works on a copy: the asset's sizes stay as designed.
// - Main thread only. A missing or malformed asset gives default styles, with an error line.
#include "platform/engine/debug/ImmediateGui.h"

namespace skarn {

class DebugPanelSkin {
public:
    static constexpr const char* ASSET_PATH = "debug_gui/skin/DebugPanelSkin";
    static constexpr float REFERENCE_HEIGHT = 768.0f;

    eng::GuiStyle Panel{"Panel"};
    eng::GuiStyle Button{"Button"};
    eng::GuiStyle ToolbarButton{"ToolbarButton"};
    eng::GuiStyle Text{"Text"};
    eng::GuiStyle ConsoleLog{"ConsoleLog"};
    eng::GuiStyle StatsText{"StatsText"};
    eng::GuiStyle StatsPanel{"StatsPanel"};
    eng::GuiStyle StatsButton{"StatsButton"};
    eng::GuiStyle ToggleOn{"ToggleOn"};
    eng::GuiStyle ToggleOff{"ToggleOff"};

    // The asset as designed.
    static DebugPanelSkin LoadAsset();
    // A copy of the asset adapted to the screen.
    static DebugPanelSkin Load();
    void AdoptFontSizeToScreenResolution();
    static void AdoptStyleToScreenResolution(eng::GuiStyle& style);
};

} // namespace skarn
