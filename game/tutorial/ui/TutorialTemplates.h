#pragma once
// The walkthrough's frames that ship with the client (as "<id>.prefab" in the host's built-in catalogue):
// the overlay "ui_tutorial" (a full-size root; the inactive 100 by 100 tap area "ClickArea", an image with
// the tap area's button, and its inactive hands "HandUp", "HandRight", "HandBottom", "HandLeft"); the avatar
// choice "ui_tutorial_choose_avatar" ("left_btn" and "right_btn" OrnButtons, "ok_btn"); the first chest's
// overlay "ui_open_chest_tutorial" ("container/hand", "…/hand_glow", "…/title_container",
// "…/skip_fte_btn"); the tutorial match's loading screen "ui_tutorial_match_loading" (a canvas group on the
// root, "loading_txt" with an animator and its hook). Main thread only; Register is idempotent per host and
// keeps a template already registered by that name.
#include <string>
#include <vector>

#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class TutorialTemplates {
public:
    static eng::TemplateBuilder Overlay();
    static eng::TemplateBuilder EmptyScreen();
    static eng::TemplateBuilder ChooseAvatar();
    static eng::TemplateBuilder ChestOverlay();
    static eng::TemplateBuilder MatchLoading();
    // The asset names, in the package's order.
    static const std::vector<std::string>& Names();
    static void Register();
};

} // namespace skarn
