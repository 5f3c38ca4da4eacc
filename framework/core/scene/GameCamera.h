#pragma once
// The scene's one camera: owns the engine camera object "orn_camera" (tagged "MainCamera", kept across
// scene loads, with an audio listener), a replaceable behaviour, pass-throughs to the engine camera and a
// visibility test for boxes.
// - Main thread only. Frame calls reach the behaviour only while the engine camera is alive (held and not
//   destroyed). Reads of a dead camera give defaults; writes to it are dropped.
// - A behaviour replaced during one of its own calls is freed after that call returns (when the outermost
//   application call returns; replaced from outside any, when the next one ends). One set from the leaving
//   behaviour's OnDestroy is installed once that hand-over is done.
// - A kept behaviour (SetCameraAI by reference) belongs to its caller: replacing it calls its OnDestroy and
//   never frees it. One freed while installed is dropped for the null behaviour.
#include <cstdint>
#include <memory>

#include "framework/core/app/DeferredFree.h"
#include "framework/core/scene/CameraAI.h"
#include "framework/core/scene/HandoverQueue.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Camera;
}

namespace orn {

class GameCamera : public eng::Tracked {
public:
    static constexpr int CLIP_NONE = 0;
    static constexpr int CLIP_LEFT = 1;
    static constexpr int CLIP_RIGHT = 2;
    static constexpr int CLIP_TOP = 4;
    static constexpr int CLIP_BOTTOM = 8;
    static constexpr int CLIP_FAR = 16;
    static constexpr int CLIP_NEAR = 32;

    GameCamera();
    ~GameCamera() override;
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // A new object "orn_camera": camera with an opaque black background and HDR off, audio listener, tag
    // "MainCamera", kept across scene loads. Null when no engine host exists.
    static eng::Camera* CreateOrnCamera();

    eng::Camera* EngineCamera() const;
    // Destroys the held camera's object and keeps `cam` (a new "orn_camera" when null); the camera already
    // held is left as it is.
    void SetEngineCamera(eng::Camera* cam);
    bool IsCameraAlive() const;

    orn::CameraAI& CameraAI() const { return *Ai(); }
    // OnDestroy on the old behaviour; then the new one (a NullCameraAI when null) is bound and started.
    void SetCameraAI(std::unique_ptr<orn::CameraAI> ai);
    // The same for a behaviour its caller keeps (and frees only once it is no longer installed).
    void SetCameraAI(orn::CameraAI& ai);
    template <typename T> T* GetCameraAI() const { return dynamic_cast<T*>(Ai()); }

    bool Orthographic() const;
    void SetOrthographic(bool v);
    float OrthographicSize() const;
    void SetOrthographicSize(float v);
    eng::Rect Viewport() const; // pixels
    void SetViewport(eng::Rect r);
    float Fov() const;
    void SetFov(float v);
    float Aspect() const;
    void SetAspect(float v);
    float Near() const;
    void SetNear(float v);
    float Far() const;
    void SetFar(float v);
    eng::Vector3 Position() const;
    void SetPosition(eng::Vector3 p);
    eng::Quaternion Rotation() const;
    void SetRotation(eng::Quaternion q);
    eng::Vector3 EulerAngles() const;
    void SetEulerAngles(eng::Vector3 e);

    eng::Vector3 Up() const { return up_; }
    eng::Vector3 Target() const { return target_; }
    eng::Matrix4x4 WorldToCameraMatrix() const;
    eng::Matrix4x4 CameraToWorldMatrix() const;
    eng::Matrix4x4 ProjectionMatrix() const;

    eng::Vector3 ScreenToWorldPoint(eng::Vector3 p) const;
    eng::Vector3 ScreenToViewportPoint(eng::Vector3 p) const;
    eng::Vector3 WorldToScreenPoint(eng::Vector3 p) const;
    eng::Vector3 WorldToViewportPoint(eng::Vector3 p) const;
    eng::Vector3 ViewportToScreenPoint(eng::Vector3 p) const;
    eng::Vector3 ViewportToWorldPoint(eng::Vector3 p) const;
    eng::Ray ViewportPointToRay(eng::Vector3 p) const;
    eng::Ray ScreenPointToRay(eng::Vector3 p) const;

    void LookAt(eng::Vector3 target, eng::Vector3 up);
    // CLIP_* flags of the point's viewport position; a point exactly on an edge is inside.
    int ClipWorldPos(eng::Vector3 point) const;
    // Conservative: false only when every corner lies outside one same plane. Stops at the first corner
    // that leaves no common plane.
    bool IsAABBVisible(const eng::Bounds& box) const;
    // Corners projected by IsAABBVisible so far (for tests and benchmarks).
    std::uint64_t ProjectedCorners() const { return projected_; }

    void OnStart() {}
    void OnDestroy();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnGUI();

private:
    struct Request {
        std::unique_ptr<orn::CameraAI> owned;
        orn::CameraAI* kept = nullptr;
    };
    eng::Camera* Live() const;
    orn::CameraAI* Ai() const;
    void Install(Request next);
    void RunPendingHandovers();

    eng::Weak<eng::Camera> camera_;
    eng::Vector3 up_{0, 1, 0};
    eng::Vector3 target_{0, 0, 0};
    std::unique_ptr<orn::CameraAI> ai_; // the installed behaviour when it is ours
    eng::Weak<orn::CameraAI> kept_;     // the installed behaviour when its caller keeps it
    bool isKept_ = false;
    std::unique_ptr<orn::CameraAI> null_; // stands in for a kept behaviour freed while installed
    DeferredFree deadAIs_;
    HandoverQueue<Request> handovers_;
    mutable std::uint64_t projected_ = 0;
};

} // namespace orn
