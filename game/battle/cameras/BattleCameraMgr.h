#pragma once
// The battle's owner of the camera behaviours: builds them all at once (ready when constructed), installs
// the one the match asks for on the scene camera, cycles the selectable ones, and turns the player's drag
// into the main camera's drag offset while dragging is on; switching dragging off resets the offset of
// every view that holds one.
// - Main thread only; owned by the battle stage. The scene camera only holds the installed behaviour:
//   Destroy (also run by the destructor) installs the null one before the behaviours are freed.
#include <cstddef>
#include <memory>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class CameraAI;
class Event;
struct InputAction;
} // namespace orn

namespace skarn {

class BattleConstraintedSquintCameraAI;
class BattleFixedPosAndRotCameraAI;
class BattleReplayCameraAI;
class BattleTwoSideFixedAngleStartAnimCameraAI;
struct FixedCamPose;
struct StartCamConfig;

class BattleCameraMgr : public eng::Tracked {
public:
    BattleCameraMgr();
    ~BattleCameraMgr() override;
    BattleCameraMgr(const BattleCameraMgr&) = delete;
    BattleCameraMgr& operator=(const BattleCameraMgr&) = delete;

    bool IsReady() const { return ready_; }
    void Update() {}
    void NextCameraAI();
    void SwitchToNormalCam();
    void SwitchStartAniCam(bool enable);
    // The replay camera; nothing in a match asks for it.
    void SwitchReplayCam(bool enable);
    // A new fixed camera with this pose, installed at once.
    void SwitchToFixedCam(const FixedCamPose& pose);
    // The drag handler: only a roll-move action while dragging is on.
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action);
    void OnChangeCamDragable(const orn::Event& e);
    void Destroy();

    // The start camera configuration of the match's map, or the default one.
    static StartCamConfig ReadStartCamConfig();

    eng::Vector2 DragOffset() const { return dragOffset_; }
    bool Dragable() const { return dragable_; }
    bool FirstDrag() const { return firstDrag_; }
    int CameraIndex() const { return cameraAIIndex_; }
    std::size_t CameraCount() const { return cameraAIs_.size(); }
    orn::CameraAI* CameraAt(std::size_t i) const {
        return i < cameraAIs_.size() ? cameraAIs_[i].get() : nullptr;
    }
    BattleConstraintedSquintCameraAI* MainCamera() const;
    BattleTwoSideFixedAngleStartAnimCameraAI* StartAniCam() const { return startAniCam_.get(); }
    BattleReplayCameraAI* BallCamera() const { return replayCam_.get(); }

private:
    void Install(orn::CameraAI& ai);

    eng::Vector2 dragOffset_{};
    bool dragable_ = false;
    std::vector<std::unique_ptr<orn::CameraAI>> cameraAIs_;
    int cameraAIIndex_ = 0;
    std::unique_ptr<BattleReplayCameraAI> replayCam_;
    std::unique_ptr<BattleTwoSideFixedAngleStartAnimCameraAI> startAniCam_;
    std::vector<std::unique_ptr<BattleFixedPosAndRotCameraAI>> fixedCams_;
    bool ready_ = false;
    bool firstDrag_ = false;
    orn::HandlerSet handlers_;
};

} // namespace skarn
