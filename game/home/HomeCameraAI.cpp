/*
 * Sets the field of view once at start, then copies the target's world position and rotation onto
 * the engine camera at each update.
 */
#include "game/home/HomeCameraAI.h"

#include "framework/core/scene/GameCamera.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

HomeCameraAI::HomeCameraAI(eng::Transform* target) : target_(target) {}

void HomeCameraAI::OnStart() {
    if (orn::GameCamera* cam = Camera()) cam->SetFov(FIELD_OF_VIEW);
}

void HomeCameraAI::Update() {
    eng::Transform* target = target_.Get();
    orn::GameCamera* cam = Camera();
    eng::Camera* engineCam = cam ? cam->EngineCamera() : nullptr;
    // The target is held weakly, so a destroyed one reads as null here.
    if (target == nullptr || engineCam == nullptr) return;
    engineCam->transform()->SetPositionAndRotation(target->position(), target->rotation());
}

} // namespace skarn
