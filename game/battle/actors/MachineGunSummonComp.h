#pragma once
// The machine-gun turret: its logic component and its animation driver. Main thread only.
// - Hit points start full (max_hp of the caster's record); a damage blinks red for 0.3 s and shows its text.
// - Readiness registers the box collider and its grass test once and opens the turret; the first "opened"
//   clip event adds the overhead info and enables the barrel.
// - Bullets are queued per caster skill and fired by DoRespawnSkillActor: one attack animation and the
//   muzzle flashes per list, then every bullet of the list.
// - In grass an enemy turret is hidden unless hit, firing, dying or seen by the local camp (then shown and
//   kept for grass_hidden_start_time after a hit or attack); a friendly one is half shown while idle.
// - Death shows the turret, sets 0 hit points, fires "dead" and removes the actor when the death clip ends;
//   without an animator at the end of the frame, and after DEAD_CLIP_TIMEOUT seconds at the latest.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/math/Vector.h"

namespace eng {
class Animator;
}

namespace skarn {

class BattleBarrelControl;
class BattleFresnelControl;
class BattleTransparentControl;
class ClientPhxCollider;
class ClientPhxColliderComp;
class MachineGunSummonLogicHangingPoint;
class SkillActorRespawnData;

class MachineGunSummonAnimatorComp : public orn::ActorComp {
    ORN_ANIM_EVENT_METHODS(MachineGunSummonAnimatorComp, orn::ActorComp, (OnAtkEnd)(OnDeadEnd)(OnOpened))
public:
    ~MachineGunSummonAnimatorComp() override;
    std::string ID() const override { return "MachineGunSummonAnimatorComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void Open(bool v);
    void Atk(float blend);
    void Dead();
    // Each acts only for an event of this turret's own animator object.
    void OnAtkEnd(eng::SceneObject* go);
    void OnDeadEnd(eng::SceneObject* go);
    void OnOpened(eng::SceneObject* go);

    eng::Animator* animator() const;
    bool Atking = false;
    bool Dieing = false;
    bool Opened = false;

private:
    bool IsOwn(const eng::SceneObject* go) const;
    eng::Weak<eng::Animator> animator_;
    bool registered_ = false;
    std::shared_ptr<orn::AnimationEventListener> atkEndListener_, deadEndListener_, openedListener_;
};

class MachineGunSummonComp : public SkillSummonComp {
public:
    static constexpr float DEAD_CLIP_TIMEOUT = 3.0f;
    static constexpr float BLINK_TIME = 0.3f;

    explicit MachineGunSummonComp(std::shared_ptr<const SkillSummonRespawnData> data = nullptr);
    ~MachineGunSummonComp() override;
    std::string ID() const override { return "MachineGunSummonComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnSkillSummonDismiss() override { Dead(); }
    void OnSkillSummonChange(float hp, std::int32_t attackerId) override;
    void SetReady(bool ready) override;
    void UpdateReadyView() override;

    // Turns the barrel to the server's ground direction.
    virtual void ChangeBarrelByServer(float x, float y);
    const std::optional<eng::Vector2>& ServerBarrelDir() const { return serverBarrelDir_; }

    void ReceiveRespawnSkillActorData(std::shared_ptr<const SkillActorRespawnData> data);
    // Per queued skill: the attack, the muzzles, then each bullet in order; the queue is then empty.
    void DoRespawnSkillActor();
    void PlayRespawnSkillActorAnim(const SkillActorRespawnData& s);
    void Dead();
    bool IsDead() const { return dead_; }
    void CheckAndRemoveInfoUI();

    void OnCollideStay(ClientPhxCollider& other);
    bool InGrass() const { return stayingGrass_; }

    bool Dieing() const;
    bool Atking() const;
    bool IsLocalPlayerEnemy() const;
    bool VisibleToLocalPlayerAlliances() const;
    bool Damaging = false;

    BattleTransparentControl* alphaControl() const { return alphaControl_.get(); }
    BattleFresnelControl* fresnelControl() const { return fresnelControl_.get(); }
    BattleBarrelControl* barrelControl() const { return barrelControl_.get(); }
    MachineGunSummonLogicHangingPoint* hangingPoint() const;
    bool HasAddInfoUI() const { return hasAddInfoUI_; }
    std::size_t QueuedLists() const { return respawnSkillActorDataDic_.size(); }

private:
    static eng::Routine DoDead(eng::Weak<MachineGunSummonComp> self);
    void RemoveSelf();
    std::int32_t CasterCamp() const;
    MachineGunSummonAnimatorComp* animatorComp() const { return animatorComp_.Get(); }

    std::optional<eng::Vector2> serverBarrelDir_;
    orn::OrderedMap<std::int32_t, std::vector<std::shared_ptr<const SkillActorRespawnData>>> respawnSkillActorDataDic_;
    eng::Weak<ClientPhxColliderComp> clientColliderComp_;
    std::shared_ptr<ClientPhxCollider> collider_;
    std::string colliderId_;
    eng::Weak<MachineGunSummonAnimatorComp> animatorComp_;
    eng::Weak<MachineGunSummonLogicHangingPoint> hangingPoint_;
    std::unique_ptr<BattleTransparentControl> alphaControl_;
    std::unique_ptr<BattleFresnelControl> fresnelControl_;
    std::unique_ptr<BattleBarrelControl> barrelControl_;
    eng::RoutineHandle deadRoutine_;
    orn::CoroutineMgr::TimeoutHandle removal_;
    int stayHandler_ = 0;
    bool hasAddCollider_ = false;
    bool hasAddInfoUI_ = false;
    bool hasRemoveInfoUI_ = false;
    bool stayingGrass_ = false;
    bool dead_ = false;
};

} // namespace skarn
