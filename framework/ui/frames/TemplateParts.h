#pragma once
// Building blocks for code-built templates: a rectangle root, and an object at a slash path under a parent,
// made (each with a rectangle) where missing; plain objects for the parts of models and effects; the
// parameters of a scripted animator. Main thread only.
#include <cstdint>
#include <string_view>

namespace eng {
class SceneObject;
struct AnimatorScript;
enum class AnimatorControllerParameterType : std::uint8_t;
} // namespace eng

namespace orn::tmpl {

// Gives `root` a rectangle transform unless it has one.
void Root(eng::SceneObject& root);

// A new object `name` under `parent`, with a rectangle, active or not (a namesake there is kept beside it).
eng::SceneObject& Child(eng::SceneObject& parent, std::string_view name, bool active = true);

// A new object `name` under `parent` with a plain transform: a part of a model or an effect, off any canvas.
eng::SceneObject& Node(eng::SceneObject& parent, std::string_view name);

// The object at `path` ("A/B/C") under `parent`, creating missing segments as active children with a
// rectangle; an object found is left as it is.
eng::SceneObject& Path(eng::SceneObject& parent, std::string_view path);

// The object at `path` as Path gives it, set active or not.
eng::SceneObject& At(eng::SceneObject& parent, std::string_view path, bool active = true);

// Adds the parameter `name` of `type` to `script`, with its hash and default values.
void Param(eng::AnimatorScript& script, std::string_view name, eng::AnimatorControllerParameterType type);

} // namespace orn::tmpl
