/*
 * Runs the small scripts that art places on effects, models and scenes. Most work each frame on
 * their own object's tree or on a transform they reference; the hook instead waits for an
 * animation event and passes it to the dispatcher. A changed alpha walks the materials twice,
 * first for the render state and then for the value. The rolling script carries its last position
 * and axis from one frame to the next, so its result depends on the frames before.
 */
#include "game/battle/render/ArtScripts.h"

#include <algorithm>
#include <cmath>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "game/battle/render/MaterialRenderState.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

// ---- ArtAlphaControl ----

void ArtAlphaControl::Update() {
    if (Alpha == lastTransparent) return;
    // The value is kept as it was set, before clamping. An Alpha of 1.5 is stored as 1.5 here and
    // becomes 1 below, so the next frame sees a difference, applies 1 once more and then settles.
    lastTransparent = Alpha;
    SetAlphaDisplay(Alpha);
}

void ArtAlphaControl::SetAlphaDisplay(float value) {
    // NaN is sorted out first because clamping would not remove it; it counts as 0.
    Alpha = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Decided on the clamped value: 1.5 counts as opaque, 0.99 as transparent.
    SetAlphaTag(!eng::Mathf::Approximately(Alpha, 1.0f));
    if (sceneObject() == nullptr) return;
    for (eng::Renderer* r : sceneObject()->GetComponentsInChildren<eng::Renderer>(false)) {
        for (const auto& m : r->materials()) {
            // A material without the property gets no value, though its render state was already
            // switched by SetAlphaTag.
            if (m && m->HasProperty(Field)) m->SetFloat(Field, Alpha);
        }
    }
}

void ArtAlphaControl::SetAlphaTag(bool transparent) {
    if (sceneObject() == nullptr) return;
    for (eng::Renderer* r : sceneObject()->GetComponentsInChildren<eng::Renderer>(false)) {
        for (const auto& m : r->materials()) {
            if (!m) continue;
            SetMaterialRenderState(*m, transparent, AlphaOffset);
            if (m->HasProperty("_ZTest")) m->SetInt("_ZTest", transparent ? 8 : 2);
        }
    }
}

// ---- ArtGUIActorLocateTool ----

void ArtGUIActorLocateTool::Start() {
    const int layer = eng::LayerMask::NameToLayer(orn::GUIActorTypeDef::UI_GFX);
    // With a negative layer the tree keeps the layers it has.
    if (layer >= 0) orn::GUIActor::SetLayerRecursively(transform(), layer);
}

void ArtGUIActorLocateTool::Update() {
    if (transform() != nullptr) transform()->SetPosition(GetWorldPos());
}

eng::Vector3 ArtGUIActorLocateTool::GetWorldPos() const {
    const eng::RectTransform* t = target.Get();
    if (t == nullptr) return {};
    // These values stand when there is no main camera: the viewport centre then maps to (0, 0,
    // 0.3), while a missing target gives (0, 0, 0).
    eng::Vector3 v(0.5f, 0.5f, 0);
    float aspect = 1;
    if (const eng::Camera* cam = eng::Camera::main()) {
        v = cam->WorldToViewportPoint(t->position());
        aspect = cam->aspect();
    }
    // The viewport centre (0.5, 0.5) maps to x = y = 0. At aspect 1.5 the corner (1, 1) gives x =
    // 0.5 * 15 * 2 = 15 and y = 0.5 * 10 * 2 = 10.
    return {(v.x - 0.5f) * (aspect * 10) * 2, (v.y - 0.5f) * 10 * 2, 0.3f};
}

// ---- CameraAnimatorHook ----

namespace {
void RegisterCameraEvents() {
    // A function-local static is initialised on the first call only, so many hooks still make one
    // registration.
    static const bool once = [] {
        eng::AnimationEvents::Register<CameraAnimatorHook>("OnCameraAnimationEnd",
                                                           &CameraAnimatorHook::OnCameraAnimationEnd);
        return true;
    }();
    (void)once;
}
} // namespace

CameraAnimatorHook::CameraAnimatorHook() { RegisterCameraEvents(); }
// Copying does not run the default constructor, so a copy has to ask for the registration itself.
CameraAnimatorHook::CameraAnimatorHook(const CameraAnimatorHook& o) : eng::Behaviour(o) { RegisterCameraEvents(); }

void CameraAnimatorHook::OnCameraAnimationEnd() {
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::CAMERA_ANIMATION_END);
    eng::Debug::Log("OnCameraAnimationEnd");
}

// ---- ParticleAutoDisable, RotateSelf ----

void ParticleAutoDisable::Update() {
    if (eng::SceneObject* so = sceneObject(); so != nullptr && orn::ParticleSystemHelper::AreParticlesAllStopInChildren(so))
        so->SetActive(false);
}

void RotateSelf::Update() {
    if (transform() != nullptr) transform()->Rotate(Speed);
}

// ---- SpeedRotate ----

void SpeedRotate::Clear() {
    if (transform() != nullptr) lastPos = transform()->position();
    // With the axis forgotten too, a first move straight along up has nothing to fall back on and
    // turns nothing.
    lastCross = {};
}

void SpeedRotate::OnEnable() { Clear(); }

void SpeedRotate::Start() {
    if (transform() != nullptr) lastPos = transform()->position();
}

void SpeedRotate::Update() {
    eng::Transform* t = transform();
    eng::Transform* spin = rotateT.Get(*this);
    if (t == nullptr || spin == nullptr) return;
    const eng::Vector3 pos = t->position();
    const eng::Vector3 d = pos - lastPos;
    // Stored before the axis check, so a frame that ends without a turn still uses up its movement
    // and the next frame does not add it.
    lastPos = pos;
    // The axis lies across both up and the movement. With up (0, 1, 0), a move of 0.2 along z
    // gives the axis (1, 0, 0) and, at speed_r 5, a turn of 1 degree.
    const eng::Vector3 cross = eng::Vector3::Cross(t->up(), d);
    // Without sideways movement the cross product has no direction to normalise, so the last axis
    // serves again: standing still turns by 0, and a move along up goes on rolling about that
    // axis.
    eng::Vector3 axis = eng::Mathf::Approximately(cross.magnitude(), 0.0f) ? lastCross : cross.normalized();
    if (eng::Mathf::Approximately(axis.magnitude(), 0.0f)) return;
    lastCross = axis;
    spin->RotateAround(pos, axis, d.magnitude() * speed_r);
}

// ---- GoalParticleRotation ----

eng::ParticleSystem* GoalParticleRotation::TargetSystem() {
    eng::Transform* t = Target.Get(*this);
    return t != nullptr ? t->sceneObject()->GetComponent<eng::ParticleSystem>() : nullptr;
}

void GoalParticleRotation::Start() {
    eng::ParticleSystem* ps = TargetSystem();
    if (ps == nullptr || transform() == nullptr) return;
    // The factor is pi / 180, from degrees to radians: a yaw of 30 gives 60 degrees, stored as
    // about 1.047.
    ps->main.startRotation = (90.0f - transform()->eulerAngles().y) * 0.017453292f;
}

} // namespace skarn
