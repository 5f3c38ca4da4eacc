#pragma once
// The main battle camera: pitched 45 degrees down at a heading per camp, it keeps the followed actor at the
// centre of the view at the configured height, then pushes itself back so the visible ground stays within
// the map plus a margin. Events raise, move, tween it, send it to a destroyed base or change whom it
// follows; the player may drag it while dragging is on.
// - Main thread only. Owned by the camera manager and installed by reference, any number of times.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "game/battle/cameras/CameraSupport.h"
#include "game/battle/render/CenterAudioListenerCameraAI.h"
#include "game/battle/render/IDragableCameraAI.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class GameCamera;
} // namespace orn

namespace eng {
class Behaviour;
}

namespace skarn {

class BattleCameraShakeMgr;
class BattleModel;
class EntityComp;

class BattleConstraintedSquintCameraAI : public CenterAudioListenerCameraAI, public IDragableCameraAI {
public:
    static constexpr float CAM_ROT_EULER_X = 45.0f;
    static constexpr float CAM_ROT_RADIUS_X = 0.785f;
    static constexpr float CAM_ROT_EULER_Y = 20.0f;
    static constexpr float CAM_ROT_RADIUS_Y = 0.349f;
    static constexpr float NORMAL_FOV = 15.0f;
    static constexpr float CHANGE_OFFSET_DURATION = 0.5f;
    static constexpr float X_OFFSET = 4.0f;
    static constexpr float Z_OFFSET = 5.0f;

    explicit BattleConstraintedSquintCameraAI(EntityComp* target);
    ~BattleConstraintedSquintCameraAI() override;

    std::string ID() const override { return "BattleConstraintedSquintCameraAI"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override {}
    eng::Vector2 SetDragOffset(eng::Vector2 newDragOffset) override;

    static float CampCamRotationEulerY();
    static float CampCamRotationRadiusY();
    eng::Vector2 PerspectiveOffsetVec() const;
    void Constraint();
    // Glides the offset to `targetOffset` over 0.5 s, one step per frame from now; a change that interrupts
    // another keeps its timer (less a little when smooth).
    void ChangeOffset(eng::Vector3 targetOffset, bool smooth);
    float ChangeOffsetTimer() const { return change_.timer; }

    EntityComp* Target() const { return target_.Get(); }
    eng::Vector3 Offset() const { return change_.offset; }
    void SetOffset(eng::Vector3 o) { change_.offset = o; }
    eng::Vector2 DragOffset() const { return dragOffset_; }
    eng::Vector2 ConstraintOffset() const { return constraintOffset_; }
    void SetConstraintOffsetForTest(eng::Vector2 c) { constraintOffset_ = c; }
    // Extent of the ground edge midpoints in the last constraint.
    float XMin() const { return xmin_; }
    float XMax() const { return xmax_; }
    bool Enabled() const { return enable_; }
    bool Constraintable() const { return constraintable_; }
    // From start to stop; null otherwise.
    BattleCameraShakeMgr* ShakeMgr() const { return camShakeMgr_.get(); }

    void OnChangeFollowActor(const orn::Event& e);
    void OnChangeOffset(const orn::Event& e);
    void OnBattleNormalView(const orn::Event& e);
    void OnBattleKillerView(const orn::Event& e);
    void OnBaseDestroy(const orn::Event& e);
    void OnChangeFov(const orn::Event& e);
    void OnChangePos(const orn::Event& e);
    void OnCamTweenEvent(const orn::Event& e);
    // The first hides the camera's object at the end of this frame, the second shows it at once; no event is
    // bound to them.
    void OnShowMiniMap(const orn::Event& e);
    void OnHideMiniMap(const orn::Event& e);

private:
    void Subscribe(bool on);
    void Move(eng::Vector3 p);
    eng::Vector2 OffsetVec(float height, std::int32_t camp) const;
    const BattleModel* FrameModel();
    // `pos` moved by the map constraint for the camera's rotation and lens; records the extent and
    // correction. The callers have checked that the camera is alive.
    eng::Vector3 ConstrainedFrom(const orn::GameCamera& gc, eng::Vector3 pos, const BattleModel* model);

    eng::Weak<EntityComp> target_;
    cam::OffsetChange change_; // the offset and its glide
    eng::Vector2 dragOffset_{};
    bool enable_ = false;
    bool constraintable_ = false;
    orn::HandlerSet handlers_{&cam::Bus};
    struct LensKey {
        float fov = 0, aspect = 0, far = 0, size = 0, qx = 0, qy = 0, qz = 0, qw = 0;
        bool orthographic = false;
        bool valid = true;
        bool operator==(const LensKey&) const = default;
    };
    LensKey lensKey_{0, 0, 0, 0, 0, 0, 0, 0, false, false}; // matches no lens
    // For lensKey_: the x and z extent (min x, max x, min z, max z) of the ground edge midpoints' rays,
    // scaled to unit height.
    std::array<float, 4> midExtent_{};
    float xmin_ = 0, xmax_ = 0, zmin_ = 0, zmax_ = 0;
    eng::Vector2 constraintOffset_{};
    std::unique_ptr<BattleCameraShakeMgr> camShakeMgr_;
    eng::Weak<BattleModel> model_; // the battle model of the last frame
};

} // namespace skarn
