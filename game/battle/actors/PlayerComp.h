#pragma once
// The component that makes a tank actor a player's tank: hit points, the two deaths (by damage with its
// animation, or silent), the local player's death screen and respawn countdown, and the three respawns.
// - Main thread only. Events go on the game manager's bus; cues through the battle sound player.
// - The death-animation handlers hear every tank's events and act only for this tank's "tank_root".
// - Delayed steps (blur, delayed input) are bound weakly to the component: a destroyed tank ignores them.
// - MaxHp 0 gives a ratio of 0 and hit points clamped to 0 (never NaN).
// - Creation reads every parameter column once into tables keyed by skill id (or buff state id).
// - The driver figure is requested at the end of the model's frame. A figure that cannot be found or loaded
//   is logged once and counts as settled: the tank is ready without it and, having no transparency
//   control, is never hidden.
// - Grass: a stay contact with a grass box holding the tank's centre marks the frame; each Update decides
//   between shown, half-shown (own camp) and hidden (enemy), and the transparency control fades.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorComp.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleParams.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/battle/skills/params/TriggerParams.h"
#include "game/data/params/AFXParams.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AnimationCurve;
class Transform;
} // namespace eng
namespace orn {
class Event;
class IAssetHandle;
} // namespace orn

namespace skarn {

struct ActorRespawn;
struct BattleActorStatus;
class AudioComp;
class BattleBarrelControl;
class BattleFresnelControl;
class BattleTransparentControl;
class CarAppearance;
class ClientPhxCollider;
class ClientPhxColliderComp;
class EntityComp;
class TankAnimatorComp;
class TankLogicHangingPoint;
class phxBody;
class SCEndCastSkillData;
class SkillActorRespawnData;
class SkillSummonRespawnData;
class SkillEffectStartData;
class SkillEffectStopData;
class SkillTeleportData;
struct tank;

// Car property ids of the server's property updates.
struct CarPropertyDef {
    static constexpr std::int32_t MASS = 0;
    static constexpr std::int32_t FRICTION_MU = 1;
    static constexpr std::int32_t FRICTION_K = 2;
    static constexpr std::int32_t RADIUS = 3;
    static constexpr std::int32_t ENGINE = 4;
    static constexpr std::int32_t SIZE = 5;
};

class PlayerComp : public orn::ActorComp {
    ORN_ANIM_EVENT_METHODS(PlayerComp, orn::ActorComp,
                           (OnTankDeadAnimationCenter)(OnTankDeadAnimationEnd)(OnTankBirthLand))
public:
    using TriggerTable = orn::OrderedMap<std::int32_t, std::shared_ptr<EffectTriggerParam>>;
    using EffectTable = orn::OrderedMap<std::int32_t, std::shared_ptr<EffectParam>>;
    using SFXTable = orn::OrderedMap<std::int32_t, std::shared_ptr<SFXParam>>;
    using AFXTable = orn::OrderedMap<std::int32_t, std::shared_ptr<AFXParam>>;
    using AimTable = orn::OrderedMap<std::int32_t, BattleAimParams>;
    using CamShakeTable = orn::OrderedMap<std::int32_t, std::shared_ptr<CamShakeParam>>;
    using BuffSFXTable = orn::OrderedMap<std::string, std::shared_ptr<SFXParam>>;
    using BuffAFXTable = orn::OrderedMap<std::string, std::shared_ptr<AFXParam>>;

    explicit PlayerComp(BattlePlayerData data);
    ~PlayerComp() override;

