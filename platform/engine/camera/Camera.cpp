/*
 * Registers cameras with the current host, converts points between world, viewport and screen
 * space, and runs the command buffers attached to a camera. World points go through the view and
 * projection matrices to a 0..1 viewport, then through pixelRect to pixels; the way back undoes
 * this with plain arithmetic instead of a matrix inverse. In these conversions z carries the
 * distance in front of the camera. The host's list holds raw pointers, so constructors add the
 * camera and the destructor removes it.
 */
#include "platform/engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/CameraImage.h"
#include "platform/engine/render/CommandBuffer.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

Camera::Camera()
{
    CurrentImpl().cameras.push_back(this);
    camera_image::EnsureRenderPhase();
}

Camera::Camera(const Camera& o) : Behaviour(o), orthographic(o.orthographic), fieldOfView(o.fieldOfView),
    orthographicSize(o.orthographicSize), nearClipPlane(o.nearClipPlane), farClipPlane(o.farClipPlane),
    depth(o.depth), clearFlags(o.clearFlags), backgroundColor(o.backgroundColor), allowHDR(o.allowHDR),
    cullingMask(o.cullingMask), targetTexture(o.targetTexture), rect_(o.rect_), aspect_(o.aspect_)
{
    // A copy is a camera of its own and needs its own entry in the list. Attached command buffers
    // are not copied.
    CurrentImpl().cameras.push_back(this);
    camera_image::EnsureRenderPhase();
}

Camera::~Camera()
{
    // A camera may be destroyed when no host is current, and then there is no list to leave.
    if (Host* h = Host::CurrentOrNull())
        std::erase(h->impl().cameras, this);
}

Camera* Camera::main()
{
    // The list is in construction order, so among several enabled cameras with the tag the
    // earliest one wins, whatever its depth.
    for (Camera* c : CurrentImpl().cameras)
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera"))
            return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras()
{
    std::vector<Camera*> out;
    allCameras(out);
    return out;
}

void Camera::allCameras(std::vector<Camera*>& out)
{
    // clear keeps the capacity, so a caller that reuses its vector avoids a fresh allocation on
    // later calls.
    out.clear();
    for (Camera* c : CurrentImpl().cameras)
        if (c->isActiveAndEnabled())
            out.push_back(c);
    // Insertion sort: stable like std::stable_sort, without its temporary buffer (a few cameras, every frame).
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j)
            std::swap(out[j], out[j - 1]);
}

