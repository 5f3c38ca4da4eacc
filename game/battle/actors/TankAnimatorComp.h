#pragma once
// Drives a tank's two animators: the car's (on the model's "tank_root") and the driver figure's (the first
// under the character mount): the moving flag each frame, one attack per weapon kind with its speed fitted to
// the fire interval, the landing at match start, hurt and death. Main thread only.
// - A parameter the controller lacks is never set where the operation is conditional.
// - The attack-end listeners hear every tank's events and act only for this tank's own objects.
// - The delayed landing is bound weakly to the component: a destroyed tank ignores it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/ActorComp.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Transform;
}
namespace orn {
class Event;
}

namespace skarn {

class EntityComp;
class PlayerComp;

class TankAnimatorComp : public orn::ActorComp {
    ORN_ANIM_EVENT_METHODS(TankAnimatorComp, orn::ActorComp, (OnTankAtkEnd)(OnAvatarAtkEnd))
public:
    static constexpr float MACHINE_GUN_ATK_ANIM_TIME = 0.333f;
    static constexpr float SNIPER_ATK_ANIM_TIME = 0.5f;
    static constexpr float SLING_ATK_ANIM_TIME = 0.5f;
    static constexpr float OFFSET_TIME = 0.08f;

    TankAnimatorComp();
    ~TankAnimatorComp() override;
    std::string ID() const override { return "TankAnimatorComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void StartLoopAtk();
    void StopLoopAtk();
    void SlingAtk(float blend, bool avataSling, bool ball, float interval);
    void SetHolding(bool v);
    void FlagMissileAtk();
    void AirStrikeAtk(std::function<void()> callback);
    void StartSlingAim();
    void StopSlingAim();
    void SniperAtk(float blend);
    void SniperAtk(float blend, float interval);
    void SniperAirAtk(float interval);
    void MachineGunAtk(float interval, float dualAtk);
    void Hurt();
    void Dead();
    bool Atking() const { return atking_; }

    void OnTankAtkEnd(eng::SceneObject* go);
    void OnAvatarAtkEnd(eng::SceneObject* go);
    void OnStartAnimSwitchCamp(const orn::Event& e);

    eng::Animator* TankAnimator() const;
    eng::Animator* CharacterAnimator() const;
    // Whether a controller declares the parameter (by its name's hash).
    static bool HasParameter(const eng::Animator* a, std::string_view name);
    // T / interval for 0 < interval < T, else 1.
    static float FitSpeed(float interval, float threshold);

private:
    PlayerComp* playerComp() const;
    void BeginAtk();
    void EndAtk(eng::Animator* a);

    eng::Weak<eng::Animator> tankAnimator_;
    // CharacterAnimator's answer, and the mount and versions it was found under.
    mutable eng::Weak<eng::Animator> charAnimator_;
    mutable const eng::Transform* charMount_ = nullptr;
    mutable std::uint64_t charComps_ = 0, charParents_ = 0;
    eng::Weak<EntityComp> entity_;
    std::function<void()> atkEndCallback_;
    bool atking_ = false;
    bool started_ = false;
    std::shared_ptr<orn::AnimationEventListener> tankAtkEndListener_;
    std::shared_ptr<orn::AnimationEventListener> avatarAtkEndListener_;
    orn::HandlerSet handlers_;
};

} // namespace skarn
