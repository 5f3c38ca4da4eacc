#pragma once
// Per-camera image callbacks. In the host's render phase every enabled camera on an active object hands its
// image through the enabled handler components of its own object, in component order: the first gets the
// camera image (a temporary of the camera's pixel size), each later one the previous one's output, and the
// last writes the camera's target (null: the screen). Then the object's post-render handlers run.
// - Main thread only. A handler that throws is logged and the frame goes on; every temporary taken for the
//   chain is released on every path. A handler may destroy itself, its object or the camera.
#include <memory>

namespace eng {

class Camera;
class RenderTexture;

class RenderImageHandler {
public:
    virtual ~RenderImageHandler() = default;
    virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                               const std::shared_ptr<RenderTexture>& destination) = 0;
};

class PostRenderHandler {
public:
    virtual ~PostRenderHandler() = default;
    virtual void OnPostRender() = 0;
};

namespace camera_image {
// Makes sure the current host runs the callbacks (cameras call it when made).
void EnsureRenderPhase();
// The render phase's work for one camera (tests may call it outside a frame).
void RenderCameraImage(Camera& cam);
} // namespace camera_image

} // namespace eng
