/*
 * Keeps scene transforms in step with a physics body and, while that body sleeps, moves it along
 * timed server targets. LerpTo fills a queue ordered by end time, and UpdateLerp advances through
 * it and writes the pose to the body. UpdateTrans then carries the body's pose over to the
 * transforms, so the body is the one source of position and heading. SetStatus bypasses the queue
 * and snaps to a pose at once.
 */
#include "game/battle/actors/EntityComp.h"

#include <algorithm>

#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "game/services/GizmosService.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/debug/Gizmos.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
// Converts between body and scene axes: (1, 2, 3) becomes (1, 3, 2). Applying it twice gives the
// original, so one function serves both directions.
eng::Vector3 SwapYZ(eng::Vector3 v) { return eng::Vector3(v.x, v.z, v.y); }
bool Approximately(eng::Vector3 a, eng::Vector3 b) {
    return eng::Mathf::Approximately(a.x, b.x) && eng::Mathf::Approximately(a.y, b.y) &&
           eng::Mathf::Approximately(a.z, b.z);
}
} // namespace

EntityComp* BattleHelper::LocalPlayerEntityComp() {
    orn::Actor* a = LocalPlayerActor();
    return a != nullptr ? a->CompMgr().GetComp<EntityComp>() : nullptr;
}

EntityComp::EntityComp(std::shared_ptr<phxBody> body) : body_(std::move(body)) { lerpEndQueue_.reserve(4); }

void EntityComp::SetActive(bool a) {
    // Compared before the base changes the state. A real switch drops the queued targets, so an
    // entity that is turned on again does not finish an old move.
    if (a != Active()) {
        ClearLerp();
    }
    orn::ActorComp::SetActive(a);
}

void EntityComp::OnDestroy() {
    eng::SceneObject* go = gizmoGo_.Get();
    GizmosService* gizmos = ServiceHelper::GizmosService();
    if (go != nullptr && gizmos != nullptr) gizmos->RemoveGizmosBehaviour(go);
    gizmoGo_.Reset();
}

eng::Vector3 EntityComp::Center() const { return body_ ? body_->Position().ToVector3() : eng::Vector3(); }
void EntityComp::SetCenter(eng::Vector3 v) {
    if (body_) {
        body_->SetPosition(phxVect3(v));
    }
}
eng::Vector3 EntityComp::Forward3D() const {
    return body_ ? body_->Forward3D().ToVector3().normalized() : eng::Vector3();
}
void EntityComp::SetForward3D(eng::Vector3 v) {
    if (body_) {
        body_->SetForward3D(phxVect3(v));
    }
}

bool EntityComp::IsReady() const { return Owner() != nullptr && Owner()->Go() != nullptr; }

// A control transform takes precedence over the loaded model's own; the result is null while
// neither exists.
eng::Transform* EntityComp::PosTrans() const {
    eng::Transform* c = ControlPositionTrans.Get();
    return c != nullptr ? c : trans_.Get();
}
eng::Transform* EntityComp::RotTrans() const {
    eng::Transform* c = ControlRotationTrans.Get();
    return c != nullptr ? c : trans_.Get();
}

// lastPos_ is the position from just before the latest UpdateTrans, so this tells whether that
// update, or anything since, shifted the transform.
bool EntityComp::Moving() const {
    eng::Transform* t = PosTrans();
    return t != nullptr && !Approximately(lastPos_, t->position());
}

void EntityComp::SetStatus(const BattleActorMoveStatus& status) {
    if (!Active()) {
        return;
    }
    SetForward3D(status.ServerForward);
    SetCenter(status.ServerPosition);
    // Targets left in the queue would pull the body away from the pose just set.
    ClearLerp();
    UpdateTrans();
}

// Starts the new segment from the body's present pose rather than from an old target, so a new
// command causes no jump. With targets ending at 1.0, 1.2 and 1.4 and a start at 1.2, only the one
// at 1.4 stays.
void EntityComp::Restart(float startTime) {
    lerpStart_ = LerpData{Center(), Forward3D(), startTime};
    lerpCurrent_ = lerpStart_;
    // Targets ending by the new start are gone; later ones stay.
    auto keep = std::find_if(lerpEndQueue_.begin(), lerpEndQueue_.end(),
                             [&](const LerpData& d) { return d.time > startTime; });
    lerpEndQueue_.erase(lerpEndQueue_.begin(), keep);
}

// Keeps the queue sorted by end time with no two equal times: a command ending at the same moment
// as a queued one overwrites it.
void EntityComp::Queue(const LerpCommand& c) {
    const LerpData d{c.Status.ServerPosition, c.Status.ServerForward, c.EndTime};
    auto it = std::lower_bound(lerpEndQueue_.begin(), lerpEndQueue_.end(), c.EndTime,
                               [](const LerpData& e, float t) { return e.time < t; });
    if (it != lerpEndQueue_.end() && it->time == c.EndTime) {
        *it = d;
    } else {
        lerpEndQueue_.insert(it, d);
    }
}

void EntityComp::LerpTo(const std::vector<LerpCommand>& commands) {
    if (commands.empty() || !Active()) {
        return;
    }
    // Only the first command's start time counts; the others contribute their pose and end time.
    Restart(commands.front().StartTime);
    for (const auto& c : commands) {
        Queue(c);
    }
}

