/*
 * Wraps one engine camera and the behaviour that drives it. Frame calls do nothing without a live
 * camera; otherwise they go to the behaviour Ai() picks, either owned through ai_ or borrowed
 * through the weak kept_. Changes of behaviour pass through Install, which ends the old one,
 * retires it if owned and starts the new one, while requests made during the old one's OnDestroy
 * wait in a queue. The property accessors also work without a camera: setters do nothing and
 * getters return a fallback.
 */
#include "framework/core/scene/GameCamera.h"

#include "framework/core/math/MathUtil.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

// Classifies a viewport point by the sides it lies beyond, with 0 for inside; points exactly on a
// border count as inside. Opposite sides exclude each other but axes combine: (-0.2, 1.3, 5) with
// planes 1 and 100 gives CLIP_LEFT | CLIP_TOP.
int ClipCode(eng::Vector3 v, float nearClip, float farClip) {
    int code = GameCamera::CLIP_NONE;
    if (v.x < 0) {
        code |= GameCamera::CLIP_LEFT;
    } else if (v.x > 1) {
        code |= GameCamera::CLIP_RIGHT;
    }
    if (v.y < 0) {
        code |= GameCamera::CLIP_BOTTOM;
    } else if (v.y > 1) {
        code |= GameCamera::CLIP_TOP;
    }
    if (v.z < nearClip) {
        code |= GameCamera::CLIP_NEAR;
    } else if (v.z > farClip) {
        code |= GameCamera::CLIP_FAR;
    }
    return code;
}

} // namespace

// null_ is separate from ai_ so that Ai() has something to return after a borrowed behaviour has
// died. The null camera passed below asks for the default one.
GameCamera::GameCamera() : ai_(std::make_unique<NullCameraAI>()), null_(std::make_unique<NullCameraAI>()) {
    SetEngineCamera(nullptr);
}

GameCamera::~GameCamera() {
    // A camera dropped without OnDestroy takes its object with it.
    if (eng::Host::CurrentOrNull() != nullptr) {
        if (eng::Camera* cam = Live()) eng::Destroy(cam->sceneObject());
    }
}

eng::Camera* GameCamera::CreateOrnCamera() {
    if (eng::Host::CurrentOrNull() == nullptr) return nullptr; // no engine: a camera that is never alive
    eng::SceneObject* go = eng::SceneObject::Create("orn_camera");
    auto* cam = go->AddComponent<eng::Camera>();
    cam->backgroundColor = eng::Color(0, 0, 0, 1);
    cam->allowHDR = false;
    go->AddComponent<eng::AudioListener>();
    go->SetTag("MainCamera");
    go->KeepAcrossSceneLoads();
    return cam;
}

eng::Camera* GameCamera::EngineCamera() const {
    return camera_.Get();
}

// Stricter than EngineCamera(), which returns whatever the weak reference still yields: a camera
// whose component or object is already due for destruction counts as gone. The destroying paths
// use it too, so they do not destroy a pending object again.
eng::Camera* GameCamera::Live() const {
    eng::Camera* cam = camera_.Get();
    if (cam == nullptr || cam->IsDestroyPending()) return nullptr;
    eng::SceneObject* go = cam->sceneObject();
    if (go == nullptr || go->IsDestroyPending() || go->IsDying()) return nullptr;
    return cam;
}

bool GameCamera::IsCameraAlive() const {
    return Live() != nullptr;
}

void GameCamera::SetEngineCamera(eng::Camera* cam) {
    // Re-setting the held camera would destroy it and keep a dead one.
    if (cam != nullptr && cam == camera_.Get()) return;
    // Takes the whole scene object, including its other components, not just the camera.
    if (eng::Camera* old = Live()) eng::Destroy(old->sceneObject());
    camera_ = cam != nullptr ? cam : CreateOrnCamera();
}

