#pragma once
// The top bar frame that ships with the client, as "ui_top_bar.prefab": every part TopBarFrameLogic looks
// up, with animators on "container" (triggers "TransitionIn", "TransitionOut"), on the gold and diamond
// counters (trigger "glow") and on the chat button's "Image" (bool "Shake"). Main thread only; Register is
// idempotent per host and keeps a template already registered by that name.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class TopBarTemplates {
public:
    static constexpr const char* TOP_BAR = "ui_top_bar.prefab";

    static eng::TemplateBuilder TopBar();
    static void Register();
};

} // namespace skarn
