/*
 * Turns roll input into a knob position and a camera-relative move parameter. Input other than the
 * joystick runs RollStart, RollMove and RollEnd in that order: the start stores the source, finger
 * and origin that later moves and ends are matched against, and the end clears them through
 * ResetRoller. Joystick moves need no start and are gated by receiveJoystic instead. Both kinds of
 * move pass through LimitRoll, whose result places the knob and feeds the callback. Scene objects
 * are held weakly and looked up at each use, so a step whose object is gone is skipped.
 */
#include "game/battle/ui/BattleRoller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleInputActions.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

namespace {

// NaN and infinity become 0, so one bad input cannot spread into the knob position or the
// parameter.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

float Ratio(float v, float radius) {
    return radius > 0 ? Finite(v / radius) : 0.0f;
}

void LogError(const std::exception& ex) {
    orn::Logger::LogException(ex);
}

} // namespace

RollLimit LimitRoll(eng::Vector2 d, float radiusX, float radiusY, float yawDeg) {
    d = {Finite(d.x), Finite(d.y)};
    radiusX = std::max(Finite(radiusX), 0.0f);
    radiusY = std::max(Finite(radiusY), 0.0f);
    // Each axis is cut on its own: an offset between the two radii changes direction.
    const float a = std::atan2(d.y, d.x);
    // The reach on each axis depends on the angle, so a far pull lands on the ellipse. With radii
    // 100 and 50 and an offset of (300, 400), cos is 0.6 and sin is 0.8, so the limits are 60 and
    // 40 and the knob stops at (60, 40).
    const float rx = std::fabs(radiusX * std::cos(a));
    const float ry = std::fabs(radiusY * std::sin(a));
    RollLimit out;
    out.knob = {std::min(std::max(d.x, -rx), rx), std::min(std::max(d.y, -ry), ry)};
    const float u = Ratio(out.knob.x, radiusX);
    const float v = Ratio(out.knob.y, radiusY);
    // Degrees to radians, then a rotation of the normalised offset. In the same example u is 0.6
    // and v is 0.8, and a yaw of 90 gives a parameter of about (0.8, -0.6).
    const float t = Finite(yawDeg) * 0.017453292f;
    out.param = {u * std::cos(t) + v * std::sin(t), v * std::cos(t) - u * std::sin(t)};
    return out;
}

BattleRoller::BattleRoller(eng::SceneObject* base) : root(base) {
    if (base == nullptr) return;
    eng::Transform* t = base->transform();
    // Must be read before ResetRoller below, which moves the base to this position.
    resetPostion = t->position();
    if (eng::Transform* knob = t->Find("roller")) roller = dynamic_cast<eng::RectTransform*>(knob);
    tutorialCursor = t->Find("tutorial_cursor");
    if (auto* rt = dynamic_cast<eng::RectTransform*>(t)) rt->GetLocalCorners(con_roller_local_corners);
    // The extremes start at 0, the local origin. Corners from -100 to 100 give a radius of 100; a
    // base that is no RectTransform keeps zero corners and so zero radii.
    float maxX = 0, minX = 0, maxY = 0, minY = 0;
    for (const eng::Vector3& c : con_roller_local_corners) {
        maxX = std::max(maxX, c.x);
        minX = std::min(minX, c.x);
        maxY = std::max(maxY, c.y);
        minY = std::min(minY, c.y);
    }
    conRollerRadiusX = (maxX - minX) * 0.5f;
    conRollerRadiusY = (maxY - minY) * 0.5f;
    ResetRoller();
}

void BattleRoller::ResetRoller() {
    rollerStartPos = {};
    if (eng::SceneObject* b = root.Get()) b->transform()->SetPosition(resetPostion);
    if (eng::RectTransform* k = roller.Get()) k->SetLocalPosition({});
    rollerParam = {};
    rollerStarted = false;
    rollerInputSource = InputSourceDef::NONE;
    rollerFingerId = INT32_MIN;
}

void BattleRoller::RollStart(const BattleRollStartAction& action, eng::RectTransform* followerRt,
                             eng::Vector3 oriPos) {
    // One roll at a time: a second finger's start is ignored until RollEnd or ResetRoller clears
    // the flag.
    if (rollerStarted) return;
    rollerStarted = true;
    rollerFingerId = action.touchFingerId;
    rollerInputSource = action.inputSource;
    rollerStartPos = action.pos;
    if (followerRt != nullptr) follower = followerRt;
    followerOriPos = oriPos;
    eng::SceneObject* b = root.Get();
    if (b != nullptr) b->transform()->SetPosition({action.pos.x, action.pos.y, 0});
    if (followerRt != nullptr && b != nullptr) followerRt->SetPosition(b->transform()->position());
}

