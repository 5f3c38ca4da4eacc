#pragma once
// The achievements screen's template "ui_achievement" (as "ui_achievement.prefab"): the list at
// "orn_vertical_tab_panel_anim/con/con_tab_content/achievement" with its inactive "Loading", over an inactive
// row whose "Container" animates "Fadeout" (raising FadeoutEnd at its end) and "Fadein". Main thread only.
// Register is idempotent per host.
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class AchievementFrameTemplates {
public:
    static constexpr std::string_view ASSET = "ui_achievement.prefab";
    static constexpr float ROW_HEIGHT = 160.0f;
    static constexpr float FADE_SECONDS = 0.3f;

    static eng::TemplateBuilder Achievement();
    static void Register();
};

} // namespace skarn
