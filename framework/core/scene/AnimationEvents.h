/*
 * Gives compile-time names to the strings that serve as event keys in AnimationEventDispatcher.
 * Listeners and emitters meet only if both pass the same characters, and a name without listeners
 * is not reported: Emit finds no entry and returns.
 */
#pragma once
// The game's animation event names, as the hooks emit them.
#include <string_view>

namespace orn {

// Static constexpr members are implicitly inline, so the header can be included in many sources.
// The views refer to string literals, which live for the whole program, so a view may be kept
// without copying its text.
struct AnimationEvents {
    // The usual pattern is the constant's own name behind "AnimationEvents.", so renaming a
    // constant without its string, or the reverse, breaks the pattern but still compiles.
    static constexpr std::string_view CHEST_DROP_DOWN_FINISHED = "AnimationEvents.CHEST_DROP_DOWN_FINISHED";
    static constexpr std::string_view CHEST_OPENED_EVENT = "AnimationEvents.CHEST_OPENED_EVENT";
    static constexpr std::string_view CHEST_IN_EVENT = "AnimationEvents.CHEST_IN_EVENT";
    static constexpr std::string_view CHEST_BLAST_IN_EVENT = "AnimationEvents.CHEST_BLAST_IN_EVENT";
    static constexpr std::string_view CHEST_BLAST_EVENT = "AnimationEvents.CHEST_BLAST_EVENT";
    static constexpr std::string_view CHEST_BUTTON_TRANSITION_OUT_FINISHED =
        "AnimationEvents.CHEST_BUTTON_TRANSITION_OUT_FINISHED";
    // BUTTONS and IN_END here, against BUTTON and OUT_FINISHED in the constant above: the strings
    // differ in the same way, so neither can be derived from the other by swapping IN and OUT.
    static constexpr std::string_view CHEST_BUTTONS_TRANSITION_IN_END =
        "AnimationEvents.CHEST_BUTTONS_TRANSITION_IN_END";
    static constexpr std::string_view BATTLE_START_COUNTDOWN_ANIM_BLINK =
        "AnimationEvents.BATTLE_START_COUNTDOWN_ANIM_BLINK";
    static constexpr std::string_view BATTLE_START_COUNTDOWN_ANIM_END =
        "AnimationEvents.BATTLE_START_COUNTDOWN_ANIM_END";
    static constexpr std::string_view BATTLE_END_ANIM_END = "AnimationEvents.BATTLE_END_ANIM_END";
    static constexpr std::string_view TANK_ATK_END = "AnimationEvents.TANK_ATK_END";
    static constexpr std::string_view TANK_DEAD_TRIGGER_GFX = "AnimationEvents.TANK_DEAD_TRIGGER_GFX";
    static constexpr std::string_view TANK_DEAD_END = "AnimationEvents.TANK_DEAD_END";
    static constexpr std::string_view TANK_BIRTH_LAND = "AnimationEvents.TANK_BIRTH_LAND";
    static constexpr std::string_view AVATAR_ATK_END = "AnimationEvents.AVATAR_ATK_END";
    static constexpr std::string_view MACHINE_GUN_SUMMON_ATK_END =
        "AnimationEvents.MACHINE_GUN_SUMMON_ATK_END";
    static constexpr std::string_view MACHINE_GUN_SUMMON_DEAD_END =
        "AnimationEvents.MACHINE_GUN_SUMMON_DEAD_END";
    static constexpr std::string_view MACHINE_GUN_SUMMON_DEAD_OPENED =
        "AnimationEvents.MACHINE_GUN_SUMMON_DEAD_OPENED";
    static constexpr std::string_view BASE_EXPLODE_BURST = "AnimationEvents.BASE_EXPLODE_BURST";
    static constexpr std::string_view BASE_EXPLODE_END = "AnimationEvents.BASE_EXPLODE_END";
    static constexpr std::string_view TUTORIAL_MATCH_LOADING_TXT_IN_END =
        "AnimationEvents.TUTORIAL_MATCH_LOADING_TXT_IN_END";
    static constexpr std::string_view TUTORIAL_MATCH_LOADING_TXT_OUT_END =
        "AnimationEvents.TUTORIAL_MATCH_LOADING_TXT_OUT_END";
    static constexpr std::string_view BATTLE_TXT_INFO_HIDE_END = "AnimationEvents.BATTLE_TXT_INFO_HIDE_END";
    // These two carry neither the prefix nor "ATK_SKILL_": the hooks emit them so.
    static constexpr std::string_view BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END =
        "BATTLE_INPUT_CON_RIGHT_SHOW_END";
    // Taking "ATK_SKILL_" out of the constant's name gives BATTLE_INPUT_CON_RIGHT_HIDE_END, so a
    // key built from the usual pattern would not match this one.
    static constexpr std::string_view BATTLE_INPUT_CON_RIGHT_ATK_SKILL_HIDE_END =
        "BATTLE_INPUT_CON_RIGHT_HIDE_END";
    static constexpr std::string_view CAMERA_ANIMATION_END = "AnimationEvents.CAMERA_ANIMATION_END";
};

} // namespace orn
