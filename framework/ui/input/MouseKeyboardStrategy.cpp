/*
 * Forwards each call to the mouse and keyboard recognisers it owns. Start copies the owner into
 * each part before starting it, so the owner must be set beforehand.
 */
#include "framework/ui/input/MouseKeyboardStrategy.h"

namespace orn {

MouseKeyboardStrategy::MouseKeyboardStrategy()
    : keyboard_(std::make_unique<KeyBoardStrategy>()), mouse_(std::make_unique<MouseStrategy>()) {}

MouseKeyboardStrategy::~MouseKeyboardStrategy() = default;

void MouseKeyboardStrategy::Start() {
    keyboard_->Owner = Owner;
    keyboard_->Start();
    mouse_->Owner = Owner;
    mouse_->Start();
}

void MouseKeyboardStrategy::Update() {
    mouse_->Update();
    keyboard_->Update();
}

void MouseKeyboardStrategy::Close() {
    mouse_->Close();
    keyboard_->Close();
}

} // namespace orn
