#pragma once
// What the battle cameras share: the bus, the local camp, the followed actor's ground point, the
// configured heights and the tweens on the camera object.
// - Main thread only.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/engine/host/Routine.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class EventMgr;
class GameCamera;
class SceneMgr;
} // namespace orn

namespace eng {
class Behaviour;
class SceneObject;
} // namespace eng

namespace skarn {

class BattleModel;
class EntityComp;

namespace cam {

orn::EventMgr* Bus();
orn::SceneMgr* Scene();
void Emit(const orn::Event& e);
std::int32_t LocalCamp(); // 1 without a model
std::int32_t LocalCamp(const BattleModel* model);
// (world x, world z) of the actor's centre.
eng::Vector2 Ground(const EntityComp* target);
// The world position of the actor's scene object; the origin when it has none.
eng::Vector3 ObjectPos(const EntityComp* target);
// The framework clock's frame time; 0 without an application or when not finite.
float FrameSeconds();
float HeightRegularView();
float HeightKillerView();
// The engine camera's object, or null when the camera is gone.
eng::SceneObject* CameraObject(const orn::GameCamera* gc);
// Position and field-of-view tweens of the camera object: a hostile easing is linear; `done` runs once the
// tween ends (at once for a duration of 0 or less), and the tween is removed.
void TweenPosition(const orn::GameCamera* gc, eng::Vector3 to, float duration, std::int32_t method,
                   std::function<void()> done);
void TweenFov(const orn::GameCamera* gc, float to, float duration, std::int32_t method,
              std::function<void()> done);

// The actor's movement component for a follow request, or null after the log line "no actor for cam to
// follow:<id>" or "no entity comp for cam to follow:<id>".
EntityComp* FollowTarget(std::int64_t actorId);

// The squint cameras' offset glide: 0.5 s from the current offset to the goal, one step per frame from the
// call on, on a routine of the engine camera. The handle is kept after the glide ends, so a later change
// keeps the timer of the one before (less a little when smooth).
class OffsetChange : public eng::Tracked {
public:
    static constexpr float DURATION = 0.5f;
    OffsetChange() = default;
    ~OffsetChange() override { Stop(); }
    OffsetChange(const OffsetChange&) = delete;
    OffsetChange& operator=(const OffsetChange&) = delete;

    void Change(eng::Behaviour* owner, eng::Vector3 to, bool smooth);
    // Stops the routine and drops the handle.
    void Stop();

    eng::Vector3 offset{};
    float timer = 0;

private:
    static eng::Routine Steps(eng::Weak<OffsetChange> self, eng::Vector3 start, eng::Vector3 end);
    eng::RoutineHandle routine_{};
    eng::Weak<eng::Behaviour> owner_;
    bool hasRoutine_ = false;
};

} // namespace cam
} // namespace skarn
