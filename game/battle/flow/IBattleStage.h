#pragma once
// What actors and helpers read of the battle stage. Found as the scene manager's stage when it implements
// this; the battle stage does, tests use a fake. Main thread only.
namespace orn {
class RenderMgr;
}
namespace eng {
class AnimationCurve;
}

namespace skarn {

class MatchClock;
class BattleMap;
class phxWorld; // the physics binding's world
class ClientPhxColliderWorld;
class BattleActorMgr;
class BattleRenderMgr;

class IBattleStage {
public:
    virtual ~IBattleStage() = default;
    virtual MatchClock* Clock() = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsStartCountDown() const = 0;
    virtual BattleMap* Map() = 0;
    virtual phxWorld* PhxWorld() = 0;
    virtual ClientPhxColliderWorld* ColliderWorld() = 0;
    virtual BattleActorMgr* ActorMgr() = 0;
    virtual orn::RenderMgr* RenderMgr() = 0;
    virtual const eng::AnimationCurve* DeadBlurCurve() = 0;
    // Seconds left on the match clock (never below 0).
    virtual float ShowTime() const { return 0; }
    // The battle's material manager; null until the stage has made it.
    virtual skarn::BattleRenderMgr* BattleRenderMgr() { return nullptr; }
};

} // namespace skarn
