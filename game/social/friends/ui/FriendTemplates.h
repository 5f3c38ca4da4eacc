#pragma once
// The friends screen's template "ui_friends" (as "ui_friends.prefab"): under "orn_vertical_tab_panel" four
// corner tab buttons and their contents "con/con_tab_content/FriendList", "FriendRequestList",
// "AddFriendView" and "BlackList"; each list has "Top/Right/Text", "Bottom/ScrollView" over an inactive row
// template and an inactive "Bottom/Loading". Main thread only. Register is idempotent per host.
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class FriendTemplates {
public:
    static constexpr std::string_view ASSET = "ui_friends.prefab";
    static constexpr float ROW_HEIGHT = 120.0f;
    static constexpr float LIST_HEIGHT = 600.0f;

    static eng::TemplateBuilder Friends();
    // One friend row with its FriendInfoItem, on `row`.
    static void FriendRow(eng::SceneObject& row);
    static void Register();
};

} // namespace skarn
