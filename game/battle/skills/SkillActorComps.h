#pragma once
// The components of the projectiles, the trace mine and the explode trap. Those with a client collider
// register it with the battle stage's collider world under the actor's id when they start, and take it out
// when they are destroyed.
// - Main thread only. Without a stage, a collider world or a collider component nothing is registered.
// - The world applies a frame's removals before its additions, so a spawn that reuses the id of an actor
//   removed first keeps its own collider.
#include <cstdint>
#include <memory>
#include <string>

#include "game/battle/skills/SkillComp.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class TweenScale;
} // namespace eng

namespace skarn {

class BattleTransparentControl;
class ClientPhxCollider;
class phxBody;

// Registers and removes an actor's collider (its first ClientPhxColliderComp) in the stage's collider world.
class SkillColliderLink {
public:
    void Add(orn::ActorComp& comp);
    void Remove(orn::ActorComp& comp);
    ClientPhxCollider* Collider() const { return collider_.get(); }

private:
    std::shared_ptr<ClientPhxCollider> collider_;
    std::string id_;
};

// Base of the projectiles whose position the server's updates give.
class ServerSynSkillComp : public SkillComp {
public:
    using SkillComp::SkillComp;
    std::string ID() const override { return "ServerSynSkillComp"; }
    void OnStart() override { link_.Add(*this); }
    void OnDestroy() override {
        link_.Remove(*this);
        SkillComp::OnDestroy();
    }

protected:
    SkillColliderLink link_;
};

class SniperBulletComp : public ServerSynSkillComp {
public:
    using ServerSynSkillComp::ServerSynSkillComp;
    std::string ID() const override { return "SniperBulletComp"; }
};

// Stops its particles and trails once, when its height reaches its radius (relative 1e-6).
struct BallLanding {
    bool hasStopParticles = false;
    void Check(const orn::ActorComp& comp, float radius);
};

// A thrown ball: scales in from half size each time its (pooled) object arrives, and lands.
class SlingBallComp : public ServerSynSkillComp {
public:
    SlingBallComp(std::shared_ptr<phxBody> body, std::shared_ptr<const SkillActorRespawnData> data)
        : ServerSynSkillComp(std::move(data)), Body(std::move(body)) {}
    std::string ID() const override { return "SlingBallComp"; }
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void StartScaleTweener(eng::Vector3 from, eng::Vector3 to, float duration);
    static void CheckAndDisableTweener(eng::TweenScale* t);
    bool HasStopParticles() const { return landing_.hasStopParticles; }
    eng::TweenScale* ScaleTweener() const { return scaleTweener_.Get(); }
    std::shared_ptr<phxBody> Body;

private:
    BallLanding landing_;
    eng::Weak<eng::TweenScale> scaleTweener_;
};

class FlagMissileComp : public ServerSynSkillComp {
public:
    using ServerSynSkillComp::ServerSynSkillComp;
    std::string ID() const override { return "FlagMissileComp"; }
};

class AirStrikeMissileComp : public ServerSynSkillComp {
public:
    using ServerSynSkillComp::ServerSynSkillComp;
    std::string ID() const override { return "AirStrikeMissileComp"; }
};

// Listens to its collider's contacts; the reaction comes with the skills' own work.
class NovaComp : public ServerSynSkillComp {
public:
    NovaComp(float radius, std::shared_ptr<const SkillActorRespawnData> data)
        : ServerSynSkillComp(std::move(data)), Radius(radius) {}
    std::string ID() const override { return "NovaComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override { landing_.Check(*this, Radius); }
    float Radius = 0;
    bool Listening() const { return enterHandler_ != 0; }
    bool HasStopParticles() const { return landing_.hasStopParticles; }

private:
    int enterHandler_ = 0;
    BallLanding landing_;
};

// The client-flown machine-gun bullet; Hit is set when it struck something.
class MachineGunBulletComp : public SkillComp {
public:
    using SkillComp::SkillComp;
    std::string ID() const override { return "MachineGunBulletComp"; }
    void OnStart() override { link_.Add(*this); }
    void OnDestroy() override {
        link_.Remove(*this);
        SkillComp::OnDestroy();
    }
    bool Hit = false;

private:
    SkillColliderLink link_;
};

// The trace mine: "moving" and a running loop on its own object while ready.
class TraceMineComp : public SkillSummonComp {
public:
    using SkillSummonComp::SkillSummonComp;
    std::string ID() const override { return "TraceMineComp"; }
    void OnStart() override { link_.Add(*this); }
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void UpdateReadyView() override;
    eng::Animator* animator() const { return animator_.Get(); }

private:
    SkillColliderLink link_;
    eng::Weak<eng::Animator> animator_;
};

// The explode trap: opens when ready, semi-transparent to its own camp and hidden from the other; a warning
// shows it to everyone; a dismissal closes, hides and removes it 1 s later.
class ExplodeTrapComp : public SkillSummonComp {
public:
    static constexpr int REMOVE_DELAY_MS = 1000;
    explicit ExplodeTrapComp(std::shared_ptr<const SkillSummonRespawnData> data = nullptr);
    ~ExplodeTrapComp() override;
    std::string ID() const override { return "ExplodeTrapComp"; }
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnSkillSummonWarnning() override;
    void OnSkillSummonDismiss() override;
    void UpdateReadyView() override;
    eng::Animator* animator() const { return animator_.Get(); }
    BattleTransparentControl* alphaControl() const { return alphaControl_.get(); }

private:
    eng::Weak<eng::Animator> animator_;
    std::unique_ptr<BattleTransparentControl> alphaControl_;
};

} // namespace skarn
