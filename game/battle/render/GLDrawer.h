#pragma once
// Debug lines on a camera: after the camera has rendered, the queued points are drawn in red as a line
// list, points 1 and 2, 3 and 4 and so on making one segment each. The queue keeps the last 128 points.
// - Main thread only; nothing in the battle adds points.
#include <memory>

#include "framework/core/containers/BoundedQueue.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/render/CameraImage.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Material;
}

namespace skarn {

class GLDrawer : public eng::Behaviour, public eng::PostRenderHandler {
public:
    static constexpr int kCapacity = 128;

    GLDrawer() = default;
    GLDrawer(const GLDrawer& o) : eng::Behaviour(o) {}

    void AddPoint(eng::Vector3 point) { buffer.Enqueue(point); }
    void Clear() { buffer.Clear(); }
    const orn::BoundedQueue<eng::Vector3>& Points() const { return buffer; }
    const std::shared_ptr<eng::Material>& LineMaterial() const { return lineMaterial; }

    void Start() override;
    void OnPostRender() override;

private:
    orn::BoundedQueue<eng::Vector3> buffer{kCapacity};
    std::shared_ptr<eng::Material> lineMaterial;
};

} // namespace skarn
