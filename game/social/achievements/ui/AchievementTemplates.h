#pragma once
// The achievement screens that ship with the client (as "<id>.prefab" in the host's built-in catalogue):
// the badge popup "ui_achievement_badge_popup" (a full-screen button over the badge, its name and title) and
// its effect "fx_p_achievement_badge", and the profile's badge cell "AchievementBadgeItem". Main thread only; Register is idempotent per host.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class AchievementTemplates {
public:
    static eng::TemplateBuilder BadgePopup();
    static eng::TemplateBuilder BadgeEffect();
    static eng::TemplateBuilder BadgeCell();
    static void Register();
};

} // namespace skarn
