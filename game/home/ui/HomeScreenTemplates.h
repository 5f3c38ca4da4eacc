#pragma once
// The home screen that ships with the client, as "ui_home.prefab": every part HomeFrameLogic looks up, an
// inactive banner template under the game-mode box, and the four chest slots "ui_chest_item_{0}". Main
// thread only; Register is idempotent per host and keeps a template already registered by that name.
// - A chest slot: "EmptyText", "OpeningBG", "ReadyBG", "Icon" (image, button, the icon animator and the
//   common animator hook), "Duration", "CountDown" (a timer), "StatusBG/Status" and "Price" with
//   "PriceIcon" and "PriceNum".
// - The icon animator: triggers "Normal" and "Drop", the float "Blend"; the drop clip ends by emitting
//   CHEST_DROP_END_EVENT and goes back to the normal state.
#include <memory>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
struct AnimatorScript;
} // namespace eng

namespace skarn {

class HomeScreenTemplates {
public:
    static constexpr const char* HOME = "ui_home.prefab";

    static constexpr const char* CHEST_DROP_END_EVENT = "chest_button_anim_drop_end";
    static constexpr float CHEST_DROP_SECONDS = 0.4f;

    static eng::TemplateBuilder Home();
    static std::shared_ptr<const eng::AnimatorScript> ChestIconScript();
    static void Register();
};

} // namespace skarn
