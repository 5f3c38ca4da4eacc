#pragma once
// The view that opens the badge popup for the achievement controller: one popup per badge, each waiting for
// the one before it, closed by its timer (3000 ms) unless tapped away first, with "afx_ui_get_badge".
// - Main thread only. Without a GUI manager it opens nothing.
#include <string>

#include "framework/core/app/Modules.h"
#include "game/social/achievements/AchievementSeams.h"

namespace skarn {

class AchievementBadgeView : public orn::View, public IBadgePopupOpener {
public:
    std::string ID() const override { return "AchievementBadgeView"; }
    void OpenBadgePopup(const std::string& icon, const std::string& title) override;
};

} // namespace skarn
