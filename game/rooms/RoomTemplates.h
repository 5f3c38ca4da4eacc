#pragma once
// The lobby frames that ship with the client: "ui_home_room" and "ui_match_room" (as "<id>.prefab"), added
// to the host's built-in template catalogue, with the popups "ui_game_mode_popup" and
// "ui_rank_battle_info_popup" (RoomPopupTemplates.cpp). Roots only here; the lobby screens lay out their children.
// - Main thread only. Register is idempotent per host.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class RoomTemplates {
public:
    static eng::TemplateBuilder HomeRoom();
    static eng::TemplateBuilder MatchRoom();
    static eng::TemplateBuilder GameModePopup();
    static eng::TemplateBuilder RankBattleInfoPopup();
    static void Register();
};

} // namespace skarn
