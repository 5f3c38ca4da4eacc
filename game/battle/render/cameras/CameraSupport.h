#pragma once
// What the battle cameras share: the bus, the local camp, the followed actor's ground point, the
// configured heights and the tweens on the camera object.
// - Main thread only.
#include <cstdint>
#include <functional>

#include "platform/engine/math/Vector.h"

namespace orn {
class Event;
class EventMgr;
class GameCamera;
class SceneMgr;
} // namespace orn

namespace eng {
class SceneObject;
}

namespace skarn {

class EntityComp;

namespace cam {

orn::EventMgr* Bus();
orn::SceneMgr* Scene();
void Emit(const orn::Event& e);
std::int32_t LocalCamp(); // 1 without a model
// (world x, world z) of the actor's centre.
eng::Vector2 Ground(const EntityComp* target);
// The world position of the actor's scene object; the origin when it has none.
eng::Vector3 ObjectPos(const EntityComp* target);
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

} // namespace cam
} // namespace skarn
