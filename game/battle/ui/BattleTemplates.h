#pragma once
// The battle's shipped templates, added to the host's built-in template catalogue under their asset names
// (the package's "battle.bundle" lists each as a "template" asset):
// - Cars "tank_skin_a.prefab" / "tank_skin_b.prefab": "tank_root" with a TankLogicHangingPoint (body, track,
//   seat, barrel pivots, fire points), a car animator (idle, hurt, dead with its effect and end moments,
//   birth with its landing) and its hook; a CarAppearance on the root.
// - The driver "avatar_a_battle.prefab": an AvatarLogicHangingPoint ("hand_r"), an idle animator and its
// hook.
// - Map elements "me_wall.prefab", "me_grass.prefab", "me_base_blue|red.prefab", "me_goal_blue|red.prefab",
//   "me_respawner.prefab"; the ball "fx_p_Fireball.prefab", the gem "fx_p_Gem.prefab" and the machine gun's
//   bullets "fx_bullet_blue|red.prefab".
// - The pooled and fixed effects (EffectNames()): a non-looping particle system; "fx_flame_" jets loop and
//   carry a length controller on "flame".
// - The buff effects and the flame jet (LoopingEffectNames()): "fx_buff_loop.prefab" and
//   "fx_buff_stage.prefab" loop, "fx_buff_once.prefab" plays once, each with particle renderers whose own
//   materials have "_alpha"; "fx_flame_jet.prefab" is a jet.
// - The summons (SummonNames(): "fx_mine_", "fx_trap_", "fx_turret_" + "blue" or "red"): each an animator
//   with its controller ("moving"; "open" and "close"; the turret's "open", "atk", "atk_blend", "dead" with
//   OnOpened at 0.4 s, OnAtkEnd at 0.3 s and OnDeadEnd at 1 s of their clips) and a skinned "body"; the trap
//   with a TrapLogicHangingPoint, the turret with its hook and hanging point ("move_up", "main1", "main2").
// - The tank ring "tank_instructor.prefab": the rings "blue", "white", "red" and "special" under its root.
// - The aiming guide "skill_instructor.prefab": "instructor" with the general and bounce rays (cone and end
//   arrow), the flame ray (start and main), the sling circle and missile circle projectors, the sling and
//   missile arrows (two rows of 16 vertices along local +x, length 1) and the sector (a 24-slice fan with its
//   SectorMesh); every material its own, on the aim indicator shader.
// - The input frame "ui_battle_input" (BattleInputTemplate) and the HUD frames of BattleHudTemplates.
// - The result screen "ui_match_result" (ResultScreen, MatchResultTemplate.cpp): "bg", the banner, both team
//   panels with three player rows each ("my_player_detail_<i>", "oppo_player_detail_<i>", PlayerRow), the
//   reward containers with their items and the resource item templates, and "bottom_buttons"; each animated
//   part with its clips and MatchResultAnimEvtHook. The victory effect "fx_p_victory" (VictoryEffect):
//   "ParticleSystem1" ... "ParticleSystem4", inactive.
// - The chest dialog "ui_match_result_dialog" (ResultDialog): "Title/Text", "Body/Content", the image
//   "Body/Icon", the button "BottomButtons/Close" with "IconText/Text" and the price button
//   "BottomButtons/Ok".
// - Register also makes the camera shake presets' asset kind known ("camera_shake_data").
// - Main thread only. Register is idempotent per host and keeps a template already registered by that name.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Tpl.h"

namespace eng {
struct AnimatorScript;
class Material;
} // namespace eng

namespace skarn {

class BattleTemplates {
public:
    static constexpr float EFFECT_SECONDS = 0.5f;
    static constexpr const char* CHEST_ITEM = "match_result_chest_item";
    static constexpr const char* RESOURCE_ITEM = "match_result_resource_item";
    static constexpr const char* PLAYER_ROW = "match_result_player_item";
    static constexpr const char* EXP_ITEM = "match_result_exp_item";
    static constexpr const char* TIER_ITEM = "match_result_tier_item";
    static constexpr const char* VICTORY_EFFECT = "fx_p_victory";
    static constexpr int VICTORY_PARTICLES = 4;
    static constexpr float RESULT_RESOURCE_ROW_WIDTH = 600.0f;
    static constexpr float RESULT_RESOURCE_ITEM_WIDTH = 120.0f;

    // Every asset name Register adds.
    static std::vector<std::string> Names();
    // The fixed effect names of the match flow (respawn, death, landing, ball, gems, pick-up, paint).
    static std::vector<std::string> EffectNames();
    // The buff effects of each kind and the flame jet.
    static std::vector<std::string> LoopingEffectNames();

    static eng::TemplateBuilder Car();
    static eng::Tpl ResultScreen();
    static eng::TemplateBuilder VictoryEffect();
    static eng::Tpl ResultDialog();
    static eng::Tpl ChestItem();
    static eng::Tpl ResourceItem();
    static eng::Tpl PlayerRow();
    static eng::Tpl ExpItem();
    static eng::Tpl TierItem();
    static eng::TemplateBuilder Driver();
    // An effect whose particles play for `seconds`.
    static eng::TemplateBuilder Effect(const std::string& name, float seconds = EFFECT_SECONDS);
    // A buff effect: a particle system (looping, or playing `seconds`) and `renderers` particle renderers,
    // each with its own material with "_alpha" (1 to start).
    static eng::TemplateBuilder BuffEffect(bool loop, float seconds = EFFECT_SECONDS, int renderers = 2);
    // A wall whose two meshes share `material` (a "_blink" field animator each); without `withBreak` no
    // break effect.
    static eng::TemplateBuilder Wall(std::shared_ptr<eng::Material> material, bool withBreak = true);
    static eng::TemplateBuilder Grass(std::shared_ptr<eng::Material> material);
    static eng::TemplateBuilder Goal(std::shared_ptr<eng::Material> material);
    static eng::TemplateBuilder Base(std::shared_ptr<eng::AnimatorScript> script);
    static eng::TemplateBuilder Respawner();
    static std::vector<std::string> SummonNames();
    // The builder of one of SummonNames().
    static eng::TemplateBuilder Summon(const std::string& name);
    static eng::TemplateBuilder Mine();
    static eng::TemplateBuilder Trap();
    static eng::TemplateBuilder Turret();
    static std::shared_ptr<eng::AnimatorScript> TurretScript();
    static eng::TemplateBuilder Ball();
    static eng::TemplateBuilder TankInstructor();
    static eng::TemplateBuilder SkillInstructor();
    static constexpr int AIM_SECTOR_SLICES = 24;
    static constexpr int AIM_ARROW_ROW = 16;
    // The base model's script: triggers hurt, shake and explode; the 1 s explode clip calls OnExplodeBurst at
    // 0.5 s and OnExplodeEnd at 1.0 s.
    static std::shared_ptr<eng::AnimatorScript> BaseScript();
    static std::shared_ptr<eng::Material> ElementMaterial();

    static void Register();
};

} // namespace skarn
