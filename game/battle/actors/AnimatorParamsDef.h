/*
 * Turns animator parameter names into integer constants, so that callers pass an identifier
 * instead of a string. A local macro expands each entry into one static field and is undefined
 * after the last one, which keeps it out of the files that include this header.
 */
#pragma once
// The animation parameters of the game's controllers, as the animation system's identifiers of their names
// (eng::Animator::StringToHash), computed once. Several share a name: each controller has its own.
#include <cstdint>

#include "platform/engine/anim/Animator.h"

namespace skarn {

// Holds no per-object state; the fields are static and are used through the type name. Being
// inline, each has a single definition however many sources include the header.
struct AnimatorParamsDef {
// Unless the hash can be worked out at compile time, a field is filled during static
// initialisation. A static initialiser elsewhere that reaches one indirectly may run earlier and
// read 0.
#define SKARN_ANIM_PARAM(field, name) static inline const std::int32_t field = eng::Animator::StringToHash(name);
    // Equal names give equal values: TRAP_OPEN, MACHINE_GUN_SUMMON_OPEN and CHEST_OPEN all hash
    // "open", so an identifier alone does not tell which controller it is meant for. A changed
    // string must match the parameter in the controller.
    SKARN_ANIM_PARAM(MOVING, "moving")
    SKARN_ANIM_PARAM(BIRTH_PRE, "birth_pre")
    SKARN_ANIM_PARAM(BIRTH, "birth")
    SKARN_ANIM_PARAM(LOOP_ATK, "loop_atk")
    SKARN_ANIM_PARAM(SLING_ATK, "sling_atk")
    SKARN_ANIM_PARAM(FLAG_MISSILE_ATK, "flag_missile_atk")
    SKARN_ANIM_PARAM(SNIPER_AIR_ATK, "sniper_air_atk")
    SKARN_ANIM_PARAM(AIR_STRIKE_ATK, "air_strike")
    SKARN_ANIM_PARAM(ATK_BLEND, "atk_blend")
    SKARN_ANIM_PARAM(DOWN_SHAKE, "down_shake")
    SKARN_ANIM_PARAM(SLING_AIM, "sling_aim")
    SKARN_ANIM_PARAM(SNIPER_ATK, "sniper_atk")
    SKARN_ANIM_PARAM(MACHINE_GUN_ATK, "machine_gun_atk")
    SKARN_ANIM_PARAM(DUAL_ATK, "dual_atk")
    SKARN_ANIM_PARAM(DEAD, "dead")
    SKARN_ANIM_PARAM(HURT, "hurt")
    SKARN_ANIM_PARAM(TRAP_OPEN, "open")
    SKARN_ANIM_PARAM(TRAP_CLOSE, "close")
    SKARN_ANIM_PARAM(MACHINE_GUN_SUMMON_OPEN, "open")
    SKARN_ANIM_PARAM(MACHINE_GUN_SUMMON_ATK, "atk")
    SKARN_ANIM_PARAM(MACHINE_GUN_SUMMON_ATK_BLEND, "atk_blend")
    SKARN_ANIM_PARAM(MACHINE_GUN_SUMMON_DEAD, "dead")
    SKARN_ANIM_PARAM(SCALE, "scale")
    SKARN_ANIM_PARAM(CHEST_DROP_DOWN, "drop_down")
    SKARN_ANIM_PARAM(CHEST_PRESS, "press")
    SKARN_ANIM_PARAM(CHEST_OPEN, "open")
    SKARN_ANIM_PARAM(OPEN_CHEST_FRAME_BTN_IN, "in")
    SKARN_ANIM_PARAM(OPEN_CHEST_FRAME_BTN_OUT, "out")
    SKARN_ANIM_PARAM(AVATAR_FAIL, "fail")
    SKARN_ANIM_PARAM(AVATAR_VICTORY, "victory")
    SKARN_ANIM_PARAM(AVATAR_IDLE, "idle")
    SKARN_ANIM_PARAM(AVATAR_HOLDING_BALL, "holding")
    SKARN_ANIM_PARAM(AVATAR_SLING_BALL, "sling_ball")
    SKARN_ANIM_PARAM(AVATAR_IDLE_01, "idle_01")
    SKARN_ANIM_PARAM(AVATAR_IDLE_02, "idle_02")
    SKARN_ANIM_PARAM(AVATAR_LEVEL_UP, "level_up")
    SKARN_ANIM_PARAM(AVATAR_SELECT_ROLES, "select_roles")
    SKARN_ANIM_PARAM(AVATAR_RANKUP, "rankup")
    SKARN_ANIM_PARAM(AVATAR_RANKDOWN, "rankdown")
    SKARN_ANIM_PARAM(BASE_EXPLODE, "explode")
    SKARN_ANIM_PARAM(BASE_SHAKE, "shake")
    SKARN_ANIM_PARAM(BASE_HURT, "hurt")
    SKARN_ANIM_PARAM(GRASS_HIT, "hit")
    SKARN_ANIM_PARAM(UI_END_COUNTDOWN_OVER, "end")
    SKARN_ANIM_PARAM(UI_REPSAWN_COUNTDOWN_BLINK, "blink")
    SKARN_ANIM_PARAM(SKILL_BUTTON_BLINK, "blink")
    SKARN_ANIM_PARAM(TOP_BAR_RESOURCE_GLOW_TRIGGER, "glow")
    SKARN_ANIM_PARAM(GARAGE_SKILL_ITEM_ON, "on")
    SKARN_ANIM_PARAM(GARAGE_CAR_RATING_ANIM_START, "start")
    SKARN_ANIM_PARAM(GARAGE_CAR_RATING_ANIM_END, "end")
    SKARN_ANIM_PARAM(GARAGE_CAR_ITEM_SELECTED, "select")
    SKARN_ANIM_PARAM(GARAGE_CAR_READY_TO_UNLOCK, "ready_to_unlock")
#undef SKARN_ANIM_PARAM
};

} // namespace skarn
