/*
 * Polls touch, pad and mouse once per Update and emits roll and button records in one common form,
 * tagged with their source. The mobile and PC strategies combine smaller strategies: Start hands
 * them its own Owner, and Update runs them in a fixed order. Only the pad and the mouse remember
 * anything between updates, namely whether a roll is in progress and, for the mouse, its last
 * position.
 */
#include "game/battle/flow/BattleInputStrategies.h"

#include <array>

#include "framework/ui/input/KeyBoardStrategy.h"
#include "game/battle/flow/BattleInputActions.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace skarn {

namespace {

constexpr std::array<const char*, 4> kPadButtons = {"joystick button 0", "joystick button 1",
                                                    "joystick button 2", "joystick button 3"};

eng::Vector2 MousePos() {
    const eng::Vector3 m = eng::Input::mousePosition();
    return {m.x, m.y};
}

} // namespace

// Each finger is reported on its own under its finger id, so several rolls can run side by side.
// Nothing is kept between calls, as the phase alone selects the record.
void BattleInputTouchStrategy::Update() {
    const auto& touches = eng::Input::Frame().touches;
    for (const eng::Touch& t : touches) {
        switch (t.phase) {
        case eng::TouchPhase::Began:
            EmitAction(
                orn::MakeInputAction<BattleRollStartAction>(t.position, InputSourceDef::TOUCH, t.fingerId));
            break;
        case eng::TouchPhase::Moved:
        // A resting finger also sends a move, so a held touch keeps reporting its position on
        // every update.
        case eng::TouchPhase::Stationary:
            EmitAction(orn::MakeInputAction<BattleRollMoveAction>(t.deltaPosition, t.position,
                                                                  InputSourceDef::TOUCH, t.fingerId));
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Canceled:
            EmitAction(orn::MakeInputAction<BattleRollEndAction>(InputSourceDef::TOUCH, t.fingerId));
            break;
        }
    }
}

// A pad roll has no start record: it opens with a move, repeats it on each update while the stick
// is deflected, and ends once when both axes read exactly 0. `axising` stops a resting stick from
// sending further ends.
void BattleInputJoyStickStrategy::Update() {
    const float x = eng::Input::GetAxis("X axis");
    const float y = eng::Input::GetAxis("Y axis");
    if (x != 0.0f || y != 0.0f) {
        axising = true;
        EmitAction(orn::MakeInputAction<BattleRollMoveAction>(eng::Vector2{}, eng::Vector2{x, y},
                                                              InputSourceDef::JOYSTICK, 0));
    } else if (axising) {
        axising = false;
        EmitAction(orn::MakeInputAction<BattleRollEndAction>(InputSourceDef::JOYSTICK, 0));
    }
    // The record carries the index in kPadButtons, so reordering that table changes what receivers
    // get. Presses go out before releases.
    for (int i = 0; i < static_cast<int>(kPadButtons.size()); ++i)
        if (eng::Input::GetButtonDown(kPadButtons[static_cast<std::size_t>(i)]))
            EmitAction(orn::MakeInputAction<BattleJoysitcButtonDownAction>(i));
    for (int i = 0; i < static_cast<int>(kPadButtons.size()); ++i)
        if (eng::Input::GetButtonUp(kPadButtons[static_cast<std::size_t>(i)]))
            EmitAction(orn::MakeInputAction<BattleJoysitcButtonUpAction>(i));
}

BattleInputMobileStrategy::BattleInputMobileStrategy()
    : Joystick(std::make_shared<BattleInputJoyStickStrategy>()),
      Touch(std::make_shared<BattleInputTouchStrategy>()) {}

// Owner is copied here rather than in the constructor, so it must be set before Start; a later
// change would not reach the two inner strategies.
void BattleInputMobileStrategy::Start() {
    Joystick->Owner = Owner;
    Touch->Owner = Owner;
    InputStrategy::Start();
}

void BattleInputMobileStrategy::Update() {
    Joystick->Update();
    Touch->Update();
}

BattleInputPCStrategy::BattleInputPCStrategy()
    : Keyboard(std::make_shared<orn::KeyBoardStrategy>()),
      Joystick(std::make_shared<BattleInputJoyStickStrategy>()) {}

BattleInputPCStrategy::~BattleInputPCStrategy() = default;

void BattleInputPCStrategy::Start() {
    Keyboard->Owner = Owner;
    Joystick->Owner = Owner;
    InputStrategy::Start();
}

// Keyboard and pad run first, so the early return on a mouse release does not skip them.
void BattleInputPCStrategy::Update() {
    Keyboard->Update();
    Joystick->Update();
    // Release is tested before anything else. It sends an end even if no drag was running, and the
    // return leaves out a last move. If press and release fall in the same update, only the end
    // goes out.
    if (eng::Input::GetMouseButtonUp(0)) {
        isDraging = false;
        EmitAction(orn::MakeInputAction<BattleRollEndAction>(InputSourceDef::MOUSE, 0));
        return;
    }
    if (isDraging) {
        const eng::Vector2 p = MousePos();
        // Old minus new: the opposite sense of a touch's movement.
        EmitAction(orn::MakeInputAction<BattleRollMoveAction>(oldPos - p, p, InputSourceDef::MOUSE, 0));
        // Kept so that the next delta covers one update only. A mouse going from x = 100 to 110
        // reports -10.
        oldPos = p;
    } else if (eng::Input::GetMouseButtonDown(0)) {
        // The press sends only the start; moves begin with the next update, measured from this
        // position.
        isDraging = true;
        oldPos = MousePos();
        EmitAction(orn::MakeInputAction<BattleRollStartAction>(oldPos, InputSourceDef::MOUSE, 0));
    }
}

void BattleInputPCStrategy::Close() {
    Keyboard->Close();
}

} // namespace skarn
