#pragma once
// The leaderboard's template "ui_leaderboard" (as "ui_leaderboard.prefab"): "vertical_tab_panel" with the
// five type tabs ("con/con_tab_buttons/<type>" with "con/Text"), each type content holding a region tab panel
// ("global", "local" with "con/icon_head", "friends"), a list per region, "Header" and the own row
// "self_info" (alliance rows for "rb_alliance"), and the inactive "con/con_tab_content/Loading". List rows
// carry a button and an animator with the bool "IsSelf". Main thread only. Register is idempotent per host.
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class LeaderboardTemplates {
public:
    static constexpr std::string_view ASSET = "ui_leaderboard.prefab";
    static constexpr float ROW_HEIGHT = 100.0f;
    static constexpr float LIST_HEIGHT = 600.0f;

    static eng::TemplateBuilder Leaderboard();
    static void Register();
};

} // namespace skarn
