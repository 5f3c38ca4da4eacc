#pragma once
// The touch recogniser: one-point press, drag, drag exit and click, two-point drag and drag exit, and zoom
// from pinching or the scroll wheel, read from the platform's latched touches once per frame.
// - Main thread only, inside InputMgr::Update. Emits at most three records per frame.
// - Between frames it keeps only whether a gesture is moving and the current single touch's tap count.
// - A cancelled single touch ends a moving gesture like an ended one, but never clicks.
#include <cstdint>

#include "framework/core/input/InputAction.h"

namespace orn {

class TouchStrategy : public InputStrategy {
public:
    void Start() override {}
    void Update() override;
    void Close() override {}
    // The wheel pass alone.
    void ParseAxis();

    bool isTouchMoving() const { return isTouchMoving_; }
    std::int32_t tapNum() const { return tapNum_; }

private:
    void ParseIOSInput();

    bool isTouchMoving_ = false;
    std::int32_t tapNum_ = 0;
};

} // namespace orn
