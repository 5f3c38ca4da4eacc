#pragma once
// The profile screens that ship with the client (as "<id>.prefab" in the host's built-in catalogue): the
// other player's card "ui_player_profile", the rename popup "ui_change_name", the country popup
// "ui_select_country" and the likes popup "ui_user_likes_detail_popup". The two lists carry their row
// template as an inactive child ("CountryItem", "UserLikesDetailItem"). Main thread only; Register is
// idempotent per host.
#include "platform/engine/ui/Tpl.h"

namespace skarn {

class ProfileTemplates {
public:
    static eng::Tpl PlayerProfile();
    static eng::Tpl ChangeName();
    static eng::Tpl SelectCountry();
    static eng::Tpl UserLikesDetail();
    static void Register();
};

} // namespace skarn