// isKept_ selects the source. A borrowed behaviour can be destroyed by its owner at any time, and
// null_ then takes its place, so callers need no null check.
orn::CameraAI* GameCamera::Ai() const {
    if (!isKept_) return ai_.get();
    if (orn::CameraAI* k = kept_.Get()) return k;
    return null_.get();
}

void GameCamera::SetCameraAI(std::unique_ptr<orn::CameraAI> ai) {
    Install(Request{std::move(ai), nullptr});
}

void GameCamera::SetCameraAI(orn::CameraAI& ai) {
    Install(Request{nullptr, &ai});
}

// The order matters: the old behaviour gets OnDestroy while it is still installed, then the
// pointers change, and the new one receives its camera before OnStart so that it can use it there.
void GameCamera::Install(Request next) {
    if (handovers_.Exiting()) {
        // Installing at once would call OnDestroy a second time on the behaviour that is already
        // leaving.
        handovers_.Push(std::make_unique<Request>(std::move(next))); // asked from the leaving OnDestroy
        return;
    }
    DeferredFree::Handover handover;
    orn::CameraAI* old = Ai();
    handovers_.RunExit([old] { old->OnDestroy(); });
    if (next.kept != nullptr) {
        // Retired rather than deleted because the old behaviour may have asked for this swap from
        // its own Update, which is still on the stack.
        if (!isKept_) deadAIs_.Retire(std::move(ai_), handover);
        isKept_ = true;
        kept_ = next.kept;
    } else if (!isKept_ && next.owned.get() == old) {
        (void)next.owned.release(); // already ours
    } else {
        std::unique_ptr<orn::CameraAI> prev = std::move(ai_);
        ai_ = next.owned ? std::move(next.owned) : std::make_unique<NullCameraAI>();
        isKept_ = false;
        kept_ = nullptr;
        deadAIs_.Retire(std::move(prev), handover);
    }
    orn::CameraAI* now = Ai();
    now->SetCamera(this);
    now->OnStart();
    RunPendingHandovers();
}

// A null entry becomes an empty Request, for which Install puts in a NullCameraAI.
void GameCamera::RunPendingHandovers() {
    std::unique_ptr<Request> next;
    while (handovers_.Pop(next))
        Install(next ? std::move(*next) : Request{});
}

// `expr` uses the `cam` declared here and is evaluated only when the camera is live.
#define ORN_CAM_GET(expr, fallback)                                                                          \
    const eng::Camera* cam = Live();                                                                         \
    return cam != nullptr ? (expr) : (fallback)
// Without a live camera the value is dropped, not remembered for the next camera.
#define ORN_CAM_SET(stmt)                                                                                    \
    if (eng::Camera* cam = Live()) stmt

