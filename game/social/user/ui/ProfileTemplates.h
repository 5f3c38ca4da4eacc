#pragma once
// The profile screens that ship with the client (as "<id>.prefab" in the host's built-in catalogue): the
// other player's card "ui_player_profile". Main thread only; Register is idempotent per host.
#include "platform/engine/ui/Tpl.h"

namespace skarn {

class ProfileTemplates {
public:
    static eng::Tpl PlayerProfile();
    static void Register();
};

} // namespace skarn
