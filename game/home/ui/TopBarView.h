#pragma once
// The top bar's entry point for other screens (registry id "TopBarView"): style registration, opening the
// frame "ui_top_bar" on "ui_dock", and the reward flights' aim points and glows, which need the frame Ready.
// Main thread only.
#include <string>

#include "framework/core/app/Modules.h"
#include "game/rooms/RoomSeams.h"

namespace orn {
class GUIFrame;
class GUIFrameMgr;
} // namespace orn

namespace skarn {

class TopBarFrameLogic;

class TopBarView : public orn::View, public ITopBar {
public:
    static constexpr const char* RES_ID = "ui_top_bar";
    static constexpr const char* LAYER = "ui_dock";

    std::string ID() const override { return "TopBarView"; }

    void RegisterTopBarStyle(const std::string& frameId, TopBarStyle style,
                             const std::string& title) override;
    void OpenFrame() override;
    eng::Vector2 GetResourceScreenPoint(const std::string& resourceId) override;
    void PlayResourceGlowAnim(const std::string& resourceId) override;
    void UpdateOfferBtn() override;

    // The logic of "ui_top_bar" when it exists and, with `readyOnly`, is Ready; else null.
    static TopBarFrameLogic* Logic(bool readyOnly);
};

} // namespace skarn