Rect Camera::pixelRect() const
{
    const HostImpl& I = CurrentImpl();
    const float w = static_cast<float>(I.screenW), h = static_cast<float>(I.screenH);
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

void Camera::SetPixelRect(Rect r)
{
    const HostImpl& I = CurrentImpl();
    const float w = static_cast<float>(I.screenW), h = static_cast<float>(I.screenH);
    // Stored as fractions of the screen, so the rectangle scales with a later resize: 960 pixels
    // of 1920 become 0.5.
    rect_ = {r.x / w, r.y / h, r.width / w, r.height / h};
}

float Camera::aspect() const
{
    // A positive stored aspect overrides the one from the pixel rectangle. Without it, a rectangle
    // of zero height gives 1 instead of a division by zero.
    if (aspect_ > 0)
        return aspect_;
    const Rect pr = pixelRect();
    return pr.height > 0 ? pr.width / pr.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const
{
    const float a = aspect();
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const
{
    const Transform* t = transform();
    // Unit scale replaces the transform's own, so a scaled object or parent does not stretch the
    // view.
    const Matrix4x4 camToWorld = Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one());
    // Flip z: the world looks along +z, view space down -z.
    return Matrix4x4::Scale({1, 1, -1}) * camToWorld.inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 p) const
{
    const Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(p);
    const Vector4 clip = projectionMatrix() * Vector4(v, 1.0f);
    const float w = clip.w != 0 ? clip.w : 1e-20f;
    // Maps -1..1 to 0..1: an orthographic camera of size 5 and aspect 1 sees a point 2.5 to the
    // right at viewport x 0.75. View space looks down -z, so -v.z is positive in front.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -v.z};
}

namespace {
// Camera-local point (+z forward) at viewport (x, y) and distance z.
Vector3 LocalAt(const Camera& c, float x, float y, float z)
{
    // Undoes the 0..1 mapping, then scales by the half-extents of the view at distance z. With a
    // 90 degree field of view, aspect 2 and z 10, viewport (1, 0.5) gives (20, 0, 10).
    // Orthographic extents do not depend on z.
    const float nx = 2.0f * x - 1.0f, ny = 2.0f * y - 1.0f;
    if (c.orthographic)
        return {nx * c.orthographicSize * c.aspect(), ny * c.orthographicSize, z};
    const float th = std::tan(c.fieldOfView * Mathf::Deg2Rad * 0.5f);
    return {nx * z * th * c.aspect(), ny * z * th, z};
}
} // namespace

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const
{
    const Transform* t = transform();
    // z is measured along the camera's forward axis, not along the line to the point. The
    // transform's scale is left out, to match worldToCameraMatrix.
    return t->position() + t->rotation() * LocalAt(*this, p.x, p.y, p.z);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 p) const
{
    const Rect pr = pixelRect();
    return {pr.x + p.x * pr.width, pr.y + p.y * pr.height, p.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 p) const
{
    const Rect pr = pixelRect();
    // An empty rectangle has no inverse, so that axis reads 0.
    return {pr.width != 0 ? (p.x - pr.x) / pr.width : 0.0f, pr.height != 0 ? (p.y - pr.y) / pr.height : 0.0f, p.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(Vector3 p) const
{
    // The ray starts on the near plane, and the z passed in is ignored. Orthographic rays all run
    // along forward; perspective rays point away from the camera's position through the origin.
    const Vector3 origin = ViewportToWorldPoint({p.x, p.y, nearClipPlane});
    if (orthographic)
        return Ray(origin, transform()->forward());
    return Ray(origin, origin - transform()->position());
}

Ray Camera::ScreenPointToRay(Vector3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

// Corners are in camera space, not world space, and the eye argument has no effect. For positive
// sizes the order is bottom left, top left, top right, bottom right: the full viewport at
// orthographic size 5 and aspect 2 gives (-10,-5), (-10,5), (10,5), (10,-5).
void Camera::CalculateFrustumCorners(Rect vp, float z, MonoOrStereoscopicEye, Vector3 out[4]) const
{
    // LocalAt's arithmetic with the half-extents worked out once for the four corners.
    const float sy = orthographic ? orthographicSize : z * std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    const float sx = sy * aspect();
    const float xs[4] = {vp.x, vp.x, vp.x + vp.width, vp.x + vp.width};
    const float ys[4] = {vp.y, vp.y + vp.height, vp.y + vp.height, vp.y};
    for (int i = 0; i < 4; ++i)
        out[i] = {(2.0f * xs[i] - 1.0f) * sx, (2.0f * ys[i] - 1.0f) * sy, z};
}

} // namespace eng

namespace eng {

void Camera::Render() {
    ++renders_;
    if (targetTexture) {
        // Other clear flags keep what the texture already holds. Skybox is filled with the
        // background color too.
        if (clearFlags == CameraClearFlags::SolidColor || clearFlags == CameraClearFlags::Skybox) {
            targetTexture->Clear(backgroundColor);
        }
        targetTexture->CountRender();
    }
    // A buffer may change the list (attach or remove): run a snapshot.
    auto buffers = buffers_;
    // Runs in the numeric order of the events; the stable sort keeps attach order within one
    // event. Sorting the copy leaves buffers_ in attach order, and its shared pointers keep a
    // buffer alive if it is removed during the run.
    std::stable_sort(buffers.begin(), buffers.end(),
                     [](const auto& a, const auto& b) { return static_cast<int>(a.first) < static_cast<int>(b.first); });
    for (const auto& [evt, cb] : buffers) {
        cb->Execute(targetTexture);
    }
}

void Camera::AddCommandBuffer(CameraEvent evt, std::shared_ptr<CommandBuffer> cb) {
    // Null is dropped here, which lets Render call Execute without a check. A buffer attached
    // twice to an event runs twice.
    if (cb) {
        buffers_.emplace_back(evt, std::move(cb));
    }
}

void Camera::RemoveCommandBuffer(CameraEvent evt, const std::shared_ptr<CommandBuffer>& cb) {
    // Takes out all entries with this pair, so one call undoes repeated attaches; the same buffer
    // under another event stays.
    std::erase_if(buffers_, [&](const auto& e) { return e.first == evt && e.second == cb; });
}

void Camera::RemoveCommandBuffers(CameraEvent evt) {
    std::erase_if(buffers_, [&](const auto& e) { return e.first == evt; });
}

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent evt) const {
    std::vector<std::shared_ptr<CommandBuffer>> out;
    // The result is in attach order and shares ownership, so the buffers stay valid after they are
    // removed from the camera.
    for (const auto& [e, cb] : buffers_) {
        if (e == evt) {
            out.push_back(cb);
        }
    }
    return out;
}

} // namespace eng
