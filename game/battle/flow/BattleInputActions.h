#pragma once
// The battle's own input records: roll start, move and end (touch, mouse or pad) and the pad buttons.
// - Main thread only. Strategies make them with orn::MakeInputAction<T>, so steady frames allocate nothing.
#include <cstdint>

#include "framework/core/input/InputAction.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

namespace InputSourceDef {
inline constexpr std::int32_t NONE = 0;
inline constexpr std::int32_t TOUCH = 1;
inline constexpr std::int32_t MOUSE = 2;
inline constexpr std::int32_t JOYSTICK = 3;
} // namespace InputSourceDef

// Extends orn::InputActionID.
namespace BattleInputActionID {
inline constexpr std::int32_t IA_BATTLE_ROLL_START = 101;
inline constexpr std::int32_t IA_BATTLE_ROLL_MOVE = 102;
inline constexpr std::int32_t IA_BATTLE_ROLL_END = 103;
inline constexpr std::int32_t IA_BATTLE_JOYSTIC_BUTTON_DOWN = 111;
inline constexpr std::int32_t IA_BATTLE_JOYSTIC_BUTTON_UP = 112;
} // namespace BattleInputActionID

// Positions are screen pixels; for the pad `pos` is the stick deflection.
struct BattleRollStartAction : orn::InputAction {
    BattleRollStartAction(eng::Vector2 p = {}, std::int32_t src = 0, std::int32_t finger = 0)
        : InputAction(BattleInputActionID::IA_BATTLE_ROLL_START), pos(p), inputSource(src),
          touchFingerId(finger) {}
    eng::Vector2 pos;
    std::int32_t inputSource;
    std::int32_t touchFingerId;
};

struct BattleRollMoveAction : orn::InputAction {
    BattleRollMoveAction(eng::Vector2 d = {}, eng::Vector2 p = {}, std::int32_t src = 0,
                         std::int32_t finger = 0)
        : InputAction(BattleInputActionID::IA_BATTLE_ROLL_MOVE), delatPos(d), pos(p), inputSource(src),
          touchFingerId(finger) {}
    eng::Vector2 delatPos;
    eng::Vector2 pos;
    std::int32_t inputSource;
    std::int32_t touchFingerId;
};

struct BattleRollEndAction : orn::InputAction {
    BattleRollEndAction(std::int32_t src = 0, std::int32_t finger = 0, eng::Vector2 p = {})
        : InputAction(BattleInputActionID::IA_BATTLE_ROLL_END), inputSource(src), touchFingerId(finger),
          pos(p) {}
    std::int32_t inputSource;
    std::int32_t touchFingerId;
    eng::Vector2 pos;
};

struct BattleJoysitcButtonDownAction : orn::InputAction {
    explicit BattleJoysitcButtonDownAction(std::int32_t b = 0)
        : InputAction(BattleInputActionID::IA_BATTLE_JOYSTIC_BUTTON_DOWN), buttonIndex(b) {}
    std::int32_t buttonIndex;
};

struct BattleJoysitcButtonUpAction : orn::InputAction {
    explicit BattleJoysitcButtonUpAction(std::int32_t b = 0)
        : InputAction(BattleInputActionID::IA_BATTLE_JOYSTIC_BUTTON_UP), buttonIndex(b) {}
    std::int32_t buttonIndex;
};

} // namespace skarn
