#include "game/battle/render/cameras/AlternativeCameras.h"

#include "framework/core/scene/GameCamera.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/render/cameras/CameraSupport.h"

namespace skarn {

BattleTopCameraAI::BattleTopCameraAI(EntityComp* target) : target_(target) {}

BattleSimpleBehindCameraAI::BattleSimpleBehindCameraAI(EntityComp* target) : target_(target) {}

void BattleTopCameraAI::OnStart() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    gc->SetEulerAngles({90, 0, 0});
    const eng::Vector2 g = cam::Ground(target_.Get());
    gc->SetPosition({g.x, cam::ObjectPos(target_.Get()).y + 30, g.y});
}

void BattleTopCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    const eng::Vector2 g = cam::Ground(target_.Get());
    gc->SetPosition({g.x, gc->Position().y, g.y});
}

void BattleSimpleBehindCameraAI::Update() {
    orn::GameCamera* gc = Camera();
    if (gc == nullptr) return;
    const eng::Vector3 d = cam::LocalCamp() == 1 ? eng::Vector3(1, 0, 0) : eng::Vector3(-1, 0, 0);
    const eng::Vector2 g = cam::Ground(target_.Get());
    const eng::Vector3 o = cam::ObjectPos(target_.Get());
    gc->SetPosition({g.x - H_DISTANCE * d.x, o.y + V_DISTANCE, g.y});
    gc->LookAt(o + d * LOOK_AT_AHEAD, {0, 1, 0});
}

} // namespace skarn