    std::string ID() const override { return "PlayerComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    // The car model has loaded: layer, "tank_root" scale, hanging points, paint, the entity's pivot,
    // shadows and the barrel; the driver figure is requested at the end of the frame.
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnLoadAvatarFinish(const std::string& name, orn::IAssetHandle* ar, int err);
    void NotifyUpdateTankInstructorActive();

    // Size: the body collider's radius; writing it also scales the model by value / the car's radius.
    float Size() const;
    void SetSize(float v);
    void AddResizeEffect(float srcRadius, float dstRadius, float duration);
    void OnActorPropertyUpdate(std::int32_t property, float value);
    void SetParent(eng::Transform* container);

    // Visibility.
    void OnCollideStay(ClientPhxCollider& other);
    void Show(bool delayHideOrSemishow);
    float Transparent() const;
    bool IsLocalPlayerEnemy() const;
    bool VisibleToLocalPlayerAlliances() const;
    // The battle map's ball is held by this tank.
    bool catchingBall() const;
    bool Atking() const;
    // Replaces the per-frame decision by a constant (shown); measurement only.
    static void SetConstantVisibilityForBench(bool on) { constantVisibility_ = on; }

    // Skill casts and skill actors (PlayerCompSkills.cpp). Records whose caster is unusable are skipped
    // whole. Spawns gathered by skill id are spent by the Do pass of the same event.
    void OnActorEndCastSkill(const SCEndCastSkillData& data);
    void OnActorStopSkill(std::int32_t skillId);
    void ReceiveRespawnSkillActorData(const std::shared_ptr<const SkillActorRespawnData>& respawnData);
    void DoRespawnSkillActor();
    void ReceiveRespawnSkillSummonData(const std::shared_ptr<const SkillSummonRespawnData>& respawnData);
    void DoRespawnSkillSummon();
    void PlayStartSkillEffectAnim(const SkillEffectStartData& data);
    void PlayStopSkillEffectAnim(const SkillEffectStopData& data);
    void OnSkillTeleport(const SkillTeleportData& data);
    void OnCatchBall();
    void OnDropBall();
    void StartSlingAim();
    void StopSlingAim();
    // Another player's barrel (never the local player's).
    void ChangeBarrelByServer(eng::Vector2 dir);
    float CurrentBarrelDegY() const;
    // The barrel's angle clockwise from the body as a share of a full turn.
    float GetTankBodyAndBarrelBlend() const;
    // The local skill freeze in seconds; counted down by Update.
    float SkillEffectFreeze = 0;

    // Hit points.
    void SetHP(float v, bool tweenDisplay);
    void OnHeal(float hp);
    void OnDamage(float totalHp, std::int32_t attackerId);
    float Hp() const { return hp_; }
    float MaxHp() const { return maxHp_; }
    // Hit points as a share of the maximum, in [0, 1]; 0 with no usable maximum.
    float HpRatio() const;
    void SetMaxHp(float v) { maxHp_ = v; }

    // Deaths and respawns.
    void Dead(std::int32_t killerId);
    void Dead();
    void Respawn(const ActorRespawn& respawnData);
    void Respawn(bool setHpFull, bool playAudio);
    void SetInfo(const BattleActorStatus& info);
    void HandleLocalDead(bool blur, bool shake);
    void HandleLocalRespawn(bool delayInput);
    // After car_destory_animation_duration: the squint camera follows the killer (nothing starts it yet).
    void DoChangeCamFollowingKiller();
    // Action id 2 is kept as the last roller action; other ids are ORed into LastAction.
    void RecordAction(const BattleContext::InputActionParam& action);
    std::int32_t LastAction = 0;
    BattleContext::InputActionParam LastRollerActionParam;
    void TurnOnBlurByCurve(const eng::AnimationCurve* curve, std::function<void()> fn);
    void DoSetBlur(const eng::AnimationCurve* curve, std::function<void()> fn);

    // Named-event and animation-event handlers.
    void OnBaseDestroy(const orn::Event& e);
    void OnChoosingSkillDir(const orn::Event& e);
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
    phxBody* body() const;
    TankAnimatorComp* animatorComp() const;
    skarn::AudioComp* AudioComp() const;
    BattleTransparentControl* TransparentControl() const { return transparentControl_.get(); }
    BattleFresnelControl* FresnelControl() const { return fresnelControl_.get(); }
    BattleBarrelControl* BarrelControl() const { return barrelControl_.get(); }
    CarAppearance* Appearance() const;
    const std::shared_ptr<const tank>& Conf() const { return conf_; }

    // Parameter tables by skill id (buff tables by buff state), read once at creation.
    const EffectTable& SkillEffectParams() const { return skillEffectParams_; }
    void SetSkillEffectParams(EffectTable t) { skillEffectParams_ = std::move(t); }
    const TriggerTable& EffectTriggerParams() const { return effectTriggerParams_; }
    void SetEffectTriggerParams(TriggerTable t) { effectTriggerParams_ = std::move(t); }
    const AimTable& AimParams() const { return aimParams_; }
    void SetAimParams(AimTable t) { aimParams_ = std::move(t); }
    const SFXTable& SkillSFXParams() const { return skillSFXParams_; }
    void SetSkillSFXParams(SFXTable t) { skillSFXParams_ = std::move(t); }
    const AFXTable& SkillAFXParams() const { return skillAFXParams_; }
    void SetSkillAFXParams(AFXTable t) { skillAFXParams_ = std::move(t); }
    const CamShakeTable& SkillCamSkaleParams() const { return skillCamSkaleParams_; }
    void SetSkillCamSkaleParams(CamShakeTable t) { skillCamSkaleParams_ = std::move(t); }
    const BuffSFXTable& BuffSFXParams() const { return buffSFXParams_; }
    void SetBuffSFXParams(BuffSFXTable t) { buffSFXParams_ = std::move(t); }
    const BuffAFXTable& BuffAFXParams() const { return buffAFXParams_; }
    void SetBuffAFXParams(BuffAFXTable t) { buffAFXParams_ = std::move(t); }
    const TankAFX& TankAfx() const { return tankAfx_; }
    void SetTankAfx(TankAFX t) { tankAfx_ = std::move(t); }

    eng::Vector3 lastCarEnginePos{};
    std::int32_t DeadCount = 0;
    float deadTime = 0;
    std::int32_t lastRespawnLeft = -1;
    bool respawnTxtBlink = false;
    std::int32_t killerId = 0;
    float uvAnimOffset = 0;
    bool stayingGrass = false;
    bool movingFlag = false;
    float Engine = 0;
    float Mass = 0;
    float Friction_k = 0;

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
    // Skill casts.
    void UpdateSkillFreeze();
    void SlingFire(bool avatarSling, bool isBallSkill, float cad);
    void AirStrikeFire(const SCEndCastSkillData& data);
    void TeleportBegin(const SCEndCastSkillData& data);
    void TeleportEnd(const SkillTeleportData& data);
    void PlayRespawnSkillActorAnim(const SkillActorRespawnData& respawnData);
    void MachineGunFire(const EffectParam* param);
    void SniperFire(const SkillActorRespawnData& respawnData);
    void SpendHoldEnergy(const std::string& effectType, std::int32_t skillId);
    orn::OrderedMap<std::int32_t, std::vector<std::shared_ptr<const SkillActorRespawnData>>> respawnSkillActorDataDic;
    orn::OrderedMap<std::int32_t, std::vector<std::shared_ptr<const SkillSummonRespawnData>>> respawnSkillSummonDataDic;
    void LoadAvatar();
    void SetUpAvatar(eng::SceneObject& avatar);
    void AvatarSettled(); // the figure failed or cannot be found: ready without it
    void UpdateDrivingSound();
    void UpdateVisibility();
    void UpdateTrack();
    bool InGrass() const;
    void DestroyControls();
    void TurnBarrelToEntity();
    void AddCommonSfx(const std::string& res, eng::Vector3 pos);

    static inline bool constantVisibility_ = false;
    BattlePlayerData playerData_;
    std::shared_ptr<const tank> conf_;
    EffectTable skillEffectParams_;
    TriggerTable effectTriggerParams_;
    AimTable aimParams_;
    SFXTable skillSFXParams_;
    AFXTable skillAFXParams_;
    CamShakeTable skillCamSkaleParams_;
    BuffSFXTable buffSFXParams_;
    BuffAFXTable buffAFXParams_;
    TankAFX tankAfx_;
    float hp_ = 0;
    float maxHp_ = 0;
    bool isDead_ = false;
    bool damaging_ = false;
    bool dieing_ = false;
    bool avatarLoaded_ = false;
    bool started_ = false;
    bool avatarSettled_ = false;
    std::int32_t stayHandler_ = 0;
    std::shared_ptr<ClientPhxCollider> stayCollider_;
    orn::IAssetHandle* avatarRef_ = nullptr;
    std::unique_ptr<BattleTransparentControl> transparentControl_;
    std::unique_ptr<BattleFresnelControl> fresnelControl_;
    std::unique_ptr<BattleBarrelControl> barrelControl_;
    eng::Weak<CarAppearance> appearance_;
    eng::Weak<eng::Transform> tankRoot_;
    eng::Weak<eng::Transform> trans_;
    eng::Weak<TankLogicHangingPoint> hangingPoint_;
    std::shared_ptr<orn::AnimationEventListener> deadTriggerGFXListener_;
    std::shared_ptr<orn::AnimationEventListener> deadEndListener_;
    std::shared_ptr<orn::AnimationEventListener> birthLandListener_;
    orn::CoroutineMgr::TimeoutHandle blurTimer_;
    orn::CoroutineMgr::TimeoutHandle inputTimer_;
    orn::CoroutineMgr::TimeoutHandle avatarTimer_;
    orn::CoroutineMgr::TimeoutHandle killerViewTimer_;
    orn::HandlerSet handlers_;
};

} // namespace skarn
