#pragma once
// The football's presentation ("game_mode_football"): the model under the object container at its free size,
// spinning while free; the catch flight into the catcher's right hand and the held size while carried; throw,
// drop, goal and respawn; landing, bounce, throw and goal cues; and the HUD's ball arrow. The server decides
// every change; the ball's EntityComp moves it along the server's statuses.
// - Main thread only. Tween callbacks are bound to this component: once it is gone they do nothing. A
//   disabled tween stops where it is and never calls its finish steps.
// - A catcher or holder without player component, hanging point or right hand logs "no ball holder:" with
//   its id; the ball stays free (no flight, nothing followed) until the next server status.
// - From the catch (or a held snapshot) until a throw, drop, respawn or free snapshot, the EntityComp is
//   paused, so the server's last status does not pull the ball back from the flight or the hand.
// - A held snapshot calls the holder's PlayerComp::OnCatchBall, a free one every tank's OnDropBall (each
//   when the player component has it), then the installed holder calls (observers; none by default).
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
class TweenScale;
} // namespace eng
namespace orn {
class Event;
class TweenBezierPosition;
} // namespace orn
namespace proto {
class BattleBallInfo;
}

namespace skarn {

class ActorThrowBallEvent;
class ActorDropBallEvent;
class BallGoalEvent;
class BallRespawnEvent;
class BallHangingPoint;
class EntityComp;
class PlayerComp;

class BallComp : public orn::ActorComp {
public:
    static constexpr float CATCH_SIZE_RATIO = 1.5f;
    static constexpr float FREE_SIZE_RATIO = 2.0f;
    static constexpr float FREE_EFT_SIZE = 1.6f;
    static constexpr float HELD_EFT_SIZE = 1.0f;
    static const eng::Vector3 BALL_ARROW_OFFSET;

    struct HolderCalls {
        std::function<void(PlayerComp&)> OnCatchBall;
        std::function<void(PlayerComp&)> OnDropBall;
    };
    static void SetHolderCalls(HolderCalls calls);

    BallComp();
    ~BallComp() override;
    std::string ID() const override { return "BallComp"; }
    void Update() override;
    void LateUpdate() override {}
    void FixedUpdate() override {}
    void OnGUI() override {}
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void OnCatched(const orn::Event* e = nullptr);
    void OnThrowed(const ActorThrowBallEvent& e);
    void OnDroped(const ActorDropBallEvent& e);
    void OnGoal(const BallGoalEvent* e = nullptr);
    void OnRespawn(const BallRespawnEvent& e);
    void OnBallBounce();
    void SetInfo(const proto::BattleBallInfo& info);

    eng::Transform* FollowTransform() const { return followTransform.Get(); }
    orn::TweenBezierPosition* BezierTweener() const { return bezierTweener.Get(); }
    eng::TweenScale* ScaleTweener() const { return scaleTweener.Get(); }
    bool LandingFlag() const { return landingFlag; }
    bool FirstBounced() const { return firstBounced; }
    static float Radius();

private:
    // A common effect at a point (goal explosion, respawn burst), added to the scene.
    static void AddEffectAt(eng::Vector3 pos, const std::string& res);
    void NotifyShowArrow(eng::Transform* target);
    void NotifyHideArrow();
    void StartBezierTweener(eng::Vector3 start, eng::Vector3 end, float duration, std::function<void()> onFinished,
                            std::function<void()> onUpdate);
    void StartScaleTweener(eng::Vector3 start, eng::Vector3 end, float duration);
    template <typename T> static void CheckAndDisableTweener(T* t);
    void SetBallEftSize(float size);
    void SetSpin(bool on);
    void SetStatus(eng::Vector3 pos, eng::Vector3 forward);
    // The entity places the ball from the server's statuses only while it is free: during the catch flight
    // and while held the tween and the hand move it.
    void FollowServer(bool on);
    void PlayKey(const char* key);
    eng::Vector3 Position() const;
    // The right hand of the tank actor `id`, or null after "no ball holder:".
    eng::Transform* RightHandOf(std::int32_t id, PlayerComp** player) const;

    eng::Weak<eng::Transform> followTransform;
    eng::Weak<orn::TweenBezierPosition> bezierTweener;
    eng::Weak<eng::TweenScale> scaleTweener;
    eng::Weak<BallHangingPoint> hangingPoint;
    bool landingFlag = false;
    bool firstBounced = false;
    eng::Vector3 lastPos{};
    bool hasEmitShowArrow = false;
    bool hasEmitFadeArrow = false;
};

} // namespace skarn
