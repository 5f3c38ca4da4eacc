#include "game/battle/actors/TankAnimatorComp.h"

#include "framework/core/scene/Actor.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr std::string_view MOVING = "moving";
constexpr std::string_view DEAD = "dead";
constexpr std::string_view HURT = "hurt";
} // namespace

TankAnimatorComp::~TankAnimatorComp() = default;

bool TankAnimatorComp::HasParameter(const eng::Animator* a, std::string_view name) {
    if (a == nullptr) return false;
    const std::int32_t h = eng::Animator::StringToHash(name);
    for (const auto& p : a->parameters)
        if (p.nameHash == h) return true;
    return false;
}

eng::Animator* TankAnimatorComp::TankAnimator() const { return tankAnimator_.Get(); }

eng::Animator* TankAnimatorComp::CharacterAnimator() const {
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    TankLogicHangingPoint* hp = p ? p->HangingPoint() : nullptr;
    eng::Transform* mount = hp ? hp->CharacterParent.Get() : nullptr;
    return mount ? mount->sceneObject()->GetComponentInChildren<eng::Animator>(true) : nullptr;
}

void TankAnimatorComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    eng::Transform* root = go->transform()->Find("tank_root");
    tankAnimator_ = eng::Weak<eng::Animator>(root ? root->sceneObject()->GetComponent<eng::Animator>() : nullptr);
}

void TankAnimatorComp::Update() {
    if (!Active() || Go() == nullptr) return;
    if (entity_.Get() == nullptr && Owner() != nullptr) {
        entity_ = eng::Weak<EntityComp>(Owner()->CompMgr().GetComp<EntityComp>());
    }
    EntityComp* e = entity_.Get();
    if (e == nullptr) return;
    const bool moving = e->Moving();
    if (eng::Animator* car = TankAnimator(); car != nullptr && car->sceneObject()->activeInHierarchy()) {
        car->SetBool(MOVING, moving);
    }
    if (eng::Animator* fig = CharacterAnimator(); fig != nullptr && fig->sceneObject()->activeInHierarchy()) {
        fig->SetBool(MOVING, moving);
    }
}

void TankAnimatorComp::Hurt() {
    eng::Animator* car = TankAnimator();
    if (HasParameter(car, HURT)) car->SetTrigger(HURT);
}

void TankAnimatorComp::Dead() {
    if (eng::Animator* car = TankAnimator()) car->SetTrigger(DEAD);
    if (eng::Animator* fig = CharacterAnimator()) fig->SetTrigger(DEAD);
}

} // namespace skarn
