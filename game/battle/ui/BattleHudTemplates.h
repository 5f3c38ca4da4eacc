#pragma once
// The battle HUD's frame templates, registered by BattleTemplates::Register under "<frame>.prefab":
// - "ui_battle_countdown": a BattleCountDownLogicHangingPoint on the root naming the inactive groups "start"
//   (its controller plays "start": blinks 3, 2, 1, 0 one second apart through BattleCountdownAnimationHook,
//   then its end; "txt_num"), "end" (the 1.0 s clip on "end" ends in OnEndCountdownAnimEnd; "txt_content"
//   with its localised text, the decorations "con_lt" and "con_rt"), "respawn" and "time_out" (0.5 s
//   "blink" clips; "txt_time").
// - "ui_dark_corner" ("show_anim", "show_instant", "hide") and "ui_red_corner" ("show", "hide"): a controller
//   on the root and the image "img_corner".
// - The boards "ui_turf_score_panel", "ui_gem_score_panel", "ui_ball_score_panel" and "ui_base_score_panel"
//   with the clock "con/main_board/time_board" ("m", "s", a 0.5 s "blink") and the parts their logics name.
// - Main thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
struct AnimatorScript;
}

namespace skarn {

struct BattleHudTemplates {
    static constexpr float END_CLIP_SECONDS = 1.0f;
    static constexpr float BLINK_CLIP_SECONDS = 0.5f;
    static constexpr float CORNER_CLIP_SECONDS = 0.5f;

    // Every (asset name, builder) of the HUD frames.
    static std::vector<std::pair<std::string, eng::TemplateBuilder>> Frames();
    static eng::TemplateBuilder Countdown();
    static eng::TemplateBuilder DarkCorner();
    static eng::TemplateBuilder RedCorner();
    static eng::TemplateBuilder TurfBoard();
    static eng::TemplateBuilder GemBoard();
    static eng::TemplateBuilder BallBoard();
    static eng::TemplateBuilder BaseBoard();

    static std::shared_ptr<eng::AnimatorScript> StartScript();
    static std::shared_ptr<eng::AnimatorScript> EndScript();
    // A controller with the trigger `trigger` that plays a `seconds` clip and returns to "idle".
    static std::shared_ptr<eng::AnimatorScript> TriggerScript(const char* trigger, float seconds);
};

} // namespace skarn
