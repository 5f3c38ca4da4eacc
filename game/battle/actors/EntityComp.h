#pragma once
// The movement component of every actor the server moves. Its physics body holds the authoritative position
// and forward (server frame: z up); server statuses are applied at once (SetStatus) or interpolated between
// queued targets (LerpTo, UpdateLerp), and the scene object is placed from the body (UpdateTrans), with y and
// z exchanged.
// - Main thread only. Calls made while inactive (SetStatus, LerpTo) are ignored.
// - Targets are kept sorted by end time; one frame may pass several of them, carrying the time past a target
//   into the next segment. A target not after the segment's start is dropped without moving the body.
// - A forward of length zero faces the scene object along (0, 0, 1).
// - The queue keeps its storage: a steady stream of commands allocates nothing once it has grown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "game/battle/actors/LerpData.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class phxBody;

class EntityComp : public orn::ActorComp {
public:
    explicit EntityComp(std::shared_ptr<phxBody> body);

    bool Active() const override { return orn::ActorComp::Active(); }
    void SetActive(bool a) override;
    std::string ID() const override { return "EntityComp"; }
    void OnStart() override {}
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    eng::Vector3 EntityCenter{0, 0, 0};
    bool UseForward = true;
    bool ControlRotationConstraintXZ = false;
    eng::Weak<eng::Transform> ControlPositionTrans;
    eng::Weak<eng::Transform> ControlRotationTrans;

    void ClearLerp() { lerpEndQueue_.clear(); }
    phxBody* Body() const { return body_.get(); }
    eng::Vector3 Center() const;
    void SetCenter(eng::Vector3 v);
    eng::Vector3 Forward3D() const;
    void SetForward3D(eng::Vector3 v);
    bool IsReady() const;
    bool Moving() const;
    eng::Transform* PosTrans() const;
    eng::Transform* RotTrans() const;

    void SetStatus(const BattleActorMoveStatus& status);
    void LerpTo(const std::vector<LerpCommand>& commands);
    void LerpTo(const LerpCommand& command);
    void SetEntityStatusByLerpData(const LerpData& data);
    void UpdateLerp(float deltaTime);
    void UpdateTrans();
    static bool IsLerpDataUnassigned(const LerpData& data);

    // What the debug drawing shows: a red wire sphere at the collider's centre (scene frame).
    struct GizmoSphere {
        eng::Vector3 center;
        float radius = 0;
        eng::Color color{1, 0, 0, 1};
    };
    std::optional<GizmoSphere> DrawGizmos() const;

    const LerpData& lerpStart() const { return lerpStart_; }
    const LerpData& lerpCurrent() const { return lerpCurrent_; }
    const std::vector<LerpData>& lerpEndQueue() const { return lerpEndQueue_; }

private:
    void Restart(float startTime);
    void Queue(const LerpCommand& c);

    std::shared_ptr<phxBody> body_;
    eng::Weak<eng::Transform> trans_;
    eng::Weak<eng::SceneObject> gizmoGo_;
    LerpData lerpStart_;
    LerpData lerpCurrent_;
    std::vector<LerpData> lerpEndQueue_; // ascending end time, one entry per time
    eng::Vector3 lastPos_{};
};

} // namespace skarn