bool GameCamera::Orthographic() const {
    ORN_CAM_GET(cam->orthographic, false);
}
void GameCamera::SetOrthographic(bool v) {
    ORN_CAM_SET(cam->orthographic = v);
}
float GameCamera::OrthographicSize() const {
    ORN_CAM_GET(cam->orthographicSize, 0.0f);
}
void GameCamera::SetOrthographicSize(float v) {
    ORN_CAM_SET(cam->orthographicSize = v);
}
eng::Rect GameCamera::Viewport() const {
    ORN_CAM_GET(cam->pixelRect(), eng::Rect());
}
void GameCamera::SetViewport(eng::Rect r) {
    ORN_CAM_SET(cam->SetPixelRect(r));
}
float GameCamera::Fov() const {
    ORN_CAM_GET(cam->fieldOfView, 0.0f);
}
void GameCamera::SetFov(float v) {
    ORN_CAM_SET(cam->fieldOfView = v);
}
float GameCamera::Aspect() const {
    ORN_CAM_GET(cam->aspect(), 0.0f);
}
void GameCamera::SetAspect(float v) {
    ORN_CAM_SET(cam->SetAspect(v));
}
float GameCamera::Near() const {
    ORN_CAM_GET(cam->nearClipPlane, 0.0f);
}
void GameCamera::SetNear(float v) {
    ORN_CAM_SET(cam->nearClipPlane = v);
}
float GameCamera::Far() const {
    ORN_CAM_GET(cam->farClipPlane, 0.0f);
}
void GameCamera::SetFar(float v) {
    ORN_CAM_SET(cam->farClipPlane = v);
}
eng::Vector3 GameCamera::Position() const {
    ORN_CAM_GET(cam->transform()->position(), eng::Vector3());
}
void GameCamera::SetPosition(eng::Vector3 p) {
    ORN_CAM_SET(cam->transform()->SetPosition(p));
}
eng::Quaternion GameCamera::Rotation() const {
    ORN_CAM_GET(cam->transform()->rotation(), eng::Quaternion());
}
void GameCamera::SetRotation(eng::Quaternion q) {
    ORN_CAM_SET(cam->transform()->SetRotation(q));
}
eng::Vector3 GameCamera::EulerAngles() const {
    ORN_CAM_GET(cam->transform()->eulerAngles(), eng::Vector3());
}
void GameCamera::SetEulerAngles(eng::Vector3 e) {
    ORN_CAM_SET(cam->transform()->SetEulerAngles(e));
}

eng::Matrix4x4 GameCamera::WorldToCameraMatrix() const {
    ORN_CAM_GET(cam->worldToCameraMatrix(), eng::Matrix4x4::identity());
}
eng::Matrix4x4 GameCamera::CameraToWorldMatrix() const {
    ORN_CAM_GET(cam->cameraToWorldMatrix(), eng::Matrix4x4::identity());
}
eng::Matrix4x4 GameCamera::ProjectionMatrix() const {
    ORN_CAM_GET(cam->projectionMatrix(), eng::Matrix4x4::identity());
}

// The point conversions return their input unchanged when no camera is live: (10, 20, 1) comes
// back as (10, 20, 1). Callers that must tell the difference need IsCameraAlive().
eng::Vector3 GameCamera::ScreenToWorldPoint(eng::Vector3 p) const {
    ORN_CAM_GET(cam->ScreenToWorldPoint(p), p);
}
eng::Vector3 GameCamera::ScreenToViewportPoint(eng::Vector3 p) const {
    ORN_CAM_GET(cam->ScreenToViewportPoint(p), p);
}
eng::Vector3 GameCamera::WorldToScreenPoint(eng::Vector3 p) const {
    ORN_CAM_GET(cam->WorldToScreenPoint(p), p);
}
eng::Vector3 GameCamera::WorldToViewportPoint(eng::Vector3 p) const {
    ORN_CAM_GET(cam->WorldToViewportPoint(p), p);
}
eng::Vector3 GameCamera::ViewportToScreenPoint(eng::Vector3 p) const {
    ORN_CAM_GET(cam->ViewportToScreenPoint(p), p);
}
eng::Vector3 GameCamera::ViewportToWorldPoint(eng::Vector3 p) const {
    ORN_CAM_GET(cam->ViewportToWorldPoint(p), p);
}
eng::Ray GameCamera::ViewportPointToRay(eng::Vector3 p) const {
    ORN_CAM_GET(cam->ViewportPointToRay(p), eng::Ray());
}
eng::Ray GameCamera::ScreenPointToRay(eng::Vector3 p) const {
    ORN_CAM_GET(cam->ScreenPointToRay(p), eng::Ray());
}

#undef ORN_CAM_GET
#undef ORN_CAM_SET

// The target and up vector are stored even without a live camera; only the turn is skipped.
void GameCamera::LookAt(eng::Vector3 target, eng::Vector3 up) {
    up_ = up;
    target_ = target;
    if (eng::Camera* cam = Live()) cam->transform()->LookAt(target, up);
}

