#pragma once
// The battle's input recognisers: touches and the pad give roll records and pad buttons (the mobile strategy
// runs both); the PC strategy adds the keyboard and a mouse drag. Main thread only, inside InputMgr::Update.
#include <memory>

#include "framework/core/input/InputAction.h"
#include "platform/engine/math/Vector.h"

namespace orn {
class KeyBoardStrategy;
}

namespace skarn {

// One roll record per current touch, in the platform's order.
class BattleInputTouchStrategy : public orn::InputStrategy {
public:
    void Update() override;
};

// Axes "X axis" / "Y axis" give roll moves (the first move acts as the start), then a roll end; the first
// four joystick buttons give down records, then up records, each in index order.
class BattleInputJoyStickStrategy : public orn::InputStrategy {
public:
    void Update() override;
    bool axising = false;
};

class BattleInputMobileStrategy : public orn::InputStrategy {
public:
    BattleInputMobileStrategy();
    void Start() override;
    void Update() override;

    std::shared_ptr<BattleInputJoyStickStrategy> Joystick;
    std::shared_ptr<BattleInputTouchStrategy> Touch;
};

// Built for desktop builds; the match flow installs the mobile strategy.
class BattleInputPCStrategy : public orn::InputStrategy {
public:
    BattleInputPCStrategy();
    ~BattleInputPCStrategy() override;
    void Start() override;
    void Update() override;
    void Close() override;

    bool isDraging = false;
    eng::Vector2 oldPos;
    std::shared_ptr<orn::KeyBoardStrategy> Keyboard;
    std::shared_ptr<BattleInputJoyStickStrategy> Joystick;
};

} // namespace skarn
