/*
 * Walks a scene object's tree to set layers, and measures the space its renderers take up. Both
 * measuring calls share one helper that gathers the renderers and merges their bounds; the screen
 * version then projects the corners of the merged box and takes the rectangle around them.
 * Measuring accepts a null object, while the activation and layer calls need a real one.
 */
#include "framework/core/scene/SceneObjectExtension.h"

#include <algorithm>
#include <vector>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/Renderer.h"

namespace orn {

namespace {

// Renderers found, and their union, in one pass; false when there are none.
bool RendererBounds(const eng::SceneObject* go, eng::Bounds& out) {
    if (go == nullptr) return false;
    const std::vector<eng::Renderer*> renderers = go->GetComponentsInChildren<eng::Renderer>(false);
    if (renderers.empty()) return false;
    // Seeded from a real renderer, because merging into a default box could stretch the union to
    // take in that box too.
    out = renderers.front()->bounds();
    for (std::size_t i = 1; i < renderers.size(); ++i)
        out.Encapsulate(renderers[i]->bounds());
    return true;
}

} // namespace

void SceneObjectExtension::SetActiveFast(eng::SceneObject* go, bool value) {
    if (go->activeSelf() != value) go->SetActive(value);
}

void SceneObjectExtension::ForEachDepthFirst(eng::SceneObject* go,
                                             const std::function<void(eng::SceneObject*)>& fn) {
    // The object is handled before its child list is read, so children that fn attaches to it are
    // visited too.
    fn(go);
    for (eng::Transform* child : go->transform()->children())
        ForEachDepthFirst(child->sceneObject(), fn);
}

void SceneObjectExtension::SetLayerRecursively(eng::SceneObject* go, int layer) {
    ForEachDepthFirst(go, [layer](eng::SceneObject* o) { o->SetLayer(layer); });
}

eng::Bounds SceneObjectUtil::GetRendererBounds(const eng::SceneObject* go) {
    eng::Bounds b;
    if (!RendererBounds(go, b)) return eng::Bounds();
    return b;
}

eng::Rect SceneObjectUtil::GetScreenRectFromRendererBounds(const eng::SceneObject* go,
                                                           const eng::Camera* camera) {
    eng::Bounds b;
    if (camera == nullptr || !RendererBounds(go, b)) return eng::Rect();
    const eng::Vector3 c = b.center, e = b.extents;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool first = true;
    // x sign outermost, then y, then z, minus before plus: the first corner is c - e.
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                const eng::Vector3 p =
                    camera->WorldToScreenPoint(c + eng::Vector3(sx * e.x, sy * e.y, sz * e.z));
                if (first) {
                    xMin = p.x;
                    yMin = p.y;
                    // The far edges start one unit past the first corner and only grow, which sets
                    // the minimum size: if all corners project to (10, 20), the result spans 10 to
                    // 11 and 20 to 21.
                    xMax = p.x + 1.0f;
                    yMax = p.y + 1.0f;
                    first = false;
                }
                xMin = std::min(xMin, p.x);
                xMax = std::max(xMax, p.x);
                yMin = std::min(yMin, p.y);
                yMax = std::max(yMax, p.y);
            }
        }
    }
    return eng::Rect::MinMaxRect(xMin, yMin, xMax, yMax);
}

} // namespace orn
