#pragma once
// The home screen that ships with the client, as "ui_home.prefab": every part HomeFrameLogic looks up, an
// inactive banner template under the game-mode box, and the four chest slots "ui_chest_item_{0}". Main
// thread only; Register is idempotent per host and keeps a template already registered by that name.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class HomeScreenTemplates {
public:
    static constexpr const char* HOME = "ui_home.prefab";

    static eng::TemplateBuilder Home();
    static void Register();
};

} // namespace skarn
