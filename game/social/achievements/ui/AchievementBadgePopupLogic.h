#pragma once
// The popup "ui_achievement_badge_popup" that celebrates a badge won by a claim: the badge image, its name as
// given, the title "ID_ACHIEVEMENT_UNLOCK_NEW_BADGE_TITLE" and the effect "fx_p_achievement_badge" under the
// root. A tap anywhere (the root's button) closes it and reopens the layer's previous frame.
// - Main thread only; the frame is destroyed on close and built anew for every badge.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
}

namespace skarn {

class AchievementBadgePopupLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_achievement_badge_popup";
    static constexpr const char* LAYER = "ui_floating_panel";
    static constexpr const char* EFFECT = "fx_p_achievement_badge";
    static constexpr const char* TITLE_TEXT = "ID_ACHIEVEMENT_UNLOCK_NEW_BADGE_TITLE";

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;
    void SetData(const std::string& assetName, const std::string& name);

    // Closes the popup by its id and reopens the previous frame of its layer.
    static void Close();

private:
    eng::Weak<orn::OrnImage> _icon;
    eng::Weak<eng::Text> _badgeName;
    eng::Weak<eng::Text> _title;
    eng::Weak<eng::Button> _fullScreenButton;
};

} // namespace skarn
