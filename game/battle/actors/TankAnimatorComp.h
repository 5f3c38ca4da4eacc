#pragma once
// Drives a tank's two animators: the car's (on the model's "tank_root") and the driver figure's (the first
// under the character mount). This form covers the moving flag, hurt and death; attacks, birth and the
// attack-end listeners come with the rest of the animator work. Main thread only.
// - A parameter the controller lacks is never set where the operation is conditional (hurt).
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
}

namespace skarn {

class EntityComp;

class TankAnimatorComp : public orn::ActorComp {
public:
    ~TankAnimatorComp() override;
    std::string ID() const override { return "TankAnimatorComp"; }
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void Hurt();
    void Dead();

    eng::Animator* TankAnimator() const;
    eng::Animator* CharacterAnimator() const;
    // Whether a controller declares the parameter (by its name's hash).
    static bool HasParameter(const eng::Animator* a, std::string_view name);

private:
    eng::Weak<eng::Animator> tankAnimator_;
    eng::Weak<EntityComp> entity_;
};

} // namespace skarn
