/*
 * Builds the battle's selectable, replay and start cameras up front and decides which behaviour
 * drives the scene camera. The switch methods all go through Install, which passes a reference
 * while ownership stays here, so Destroy must take the behaviour off the camera before freeing it.
 * Drag input takes a second path: CaptureInputAction proposes an offset to the installed view, the
 * view answers per axis what it took, and dragOffset_ keeps only those axes.
 */
#include "game/battle/cameras/BattleCameraMgr.h"

#include <cmath>
#include <string>

#include "framework/core/events/EventMgr.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/AlternativeCameras.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/cameras/BattleReplayCameraAI.h"
#include "game/battle/cameras/CameraSupport.h"
#include "game/battle/cameras/StartCameras.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/IDragableCameraAI.h"
#include "game/data/Tables.h"
#include "platform/engine/math/Mathf.h"

namespace skarn {

namespace {

using Handler = orn::EventMgr::EventHandler;

// The view's answers are floats used as flags, hence the tolerant compare.
bool Same(float a, float b) {
    return eng::Mathf::Approximately(a, b);
}

orn::GameCamera* SceneCamera() {
    orn::SceneMgr* scene = cam::Scene();
    return scene != nullptr ? &scene->Camera() : nullptr;
}

// The null result also covers a missing scene camera, so callers need only one test.
IDragableCameraAI* InstalledDragable() {
    orn::GameCamera* gc = SceneCamera();
    return gc != nullptr ? gc->GetCameraAI<IDragableCameraAI>() : nullptr;
}

} // namespace

BattleCameraMgr::BattleCameraMgr() : handlers_(&cam::Bus) {
    EntityComp* target = BattleHelper::LocalPlayerEntityComp();
    // Must stay the first entry: MainCamera casts element 0 to this type without a check, and
    // SwitchToNormalCam installs it.
    cameraAIs_.push_back(std::make_unique<BattleConstraintedSquintCameraAI>(target));
    replayCam_ = std::make_unique<BattleReplayCameraAI>();
    startAniCam_ = std::make_unique<BattleTwoSideFixedAngleStartAnimCameraAI>(ReadStartCamConfig());
    cameraAIs_.push_back(std::make_unique<BattleTopCameraAI>(target));
    cameraAIs_.push_back(std::make_unique<BattleSimpleBehindCameraAI>(target));
    handlers_.Register(
        {{CamDragableEvent::NAME, Handler::Bind<&BattleCameraMgr::OnChangeCamDragable>(this)}});
    ready_ = true;
}

BattleCameraMgr::~BattleCameraMgr() {
    Destroy();
}

// Falls back to the default without a model, map data or table row, and for a configuration
// IsValid refuses. The tutorial flag is part of that test, so the same text may pass on one kind
// of map only.
StartCamConfig BattleCameraMgr::ReadStartCamConfig() {
    BattleModel* m = BattleHelper::Model();
    if (m == nullptr || m->MapData == nullptr) return StartCamConfig::DefaultValue();
    const map_list::Ptr row = map_list::GetById(m->MapData->mapId);
    std::optional<StartCamConfig> c;
    if (row) c = StartCamConfig::Parse(row->start_camera_config);
    return StartCamConfig::IsValid(c, m->MapData->IsTutorial()) ? *c : StartCamConfig::DefaultValue();
}

BattleConstraintedSquintCameraAI* BattleCameraMgr::MainCamera() const {
    return cameraAIs_.empty() ? nullptr : static_cast<BattleConstraintedSquintCameraAI*>(cameraAIs_[0].get());
}

void BattleCameraMgr::Install(orn::CameraAI& ai) {
    if (orn::GameCamera* gc = SceneCamera()) gc->SetCameraAI(ai);
}

void BattleCameraMgr::NextCameraAI() {
    if (cameraAIs_.empty()) return;
    // With three cameras the index runs 0, 1, 2, 0. The other switches leave it alone, so the
    // cycle goes on from its own last place.
    cameraAIIndex_ = (cameraAIIndex_ + 1) % static_cast<int>(cameraAIs_.size());
    Install(*cameraAIs_[static_cast<std::size_t>(cameraAIIndex_)]);
}

void BattleCameraMgr::SwitchToNormalCam() {
    if (!cameraAIs_.empty()) Install(*cameraAIs_[0]);
}

void BattleCameraMgr::SwitchStartAniCam(bool enable) {
    if (enable && startAniCam_) {
        Install(*startAniCam_);
    } else if (!enable) {
        SwitchToNormalCam();
    }
}

void BattleCameraMgr::SwitchReplayCam(bool enable) {
    if (enable && replayCam_) {
        Install(*replayCam_);
    } else if (!enable) {
        SwitchToNormalCam();
    }
}

void BattleCameraMgr::SwitchToFixedCam(const FixedCamPose& pose) {
    if (!ready_) return;
    // Earlier fixed cameras are kept until Destroy, because the last one may still be installed
    // while the new one is built.
    fixedCams_.push_back(std::make_unique<BattleFixedPosAndRotCameraAI>(pose));
    Install(*fixedCams_.back());
}

void BattleCameraMgr::OnChangeCamDragable(const orn::Event& e) {
    const auto* ev = dynamic_cast<const CamDragableEvent*>(&e);
    if (ev == nullptr) return;
    // Only a real change restarts the offset; a repeated "on" keeps what the player has dragged so
    // far.
    if (ev->dragable != dragable_) dragOffset_ = {};
    dragable_ = ev->dragable;
    firstDrag_ = false;
    if (dragable_) return;
    // Every view that holds a drag drops it, installed or not: a view cycled back to must not keep it.
    for (const auto& ai : cameraAIs_)
        if (auto* d = dynamic_cast<IDragableCameraAI*>(ai.get())) (void)d->SetDragOffset({0, 0});
    // The installed view may be one held outside cameraAIs_, such as the replay or a fixed camera,
    // which the loop does not reach.
    if (IDragableCameraAI* d = InstalledDragable()) (void)d->SetDragOffset({0, 0});
}

void BattleCameraMgr::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    if (!dragable_ || !action || action->id != BattleInputActionID::IA_BATTLE_ROLL_MOVE) return;
    const auto* roll = dynamic_cast<const BattleRollMoveAction*>(action.get());
    // A NaN or infinity would stay in the accumulated offset, so such a move is dropped whole.
    if (roll == nullptr || !std::isfinite(roll->delatPos.x) || !std::isfinite(roll->delatPos.y)) return;
    // The sign follows the camp's opposite viewing side: a roll of 100 on x takes 2 off the offset
    // for camp 1 and adds 2 for the other.
    const float factor = cam::LocalCamp() == 1 ? 0.02f : -0.02f;
    const eng::Vector2 proposed = dragOffset_ - roll->delatPos * factor;
    if (IDragableCameraAI* d = InstalledDragable()) {
        const eng::Vector2 a = d->SetDragOffset(proposed);
        // 1 means the axis was taken, 0 refused. An answer of (0, 0) matches no branch and leaves
        // the offset unchanged.
        if (Same(a.x, 1) && Same(a.y, 1)) {
            dragOffset_ = proposed;
        } else if (Same(a.x, 1) && Same(a.y, 0)) {
            dragOffset_.x = proposed.x;
        } else if (Same(a.x, 0) && Same(a.y, 1)) {
            dragOffset_.y = proposed.y;
        }
    }
    // Sent once after each CamDragableEvent, on the first valid roll, even if the view refused the
    // move.
    if (!firstDrag_) {
        firstDrag_ = true;
        cam::Emit(DragTxtEvent(false));
    }
}

void BattleCameraMgr::Destroy() {
    handlers_.Unregister();
    // A second run, as from the destructor after an explicit call, finds ready_ false and leaves
    // whatever behaviour the scene camera has by then.
    if (ready_)
        if (orn::GameCamera* gc = SceneCamera()) gc->SetCameraAI(nullptr);
    ready_ = false;
    cameraAIs_.clear();
    fixedCams_.clear();
    startAniCam_.reset();
    replayCam_.reset();
}

} // namespace skarn
