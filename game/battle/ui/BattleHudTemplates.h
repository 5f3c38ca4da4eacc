#pragma once
// The battle HUD's frame templates, registered by BattleTemplates::Register under "<frame>.prefab":
// - "ui_battle_countdown": a BattleCountDownLogicHangingPoint on the root naming the inactive groups "start"
//   (its controller plays "start": blinks 3, 2, 1, 0 one second apart through BattleCountdownAnimationHook,
//   then its end; "txt_num"), "end" (the 1.0 s clip on "end" ends in OnEndCountdownAnimEnd; "txt_content"
//   with its localised text, the decorations "con_lt" and "con_rt"), "respawn" and "time_out" (0.5 s
//   "blink" clips; "txt_time").
// - "ui_dark_corner" ("show_anim", "show_instant", "hide") and "ui_red_corner" ("show", "hide"): a controller
//   on the root and the image "img_corner".
// - "ui_battle_info": a "show"/"hide" controller on the root; the inactive item templates
//   "player_info_prefab" ("other" with "txt_name", "cd/progress", "img_diamond/txt_gem_score",
//   "alliance_ball", "enemy_ball", "scale_root" and the pop templates; "con_buff_info" and "con_dmg_info"
//   beside it), "base_info_prefab" and "skill_summon_info_prefab" ("scale_root", pop containers and
//   templates); the containers "con_player_info", "con_base_info", "con_skill_summon_info". A scale root
//   holds "txt_hp", the bars "local_pro_hp", "alliance_pro_hp", "enemy_pro_hp" ("back", "front"), "highlight"
//   and a "scale" controller; a pop template "buff_info_pfb" / "damage_info_pfb" plays a 0.5 s clip ending in
//   PopInfoAnimatorHook, with its text "txt".
// - The boards "ui_turf_score_panel", "ui_gem_score_panel", "ui_ball_score_panel" and "ui_base_score_panel"
//   with the clock "con/main_board/time_board" ("m", "s", a 0.5 s "blink") and the parts their logics name.
// - "ui_battle_txt": "con_txt_up_title" ("show"/"hide", "img/img/txt_up_title"), "con_game_mode"
//   ("con_game_mode_name/img_game_mode" with "txt_game_mode_name", "txt_game_mode_desc"), "con_info" with the
//   four inactive feed templates (a 0.2 s show clip, a 0.3 s hide clip ending in
//   BattleTxtInfoAnimatorCompHook.OnHideEnd, their texts under "con" and their portraits) and "con_drag".
// - "ui_arrow" and "ui_ball_arrow": a 0.3 s "fade_out" clip on the root and the image "img_arrow".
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
    static constexpr float POP_CLIP_SECONDS = 0.5f;
    static constexpr float FEED_SHOW_SECONDS = 0.2f;
    static constexpr float FEED_HIDE_SECONDS = 0.3f;
    static constexpr float ARROW_FADE_SECONDS = 0.3f;

    // Every (asset name, builder) of the HUD frames.
    static std::vector<std::pair<std::string, eng::TemplateBuilder>> Frames();
    static eng::TemplateBuilder Info();
    static eng::TemplateBuilder Countdown();
    static eng::TemplateBuilder DarkCorner();
    static eng::TemplateBuilder RedCorner();
    static eng::TemplateBuilder TurfBoard();
    static eng::TemplateBuilder GemBoard();
    static eng::TemplateBuilder BallBoard();
    static eng::TemplateBuilder BaseBoard();
    static eng::TemplateBuilder Txt();
    static eng::TemplateBuilder Arrow();

    static std::shared_ptr<eng::AnimatorScript> StartScript();
    static std::shared_ptr<eng::AnimatorScript> EndScript();
    // A controller with the trigger `trigger` that plays a `seconds` clip and returns to "idle".
    static std::shared_ptr<eng::AnimatorScript> TriggerScript(const char* trigger, float seconds);
};

} // namespace skarn