void BattleRoller::RollMove(const BattleRollMoveAction& action, const ParamFn& callback, bool checkDelta) {
    constexpr float kEps = 1e-5f;
    if (checkDelta && std::fabs(action.delatPos.x) < kEps && std::fabs(action.delatPos.y) < kEps) return;
    eng::Vector2 d;
    if (action.inputSource == InputSourceDef::JOYSTICK) {
        if (!receiveJoystic) return;
        // Joystick input is a fraction of the radii, not a screen position: (0.5, -1) with radii
        // 100 and 50 becomes the offset (50, -50).
        d = {action.pos.x * conRollerRadiusX, action.pos.y * conRollerRadiusY};
    } else {
        // The source must be the one that began the roll, and a touch must also be the same
        // finger, so another finger cannot drag the knob.
        if (!rollerStarted || action.inputSource != rollerInputSource) return;
        if (action.inputSource == InputSourceDef::TOUCH && action.touchFingerId != rollerFingerId) return;
        d = action.pos - rollerStartPos;
    }
    const RollLimit lim = LimitRoll(d, conRollerRadiusX, conRollerRadiusY, SceneCameraYaw());
    if (eng::RectTransform* k = roller.Get()) {
        k->SetLocalPosition({lim.knob.x, lim.knob.y, 0});
        // Reads the knob's world position, so it has to come after the knob has been moved.
        if (eng::RectTransform* f = follower.Get()) f->SetPosition(k->position());
    }
    // Stored even when the dispatch below is skipped, so RollerParam still reports the latest
    // move.
    rollerParam = lim.param;
    eng::SceneObject* b = root.Get();
    if (callback && ifDispatchRollMoveAction && b != nullptr && b->activeInHierarchy()) {
        BattleContext::InputActionParam p;
        p.Id = 2;
        p.arg0 = lim.param.x;
        p.arg1 = lim.param.y;
        callback(p);
    }
    if (CheckTutorialCursor) {
        if (eng::Transform* c = tutorialCursor.Get()) c->sceneObject()->SetActive(false);
        CheckTutorialCursor = false;
    }
    NoteMoved();
}

void BattleRoller::NoteMoved() {
    if (!CheckFirstMove || firstMoved) return;
    // Set before the call, so a subscriber that causes another move does not run the hook again.
    // ResetRoller leaves it set.
    firstMoved = true;
    FirstMoveFn.Call(LogError);
}

void BattleRoller::RollEnd(const BattleRollEndAction& action, bool checkFingerId) {
    // The pad never starts a roll: its end recentres a joystick that takes it, so the knob never sticks.
    if (action.inputSource == InputSourceDef::JOYSTICK && receiveJoystic && !rollerStarted) {
        ResetRoller();
        return;
    }
    if (action.inputSource != rollerInputSource) return;
    // With checkFingerId false, the end of any finger finishes a touch roll.
    if (action.inputSource == InputSourceDef::TOUCH && checkFingerId &&
        action.touchFingerId != rollerFingerId)
        return;
    ResetRoller();
    // Works after the reset because ResetRoller keeps the follower and its original position.
    ResetFollower();
}

void BattleRoller::ResetFollower() {
    if (eng::RectTransform* f = follower.Get()) f->SetPosition(followerOriPos);
}

eng::Vector3 BattleRoller::rollerPostion() const {
    eng::RectTransform* k = roller.Get();
    return k != nullptr ? k->position() : eng::Vector3{};
}

void BattleRoller::SetRollerVisible(bool visible) {
    eng::RectTransform* k = roller.Get();
    if (k == nullptr) return;
    // Switches just the image; the knob object stays active, so moves still place it.
    if (auto* img = k->sceneObject()->GetComponent<eng::Image>()) img->SetEnabled(visible);
}

void BattleRoller::SetIfDispatchRollMoveAction(bool dispatch) {
    ifDispatchRollMoveAction = dispatch;
    if (BattleOpMgr* op = SceneBattleOpMgr()) op->Enabled = dispatch;
}

void BattleRoller::SetTutorialCursorActive(bool active) {
    eng::Transform* c = tutorialCursor.Get();
    if (c != nullptr && c->sceneObject()->activeSelf() != active) c->sceneObject()->SetActive(active);
}

void BattleRoller::SetActive(bool active) {
    if (eng::SceneObject* b = root.Get()) b->SetActive(active);
}

bool BattleRoller::GetActive() const {
    eng::SceneObject* b = root.Get();
    // This is the base's own flag, while RollMove asks about the whole hierarchy: under an
    // inactive parent this can be true although no parameter is sent.
    return b != nullptr && b->activeSelf();
}

void BattleRoller::Release() {
    // Drops the handles without destroying the scene objects.
    root.Reset();
    roller.Reset();
    tutorialCursor.Reset();
    follower.Reset();
}

} // namespace skarn
