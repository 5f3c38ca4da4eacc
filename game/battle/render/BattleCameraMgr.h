#pragma once
// The battle cameras, in their least form: ready at once; the start-animation switch, the camera cycle and
// the captured input actions are recorded in Calls() so the match flow can be followed.
// - Main thread only; owned by the battle stage.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace orn {
struct InputAction;
}

namespace skarn {

class BattleCameraMgr : public eng::Tracked {
public:
    bool IsReady() const { return !destroyed_; }
    void Update() {}
    void Destroy() { destroyed_ = true; }
    void SwitchStartAniCam(bool on);
    void NextCameraAI();
    // Camera drag; move parameters do not come from here.
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action);

    bool StartAniCam() const { return startAniCam_; }
    int CameraIndex() const { return cameraIndex_; }
    // "SwitchStartAniCam(1)", "NextCameraAI", "CaptureInputAction(<id>)", in call order.
    const std::vector<std::string>& Calls() const { return calls_; }

private:
    bool destroyed_ = false;
    bool startAniCam_ = false;
    int cameraIndex_ = 0;
    std::vector<std::string> calls_;
};

} // namespace skarn
