/*
 * Moves hearing from the camera to the spot where its line of sight meets the plane y = 0. OnStart
 * disables the camera's own listener and creates a separate listener object, Update places that
 * object on each call, and OnDestroy removes it and enables the camera's listener again.
 */
#include "game/battle/render/CenterAudioListenerCameraAI.h"

#include "framework/core/scene/GameCamera.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {

eng::AudioListener* CameraListener(const orn::GameCamera* cam) {
    if (cam == nullptr || !cam->IsCameraAlive()) return nullptr;
    return cam->EngineCamera()->GetComponent<eng::AudioListener>();
}

} // namespace

void CenterAudioListenerCameraAI::OnStart() {
    if (eng::AudioListener* own = CameraListener(Camera())) own->SetEnabled(false);
    // A restart without a stop between keeps the one listener object.
    if (audioListenerGO_.Get() == nullptr) {
        eng::SceneObject* go = eng::SceneObject::Create("center_audio_listener");
        go->AddComponent<eng::AudioListener>();
        audioListenerGO_ = go;
    }
}

void CenterAudioListenerCameraAI::Update() {
    eng::SceneObject* go = audioListenerGO_.Get();
    const orn::GameCamera* cam = Camera();
    if (go == nullptr || cam == nullptr || !cam->IsCameraAlive()) return;
    const eng::Transform* t = cam->EngineCamera()->transform();
    eng::Vector3 p = t->position();
    const eng::Vector3 f = t->forward();
    // Slides along the view line to height 0: from (0, 10, 0) with forward (0, -0.5, 0.87) the
    // factor is -20, which gives (0, 0, 17.4). A level view never meets the ground, so the camera
    // position is kept and a division by zero avoided.
    if (!eng::Mathf::Approximately(f.y, 0.0f)) p = p - f * (p.y / f.y);
    go->transform()->SetPosition(p);
}

void CenterAudioListenerCameraAI::OnDestroy() {
    if (eng::SceneObject* go = audioListenerGO_.Get()) eng::Destroy(go);
    audioListenerGO_ = nullptr;
    if (eng::AudioListener* own = CameraListener(Camera())) own->SetEnabled(true);
}

} // namespace skarn
