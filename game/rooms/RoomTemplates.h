#pragma once
// The lobby frames that ship with the client: "ui_home_room" and "ui_match_room" (as "<id>.prefab"), added
// to the host's built-in template catalogue. Roots only here; the lobby screens lay out their children.
// - Main thread only. Register is idempotent per host.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class RoomTemplates {
public:
    static eng::TemplateBuilder HomeRoom();
    static eng::TemplateBuilder MatchRoom();
    static void Register();
};

} // namespace skarn
