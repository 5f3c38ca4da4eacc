#pragma once
// The lobby frames that ship with the client: "ui_home_room", "ui_match_room" and the invitation dialog
// "ui_invite_room_dialogue" (as "<id>.prefab"), added
// to the host's built-in template catalogue, with the popups "ui_game_mode_popup" and
// "ui_rank_battle_info_popup" (RoomPopupTemplates.cpp). Roots only here; the lobby screens lay out their children.
// - Main thread only. Register is idempotent per host.
#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class RoomTemplates {
public:
    // "ui_home_room": the bars, the inactive seat templates "seat_template_a" and "seat_template_b", and the
    // invite view with the friend list over the inactive row "friend_item_template".
    static eng::TemplateBuilder HomeRoom();
    // The children of a friend row and its InviteFriendItem, on `row`.
    static void FriendRow(eng::SceneObject& row);
    // "ui_match_room": the up, centre and bottom bars, the friend button and list, the two player slots
    // "left_container" and "right_container" with their bubbles; scripted fades whose clip events reach the
    // match room's hook.
    static eng::TemplateBuilder MatchRoom();
    static eng::TemplateBuilder InviteRoomDialogue();
    static eng::TemplateBuilder GameModePopup();
    static eng::TemplateBuilder RankBattleInfoPopup();
    static void Register();
};

} // namespace skarn
