#pragma once
// Trail operations over an object tree. Main thread only; null is ignored.
namespace eng {
class SceneObject;
}

namespace skarn {

class TrailRenderHelper {
public:
    // Clears the active trails, so a reused object draws no trail from its previous place.
    static void ClearTrailRender(eng::SceneObject* go);
};

} // namespace skarn