int GameCamera::ClipWorldPos(eng::Vector3 point) const {
    const eng::Camera* cam = Live();
    // CLIP_NONE therefore means "inside" only while a camera is live.
    if (cam == nullptr) return CLIP_NONE;
    return ClipCode(cam->WorldToViewportPoint(point), cam->nearClipPlane, cam->farClipPlane);
}

bool GameCamera::IsAABBVisible(const eng::Bounds& box) const {
    const eng::Camera* cam = Live();
    if (cam == nullptr || MathUtil::IsBoundsInvalide(box)) return false;
    // The same arithmetic as the camera's viewport conversion, with both matrices built once.
    const eng::Matrix4x4 view = cam->worldToCameraMatrix();
    const eng::Matrix4x4 proj = cam->projectionMatrix();
    const float nearClip = cam->nearClipPlane, farClip = cam->farClipPlane;
    const eng::Vector3 mn = box.center - box.extents, mx = box.center + box.extents;
    const eng::Vector3 corners[8] = {
        {mn.x, mn.y, mn.z}, {mn.x, mn.y, mx.z}, {mn.x, mx.y, mx.z}, {mn.x, mx.y, mn.z},
        {mx.x, mx.y, mn.z}, {mx.x, mx.y, mx.z}, {mx.x, mn.y, mx.z}, {mx.x, mn.y, mn.z},
    };
    // Keeps the sides that all corners so far lie beyond. CLIP_LEFT | CLIP_TOP followed by
    // CLIP_LEFT leaves CLIP_LEFT; a later CLIP_RIGHT leaves 0, and the box counts as visible since
    // no single side excludes it. The test is conservative: a box near a frustum corner may pass
    // without being in view.
    int common = ~0;
    for (const eng::Vector3& c : corners) {
        // Counts corners really projected, which the early return can keep below eight per box.
        ++projected_;
        const eng::Vector3 v = view.MultiplyPoint3x4(c);
        const eng::Vector4 clip = proj * eng::Vector4(v, 1.0f);
        const float w = clip.w != 0 ? clip.w : 1e-20f;
        // Maps -1..1 to 0..1, so 0.5 becomes 0.75. View space looks down negative z, hence the
        // sign change to get a distance comparable with the clip planes.
        const eng::Vector3 vp{(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -v.z};
        common &= ClipCode(vp, nearClip, farClip);
        if (common == 0) return true;
    }
    return false;
}

void GameCamera::OnDestroy() {
    DeferredFree::Handover handover;
    // When called from the leaving behaviour's own OnDestroy, that behaviour is already being
    // ended, so only the camera object is destroyed here.
    if (!handovers_.Exiting()) {
        orn::CameraAI* old = Ai();
        handovers_.RunExit([old] { old->OnDestroy(); });
        deadAIs_.Retire(std::move(ai_), handover);
        // Refilled at once so that Ai() stays usable after OnDestroy.
        ai_ = std::make_unique<NullCameraAI>();
        isKept_ = false;
        kept_ = nullptr;
    }
    if (eng::Camera* cam = Live()) eng::Destroy(cam->sceneObject());
    // A behaviour requested during the OnDestroy above is still installed and started, although
    // its camera has just been given up.
    RunPendingHandovers();
}

void GameCamera::Update() {
    if (Live() == nullptr) return;
    // Spans the call, during which the behaviour may replace itself and be retired while its
    // Update is still running.
    PassScope pass(deadAIs_);
    Ai()->Update();
}
void GameCamera::LateUpdate() {
    if (Live() == nullptr) return;
    PassScope pass(deadAIs_);
    Ai()->LateUpdate();
}
void GameCamera::FixedUpdate() {
    if (Live() == nullptr) return;
    PassScope pass(deadAIs_);
    Ai()->FixedUpdate();
}
void GameCamera::OnGUI() {
    if (Live() == nullptr) return;
    PassScope pass(deadAIs_);
    Ai()->OnGUI();
}

} // namespace orn
