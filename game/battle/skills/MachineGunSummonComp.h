#pragma once
// The machine-gun turret's summon component: queues and creates the bullets it fires, turns its barrel to
// the server's direction, registers its box collider and grass test when it first becomes ready, and on
// its destruction removes its own actor at the end of the frame. Main thread only.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class ClientPhxCollider;
class SkillActorRespawnData;

class MachineGunSummonComp : public SkillSummonComp {
public:
    using SkillSummonComp::SkillSummonComp;
    std::string ID() const override { return "MachineGunSummonComp"; }
    void OnDestroy() override;

    // Turns the barrel to the server's ground direction.
    virtual void ChangeBarrelByServer(float x, float y);
    const std::optional<eng::Vector2>& ServerBarrelDir() const { return serverBarrelDir_; }
    // The barrel's yaw in degrees (atan2 of the ground direction).
    float BarrelDegY() const { return barrelDegY_; }

    void ReceiveRespawnSkillActorData(std::shared_ptr<const SkillActorRespawnData> data);
    // Creates the queued bullets in order and adds them to the scene; the queue is then empty.
    void DoRespawnSkillActor();
    // The turret's end: its actor leaves the scene at the end of this frame.
    void Dead();
    bool IsDead() const { return dead_; }

    void SetReady(bool ready) override;
    void OnCollideStay(ClientPhxCollider& other);
    bool InGrass() const { return inGrass_; }

private:
    std::optional<eng::Vector2> serverBarrelDir_;
    float barrelDegY_ = 0;
    std::vector<std::shared_ptr<const SkillActorRespawnData>> queued_;
    std::shared_ptr<ClientPhxCollider> collider_;
    std::string colliderId_;
    int stayHandler_ = 0;
    bool registered_ = false;
    bool dead_ = false;
    bool inGrass_ = false;
    orn::CoroutineMgr::TimeoutHandle removal_;
};

} // namespace skarn
