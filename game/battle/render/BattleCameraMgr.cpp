/*
 * Keeps the camera requests of a match as plain state and as a text log in call order.
 */
#include "game/battle/render/BattleCameraMgr.h"

#include "framework/core/input/InputAction.h"

namespace skarn {

void BattleCameraMgr::SwitchStartAniCam(bool on) {
    startAniCam_ = on;
    calls_.push_back(on ? "SwitchStartAniCam(1)" : "SwitchStartAniCam(0)");
}

void BattleCameraMgr::NextCameraAI() {
    ++cameraIndex_;
    calls_.emplace_back("NextCameraAI");
}

void BattleCameraMgr::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    // A null action leaves no entry; an action with id 7 is logged as "CaptureInputAction(7)".
    if (action) calls_.push_back("CaptureInputAction(" + std::to_string(action->id) + ")");
}

} // namespace skarn
