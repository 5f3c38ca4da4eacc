#pragma once
// The component that makes a tank actor a player's tank: hit points, the two deaths (by damage with its
// animation, or silent), the local player's death screen and respawn countdown, and the three respawns.
// - Main thread only. Events go on the game manager's bus; cues through the battle sound player.
// - The death-animation handlers hear every tank's events and act only for this tank's "tank_root".
// - Delayed steps (blur, delayed input) are bound weakly to the component: a destroyed tank ignores them.
// - MaxHp 0 gives a ratio of 0 and hit points clamped to 0 (never NaN).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorComp.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/skills/params/TriggerParams.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AnimationCurve;
class Transform;
} // namespace eng
namespace orn {
class Event;
}

namespace skarn {

struct ActorRespawn;
struct BattleActorStatus;
class EntityComp;
class TankLogicHangingPoint;

class PlayerComp : public orn::ActorComp {
    ORN_ANIM_EVENT_METHODS(PlayerComp, orn::ActorComp,
                           (OnTankDeadAnimationCenter)(OnTankDeadAnimationEnd)(OnTankBirthLand))
public:
    using TriggerTable = orn::OrderedMap<std::int32_t, std::shared_ptr<EffectTriggerParam>>;

    explicit PlayerComp(BattlePlayerData data);
    ~PlayerComp() override;

    std::string ID() const override { return "PlayerComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    // The car model has loaded: layer, "tank_root" scale, hanging points, paint, the entity's pivot and
    // shadows. The barrel control and the driver figure join later.
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    // Hit points.
    void SetHP(float v, bool tweenDisplay);
    void OnHeal(float hp);
    void OnDamage(float totalHp, std::int32_t attackerId);
    float Hp() const { return hp_; }
    float MaxHp() const { return maxHp_; }
    void SetMaxHp(float v) { maxHp_ = v; }

    // Deaths and respawns.
    void Dead(std::int32_t killerId);
    void Dead();
    void Respawn(const ActorRespawn& respawnData);
    void Respawn(bool setHpFull, bool playAudio);
    void SetInfo(const BattleActorStatus& info);
    void HandleLocalDead(bool blur, bool shake);
    void HandleLocalRespawn(bool delayInput);
    void TurnOnBlurByCurve(const eng::AnimationCurve* curve, std::function<void()> fn);
    void DoSetBlur(const eng::AnimationCurve* curve, std::function<void()> fn);

    // Named-event and animation-event handlers.
    void OnBaseDestroy(const orn::Event& e);
    void OnActiveTankSmoke(const orn::Event& e);
    void OnTankDeadAnimationCenter(eng::SceneObject* animated);
    void OnTankDeadAnimationEnd(eng::SceneObject* animated);
    void OnTankBirthLand(eng::SceneObject* animated);

    const BattlePlayerData& PlayerData() const { return playerData_; }
    std::int32_t Camp() const { return playerData_.camp; }
    std::int32_t CampIndex() const { return playerData_.campIndex; }
    bool IsLocal() const;
    bool IsDead() const { return isDead_; }
    void SetIsDead(bool v) { isDead_ = v; }
    bool Damaging() const { return damaging_; }
    void SetDamaging(bool v) { damaging_ = v; }
    bool Dieing() const { return dieing_; }
    void SetDieing(bool v) { dieing_ = v; }
    bool IsReady() const;
    bool AvatarLoaded() const { return avatarLoaded_; }
    void SetAvatarLoaded(bool v) { avatarLoaded_ = v; }
    eng::Transform* tankRoot() const { return tankRoot_.Get(); }
    void SetTankRoot(eng::Transform* t) { tankRoot_ = eng::Weak<eng::Transform>(t); }
    TankLogicHangingPoint* HangingPoint() const;
    void SetHangingPoint(TankLogicHangingPoint* p);
    EntityComp* entityComp() const;
    // Trigger parameters by skill id, read once at creation.
    const TriggerTable& EffectTriggerParams() const { return effectTriggerParams_; }
    void SetEffectTriggerParams(TriggerTable t) { effectTriggerParams_ = std::move(t); }
    // The dead blur as the routine drives it: on from the first positive step until the curve ends.
    bool BlurOn() const { return blurOn_; }
    std::int32_t BlurIterations() const { return blurIterations_; }

    eng::Vector3 lastCarEnginePos{};
    std::int32_t DeadCount = 0;
    float deadTime = 0;
    std::int32_t lastRespawnLeft = -1;
    bool respawnTxtBlink = false;
    std::int32_t killerId = 0;

private:
    template <typename T> T* Comp() const { return Owner() ? Owner()->CompMgr().template GetComp<T>() : nullptr; }
    void UpdateInstructorRoot();
    void UpdateRespawnCountdown();
    void AddDynamicCollider();
    void RemoveDynamicCollider();
    void SetGoActive(bool active);
    eng::Vector3 Position() const;
    void PlayCue(std::string_view key, bool onObject);
    void Emit(std::string_view generalEvent);
    std::string ActorKey() const { return std::to_string(playerData_.actorId); }

    void BuildTables();

    BattlePlayerData playerData_;
    TriggerTable effectTriggerParams_;
    float hp_ = 0;
    float maxHp_ = 0;
    bool isDead_ = false;
    bool damaging_ = false;
    bool dieing_ = false;
    bool avatarLoaded_ = false;
    bool started_ = false;
    bool blurOn_ = false;
    std::int32_t blurIterations_ = 0;
    eng::Weak<eng::Transform> tankRoot_;
    eng::Weak<eng::Transform> trans_;
    eng::Weak<TankLogicHangingPoint> hangingPoint_;
    std::shared_ptr<orn::AnimationEventListener> deadTriggerGFXListener_;
    std::shared_ptr<orn::AnimationEventListener> deadEndListener_;
    std::shared_ptr<orn::AnimationEventListener> birthLandListener_;
    orn::CoroutineMgr::TimeoutHandle blurTimer_;
    orn::CoroutineMgr::TimeoutHandle inputTimer_;
};

} // namespace skarn