void EntityComp::LerpTo(const LerpCommand& command) {
    if (!Active()) {
        return;
    }
    Restart(command.StartTime);
    Queue(command);
}

void EntityComp::SetEntityStatusByLerpData(const LerpData& data) {
    SetForward3D(data.forward3D);
    SetCenter(data.pos);
}

void EntityComp::UpdateLerp(float deltaTime) {
    while (!lerpEndQueue_.empty()) {
        const LerpData target = lerpEndQueue_.front();
        lerpCurrent_.time += deltaTime;
        // Zeroed so that further rounds of the loop do not add the same time again.
        deltaTime = 0;
        const float span = target.time - lerpStart_.time;
        // A target at or before the segment's start leaves nothing to interpolate and would make
        // the division below invalid.
        if (span <= 0) {
            lerpEndQueue_.erase(lerpEndQueue_.begin());
            continue;
        }
        const float t = (lerpCurrent_.time - lerpStart_.time) / span;
        lerpCurrent_.forward3D = eng::Vector3::Slerp(lerpStart_.forward3D, target.forward3D, t);
        lerpCurrent_.pos = eng::Vector3::Lerp(lerpStart_.pos, target.pos, t);
        SetEntityStatusByLerpData(lerpCurrent_);
        if (lerpCurrent_.time > target.time) {
            lerpEndQueue_.erase(lerpEndQueue_.begin());
            if (lerpEndQueue_.empty()) {
                // Time has run past the last target here, so the body is put exactly on it instead
                // of on a pose computed with t above 1.
                SetEntityStatusByLerpData(target);
                return;
            }
            lerpStart_ = target;
            continue;
        }
        return;
    }
}

void EntityComp::UpdateTrans() {
    eng::Transform* pos = PosTrans();
    if (pos == nullptr || !body_) {
        return;
    }
    // Saved before the move, for Moving to compare with.
    lastPos_ = pos->position();
    pos->SetPosition(SwapYZ(Center()));
    // EntityCenter is a fraction of the collider's box: 0.5 on an axis of size 2 shifts by 1. The
    // position was set afresh just above, so the shift does not add up from frame to frame.
    if (EntityCenter.x != 0 || EntityCenter.y != 0 || EntityCenter.z != 0) {
        const auto collider = body_->Collider();
        const eng::Vector3 size = collider ? collider->GetBox().Size().ToVector3() : eng::Vector3();
        pos->Translate(eng::Vector3(size.x * EntityCenter.x, size.y * EntityCenter.y, size.z * EntityCenter.z),
                       eng::Space::Self);
    }
    eng::Transform* rot = RotTrans();
    if (rot == nullptr || !UseForward) {
        return;
    }
    eng::Vector3 dir = SwapYZ(Forward3D());
    // A zero direction would put the look point on the position itself and give LookAt no heading,
    // so +z stands in.
    if (Approximately(dir, eng::Vector3(0, 0, 0))) {
        dir = eng::Vector3(0, 0, 1);
    }
    eng::Vector3 look = pos->position() + dir;
    // Levels the look point with the rotating transform, so it turns about the vertical axis
    // without tilting.
    if (ControlRotationConstraintXZ) {
        look.y = rot->position().y;
    }
    rot->LookAt(look, eng::Vector3(0, 1, 0));
}

void EntityComp::Update() {
    if (!Active() || !IsReady()) {
        return;
    }
    // Queued targets advance only while the body sleeps; otherwise the transform simply follows
    // it. Without a stage or clock the step is 0 and the interpolation stands still.
    if (body_ && body_->Sleeping()) {
        IBattleStage* stage = BattleHelper::Stage();
        MatchClock* clock = stage != nullptr ? stage->Clock() : nullptr;
        UpdateLerp(clock != nullptr ? clock->DeltaTime() : 0.0f);
    }
    UpdateTrans();
}

void EntityComp::OnResLoaded(orn::ActorLoader&, eng::SceneObject* go, int) {
    if (go == nullptr) {
        return;
    }
    trans_ = go->transform();
    // Places the model straight away instead of leaving it where it was loaded until the next
    // Update.
    UpdateTrans();
    // With the debug gizmos on, the collider shows as a red wire sphere.
    if (GizmosService* gizmos = ServiceHelper::GizmosService()) {
        gizmos->AddGizmosBehaviour(go, orn::SafeAction::Wrap<>(this, [this] {
            if (const auto g = DrawGizmos()) {
                eng::Gizmos::SetColor(g->color);
                eng::Gizmos::DrawWireSphere(g->center, g->radius);
            }
        }));
        gizmoGo_ = go;
    }
}

// Gives nothing without a body or collider; the centre is converted to scene axes for drawing.
std::optional<EntityComp::GizmoSphere> EntityComp::DrawGizmos() const {
    const auto collider = body_ ? body_->Collider() : nullptr;
    if (!collider) {
        return std::nullopt;
    }
    GizmoSphere g;
    g.center = SwapYZ(collider->Center().ToVector3());
    g.radius = collider->Radius();
    return g;
}

bool EntityComp::IsLerpDataUnassigned(const LerpData& d) {
    return eng::Mathf::Approximately(d.pos.x, 0) && eng::Mathf::Approximately(d.pos.y, 0) &&
           eng::Mathf::Approximately(d.forward3D.magnitude(), 0) && eng::Mathf::Approximately(d.time, 0);
}

} // namespace skarn
