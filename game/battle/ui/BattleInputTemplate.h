#pragma once
// The battle input frame's template "ui_battle_input" at 1920 x 1080: "con_left" (the left 40 %) holds the
// movement joystick "con_roller" (240 x 240 on its centre, knob "roller", hint "tutorial_cursor");
// "con_right" holds the attack group "con_right_atk_skill" (its controller's 0.3 s "show" and "hide" clips
// end with the right-pad hook's OnShowEnd / OnHideEnd), the ability group "con_right_abi_skill", the skill
// joystick "con_skill_roller" (200 x 200), the markers "main_skill_pos", "sub_skill_pos",
// "special_skill_pos", "ball_skill_pos" and the inactive button templates "skill_main_item_prefab",
// "skill_sub_item_prefab", "skill_special_item_prefab" (with the mana gauge) and "skill_ball_item_prefab".
// - A button template: its own image (the energy gauge), "btn_skill" (a press button), "img_skill" with
//   "disable" and "img_cool_down" (a filled sweep), "tutorial_cursor" and "cd_anim" (a controller with the
//   trigger "blink"); the special one adds "activate_power", "activate_power_bg" and "full".
// - Main thread only.
#include <memory>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
struct AnimatorScript;
}

namespace skarn {

struct BattleInputTemplate {
    static constexpr const char* FRAME = "ui_battle_input";
    static constexpr float WIDTH = 1920;
    static constexpr float HEIGHT = 1080;
    static constexpr float CLIP_SECONDS = 0.3f;

    static eng::TemplateBuilder Builder();
    // The attack group's controller: triggers "show" and "hide".
    static std::shared_ptr<eng::AnimatorScript> ConRightScript();
};

} // namespace skarn
