#pragma once
// The components of skill actors (projectiles) and summons, as far as the match flow relies on them:
// each registers its actor's client collider with the battle stage's collider world under the actor's id
// when it starts, and takes it out when it is destroyed.
// - Main thread only. Without a stage, a collider world or a collider component nothing is registered.
// - The world applies a frame's removals before its additions, so a spawn that reuses the id of an actor
//   removed first keeps its own collider.
#include <cstdint>
#include <memory>
#include <string>

#include "game/battle/skills/SkillComp.h"
#include "game/battle/skills/SkillSummonComp.h"

namespace skarn {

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
    void OnDestroy() override { link_.Remove(*this); }

protected:
    SkillColliderLink link_;
};

class SniperBulletComp : public ServerSynSkillComp {
public:
    using ServerSynSkillComp::ServerSynSkillComp;
    std::string ID() const override { return "SniperBulletComp"; }
};

class SlingBallComp : public ServerSynSkillComp {
public:
    SlingBallComp(std::shared_ptr<phxBody> body, std::shared_ptr<const SkillActorRespawnData> data)
        : ServerSynSkillComp(std::move(data)), Body(std::move(body)) {}
    std::string ID() const override { return "SlingBallComp"; }
    std::shared_ptr<phxBody> Body;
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
    float Radius = 0;
    bool Listening() const { return enterHandler_ != 0; }

private:
    int enterHandler_ = 0;
};

// The client-flown machine-gun bullet; Hit is set when it struck something.
class MachineGunBulletComp : public SkillComp {
public:
    using SkillComp::SkillComp;
    std::string ID() const override { return "MachineGunBulletComp"; }
    void OnStart() override { link_.Add(*this); }
    void OnDestroy() override { link_.Remove(*this); }
    bool Hit = false;

private:
    SkillColliderLink link_;
};

class TraceMineComp : public SkillSummonComp {
public:
    using SkillSummonComp::SkillSummonComp;
    std::string ID() const override { return "TraceMineComp"; }
    void OnStart() override { link_.Add(*this); }
    void OnDestroy() override { link_.Remove(*this); }

private:
    SkillColliderLink link_;
};

class ExplodeTrapComp : public SkillSummonComp {
public:
    using SkillSummonComp::SkillSummonComp;
    std::string ID() const override { return "ExplodeTrapComp"; }
};

// The turret's animations come with the skills' own work; the match flow only adds it.
class MachineGunSummonAnimatorComp : public orn::ActorComp {
public:
    std::string ID() const override { return "MachineGunSummonAnimatorComp"; }
};

} // namespace skarn
