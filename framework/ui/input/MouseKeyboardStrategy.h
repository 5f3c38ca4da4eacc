#pragma once
// One mouse and one keyboard recogniser under a single owner; in a frame the mouse reports come first.
// - Main thread only. The parts live as long as the composite; Start hands them the composite's owner.
#include <memory>

#include "framework/ui/input/KeyBoardStrategy.h"
#include "framework/ui/input/MouseStrategy.h"

namespace orn {

class MouseKeyboardStrategy : public InputStrategy {
public:
    MouseKeyboardStrategy();
    ~MouseKeyboardStrategy() override;

    void Start() override;
    void Update() override;
    void Close() override;

    MouseStrategy& Mouse() { return *mouse_; }
    KeyBoardStrategy& Keyboard() { return *keyboard_; }

private:
    std::unique_ptr<KeyBoardStrategy> keyboard_;
    std::unique_ptr<MouseStrategy> mouse_;
};

} // namespace orn
