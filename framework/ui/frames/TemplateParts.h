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

// A new object `name` under `parent`, with a rectangle, active or not (a namesake there is kept beside it).
eng::SceneObject& Child(eng::SceneObject& parent, std::string_view name, bool active = true);

// The object at `path` ("A/B/C") under `parent`, creating missing segments as active children with a
// rectangle; an object found is left as it is.
eng::SceneObject& Path(eng::SceneObject& parent, std::string_view path);

// The object at `path` as Path gives it, set active or not.
eng::SceneObject& At(eng::SceneObject& parent, std::string_view path, bool active = true);

} // namespace orn::tmpl
