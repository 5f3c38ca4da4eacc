#pragma once
// Building blocks for code-built interface templates: a rectangle root, and an object at a slash path under a
// parent, made (each with a rectangle) where missing. Main thread only.
#include <string_view>

namespace eng {
class SceneObject;
}

namespace orn::tmpl {

// Gives `root` a rectangle transform unless it has one.
void Root(eng::SceneObject& root);

// The object at `path` ("A/B/C") under `parent`, creating missing segments; sets it active or not.
eng::SceneObject& At(eng::SceneObject& parent, std::string_view path, bool active = true);

} // namespace orn::tmpl
