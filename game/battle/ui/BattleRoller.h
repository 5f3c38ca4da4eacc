#pragma once
// An on-screen joystick: the base (a rect object) follows the finger on a roll start, the knob (child
// "roller") is kept inside the base's half extents on each axis, and the knob's offset becomes a move
// parameter (Id 2) turned by the scene camera's yaw. An optional hint (child "tutorial_cursor") hides on the
// first move after CheckTutorialCursor is set.
// - Main thread only. The base is the caller's scene object; hold the roller no longer than the base, or call
//   Release first. A roller built without a base only keeps its first-move hook.
// - A base with a zero extent on an axis gives parameter 0 on that axis.
#include <cstdint>
#include <functional>

#include "game/battle/flow/BattleContext.h"
#include "game/battle/stage/BattleOpMgr.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class RectTransform;
class SceneObject;
class Transform;
} // namespace eng

namespace skarn {

struct BattleRollStartAction;
struct BattleRollMoveAction;
struct BattleRollEndAction;

class BattleRoller {
public:
    using ParamFn = std::function<void(const BattleContext::InputActionParam&)>;

    BattleRoller() = default;
    explicit BattleRoller(eng::SceneObject* base);

    void ResetRoller();
    void RollStart(const BattleRollStartAction& action, eng::RectTransform* follower,
                   eng::Vector3 followerOriPos);
    void RollMove(const BattleRollMoveAction& action, const ParamFn& callback, bool checkDelta);
    void RollEnd(const BattleRollEndAction& action, bool checkFingerId);
    void ResetFollower();

    // The first-move step of a move: latches once while CheckFirstMove is set and runs FirstMoveFn.
    void NoteMoved();

    eng::Vector3 rollerPostion() const;
    eng::Vector2 RollerParam() const { return rollerParam; }
    void SetRollerVisible(bool visible);
    bool IfDispatchRollMoveAction() const { return ifDispatchRollMoveAction; }
    // Also switches the scene's battle operation manager, so no move parameter is queued while off.
    void SetIfDispatchRollMoveAction(bool dispatch);
    void SetTutorialCursorActive(bool active);
    void SetActive(bool active);
    bool GetActive() const;
    void SetResetPosition(float x, float y, float z) { resetPostion = {x, y, z}; }
    void Release();

    eng::SceneObject* Root() const { return root.Get(); }
    eng::RectTransform* Knob() const { return roller.Get(); }
    bool RollerStarted() const { return rollerStarted; }
    int RollerFingerId() const { return rollerFingerId; }
    float RadiusX() const { return conRollerRadiusX; }
    float RadiusY() const { return conRollerRadiusY; }

    SubscriberList<> FirstMoveFn;
    bool CheckTutorialCursor = false;
    bool CheckFirstMove = false;
    bool receiveJoystic = false;

private:
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::RectTransform> roller;
    eng::Weak<eng::Transform> tutorialCursor;
    eng::Weak<eng::RectTransform> follower;
    eng::Vector3 followerOriPos{};
    eng::Vector3 resetPostion{};
    eng::Vector2 rollerStartPos{};
    eng::Vector3 con_roller_local_corners[4]{};
    float conRollerRadiusX = 0;
    float conRollerRadiusY = 0;
    bool rollerStarted = false;
    std::int32_t rollerInputSource = 0;
    std::int32_t rollerFingerId = INT32_MIN;
    eng::Vector2 rollerParam{};
    bool ifDispatchRollMoveAction = true;
    bool firstMoved = false;
};

// The knob offset after the per-axis elliptic limit, and its move parameter at the camera yaw in degrees.
struct RollLimit {
    eng::Vector2 knob;
    eng::Vector2 param;
};
RollLimit LimitRoll(eng::Vector2 d, float radiusX, float radiusY, float yawDeg);

} // namespace skarn
