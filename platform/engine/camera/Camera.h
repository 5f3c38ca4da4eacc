#pragma once
// Camera component: projection settings and every point conversion. Draws nothing.
// - Looks along its local +z. View space is right-handed looking down -z; clip z is in [-1, 1].
// - Viewport (0,0) is the bottom-left of the camera's rect, (1,1) the top-right; viewport and screen z is
//   the distance along the camera's forward axis. Screen points are pixels from the bottom-left of the
//   screen through the pixel rect (rect scaled to the screen).
// - aspect follows the pixel rect unless set; ResetAspect() returns to that.
// - Main thread only.
// - In the render phase an enabled camera passes its image through its object's image handlers
//   (render/CameraImage.h).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/scene/Component.h"

namespace eng {

class CommandBuffer;
class RenderTexture;
enum class CameraEvent : int;

enum class CameraClearFlags : std::uint8_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
enum class MonoOrStereoscopicEye : std::uint8_t { Left, Right, Mono };

class Camera : public Behaviour {
public:
    Camera();
    Camera(const Camera& o);
    ~Camera() override;

    // First enabled camera tagged "MainCamera" on an active object, else null.
    static Camera* main();
    static std::vector<Camera*> allCameras(); // enabled, by depth then creation
    static void allCameras(std::vector<Camera*>& out); // the same into `out`, reusing its capacity

    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees
    float orthographicSize = 5.0f;  // half the vertical size
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    bool allowHDR = false;
    std::uint32_t cullingMask = 0xffffffffu;
    // Where Render draws; null is the screen.
    std::shared_ptr<RenderTexture> targetTexture;
    // Renders once, now: a target texture is cleared to the background colour (solid-colour and skybox
    // clears) and counts the render. Nothing else is drawn.
    void Render();
    int renderCount() const { return renders_; }
    // Draw-command lists run by Render, in event then attachment order (CommandBuffer.h).
    void AddCommandBuffer(CameraEvent evt, std::shared_ptr<CommandBuffer> cb);
    void RemoveCommandBuffer(CameraEvent evt, const std::shared_ptr<CommandBuffer>& cb);
    void RemoveCommandBuffers(CameraEvent evt);
    std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent evt) const;

    Rect rect() const { return rect_; } // normalized viewport rect
    void SetRect(Rect r) { rect_ = r; }
    Rect pixelRect() const;
    void SetPixelRect(Rect r); // stores the matching normalized rect
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0; }

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    Vector3 WorldToViewportPoint(Vector3 p) const;
    Vector3 ViewportToWorldPoint(Vector3 p) const;
    Vector3 WorldToScreenPoint(Vector3 p) const;
    Vector3 ScreenToWorldPoint(Vector3 p) const;
    Vector3 ScreenToViewportPoint(Vector3 p) const;
    Vector3 ViewportToScreenPoint(Vector3 p) const;
    Ray ViewportPointToRay(Vector3 p) const; // origin on the near plane
    Ray ScreenPointToRay(Vector3 p) const;
    // Corners of the frustum section at distance z for a viewport sub-rect, in the camera's local space
    // (+z forward), in cyclic order from bottom-left: bottom-left, top-left, top-right, bottom-right.
    void CalculateFrustumCorners(Rect viewport, float z, MonoOrStereoscopicEye eye, Vector3 outCorners[4]) const;

private:
    int renders_ = 0;
    std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> buffers_;
    Rect rect_{0, 0, 1, 1};
    float aspect_ = 0; // 0: from the pixel rect
};

} // namespace eng
