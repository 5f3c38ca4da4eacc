#pragma once
// The player detail frame's template "ui_player_detail" (as "ui_player_detail.prefab"): the tab panel with
// its three tab buttons and contents; the info content holds the name card, the rank tier, the inactive
// statistics row template and its container, the popularity areas and the avatar's press area; and the
// statistics' car cell "CarCollectionItem" (120 by 120: "carImg", "lockImg", the text "level", the press
// button "pressBtn" over them, and the grey material for cars not owned). Main thread only. Register is
// idempotent per host.
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class PlayerDetailTemplates {
public:
    static constexpr std::string_view ASSET = "ui_player_detail.prefab";
    static constexpr const char* CAR_COLLECTION_ITEM = "CarCollectionItem.prefab";

    static eng::TemplateBuilder PlayerDetail();
    static eng::TemplateBuilder CarCollectionCell();
    static void Register();
};

} // namespace skarn
