/*
 * Forwards animation clip events to the shared dispatcher, tagged with the scene object whose clip
 * raised them. The constructors make sure the event names are bound to member functions, after
 * which the animation system can call a hook by name. Most hooks only post their event, while the
 * two birth hooks also change the animator's culling mode.
 */
#include "game/battle/actors/AnimatorCompHooks.h"

#include <any>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

void RegisterHooks() {
    // The function-local static runs the lambda on the first call only, so whichever hook is
    // constructed first registers the names for all three classes and later constructions cost
    // just a check.
    static const bool once = [] {
        using E = eng::AnimationEvents;
        E::Register<TankAnimatorCompHook>("OnAtkEnd", &TankAnimatorCompHook::OnAtkEnd);
        E::Register<TankAnimatorCompHook>("OnDeadAnimationTriggerGFX", &TankAnimatorCompHook::OnDeadAnimationTriggerGFX);
        E::Register<TankAnimatorCompHook>("OnDeadAnimationEnd", &TankAnimatorCompHook::OnDeadAnimationEnd);
        E::Register<TankAnimatorCompHook>("OnBirthAnimOnGround", &TankAnimatorCompHook::OnBirthAnimOnGround);
        E::Register<TankAnimatorCompHook>("OnBirthPre", &TankAnimatorCompHook::OnBirthPre);
        // The same event name may be bound once per class: "OnAtkEnd" posts TANK_ATK_END from the
        // tank hook and AVATAR_ATK_END from this one.
        E::Register<AvatarAnimatorCompHook>("OnAtkEnd", &AvatarAnimatorCompHook::OnAtkEnd);
        E::Register<BaseAnimatorCompHook>("OnExplodeEnd", &BaseAnimatorCompHook::OnExplodeEnd);
        E::Register<BaseAnimatorCompHook>("OnExplodeBurst", &BaseAnimatorCompHook::OnExplodeBurst);
        return true;
    }();
    (void)once;
}

void SetCulling(eng::Behaviour& self, eng::AnimatorCullingMode mode) {
    // Looks on the hook's own object only; without an Animator there, nothing changes.
    if (auto* a = self.sceneObject()->GetComponent<eng::Animator>()) a->cullingMode = mode;
}

} // namespace

void EmitAnimationEventFor(std::string_view eventName, eng::SceneObject* go) {
    // The any holds exactly an eng::SceneObject*, so a listener has to any_cast to that pointer
    // type and not to a derived or const one.
    const std::any arg = go;
    orn::AnimationEventDispatcher::Instance().Emit(eventName, orn::AnimEventArgs(&arg, 1));
}

TankAnimatorCompHook::TankAnimatorCompHook() { RegisterHooks(); }
// A copy does not run the default constructor, so registration is repeated here for a hook that
// first comes into being as a copy.
TankAnimatorCompHook::TankAnimatorCompHook(const TankAnimatorCompHook& o) : eng::Behaviour(o) { RegisterHooks(); }
void TankAnimatorCompHook::OnAtkEnd() { EmitAnimationEventFor(orn::AnimationEvents::TANK_ATK_END, sceneObject()); }
void TankAnimatorCompHook::OnDeadAnimationTriggerGFX() {
    EmitAnimationEventFor(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, sceneObject());
}
void TankAnimatorCompHook::OnDeadAnimationEnd() {
    EmitAnimationEventFor(orn::AnimationEvents::TANK_DEAD_END, sceneObject());
}
void TankAnimatorCompHook::OnBirthAnimOnGround() {
    // The mode is switched before the event goes out, so a listener that sets culling itself has
    // the last word.
    SetCulling(*this, eng::AnimatorCullingMode::CullUpdateTransforms);
    EmitAnimationEventFor(orn::AnimationEvents::TANK_BIRTH_LAND, sceneObject());
}
void TankAnimatorCompHook::OnBirthPre() { SetCulling(*this, eng::AnimatorCullingMode::AlwaysAnimate); }

AvatarAnimatorCompHook::AvatarAnimatorCompHook() { RegisterHooks(); }
AvatarAnimatorCompHook::AvatarAnimatorCompHook(const AvatarAnimatorCompHook& o) : eng::Behaviour(o) {
    RegisterHooks();
}
void AvatarAnimatorCompHook::OnAtkEnd() {
    EmitAnimationEventFor(orn::AnimationEvents::AVATAR_ATK_END, sceneObject());
}

BaseAnimatorCompHook::BaseAnimatorCompHook() { RegisterHooks(); }
BaseAnimatorCompHook::BaseAnimatorCompHook(const BaseAnimatorCompHook& o) : eng::Behaviour(o) { RegisterHooks(); }
void BaseAnimatorCompHook::OnExplodeEnd() {
    EmitAnimationEventFor(orn::AnimationEvents::BASE_EXPLODE_END, sceneObject());
}
void BaseAnimatorCompHook::OnExplodeBurst() {
    EmitAnimationEventFor(orn::AnimationEvents::BASE_EXPLODE_BURST, sceneObject());
}

} // namespace skarn
