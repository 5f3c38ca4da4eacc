#pragma once
// Scripts on animated objects that turn clip events into animation events: each posts its event on the
// shared dispatcher with one argument, the scene object it sits on (listeners match by identity).
// - TankAnimatorCompHook sits on the car's "tank_root"; OnBirthAnimOnGround first lets its controller skip
//   transform updates while unseen, OnBirthPre makes it always animate (and posts nothing).
// - AvatarAnimatorCompHook sits on the driver figure, BaseAnimatorCompHook on a base model.
// - Main thread only.
#include <string_view>

#include "platform/engine/scene/Component.h"

namespace skarn {

class TankAnimatorCompHook : public eng::Behaviour {
public:
    TankAnimatorCompHook();
    TankAnimatorCompHook(const TankAnimatorCompHook& o);
    void OnAtkEnd();
    void OnDeadAnimationTriggerGFX();
    void OnDeadAnimationEnd();
    void OnBirthAnimOnGround();
    void OnBirthPre();
};

class AvatarAnimatorCompHook : public eng::Behaviour {
public:
    AvatarAnimatorCompHook();
    AvatarAnimatorCompHook(const AvatarAnimatorCompHook& o);
    void OnAtkEnd();
};

class BaseAnimatorCompHook : public eng::Behaviour {
public:
    BaseAnimatorCompHook();
    BaseAnimatorCompHook(const BaseAnimatorCompHook& o);
    void OnExplodeEnd();
    void OnExplodeBurst();
};

// Posts `eventName` with `go` as its one argument.
void EmitAnimationEventFor(std::string_view eventName, eng::SceneObject* go);

} // namespace skarn
