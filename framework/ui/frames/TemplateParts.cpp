/*
 * Creates scene objects under a parent and fills animator parameter lists; Path walks the tree and
 * extends it through Child, and At sets the active flag on what Path returns.
 */
#include "framework/ui/frames/TemplateParts.h"

#include <string>

#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/RectTransform.h"

namespace orn::tmpl {

void Root(eng::SceneObject& root) {
    if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr) root.AddComponent<eng::RectTransform>();
}

eng::SceneObject& Child(eng::SceneObject& parent, std::string_view name, bool active) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent.transform());
    o->AddComponent<eng::RectTransform>();
    o->SetActive(active);
    return *o;
}

eng::SceneObject& Node(eng::SceneObject& parent, std::string_view name) {
    return *eng::SceneObject::Create(name, parent.transform());
}

// Each turn cuts one segment off the front: "A/B" gives "A" with "B" left, then "B" with nothing
// left, which ends the loop. An empty path returns the parent itself, and "A/" ends at the same
// object as "A".
eng::SceneObject& Path(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject* cur = &parent;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        eng::Transform* t = cur->transform()->Find(seg);
        cur = t ? t->sceneObject() : &Child(*cur, seg);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return *cur;
}

eng::SceneObject& At(eng::SceneObject& parent, std::string_view path, bool active) {
    eng::SceneObject& o = Path(parent, path);
    // Only the object at the end of the path is switched; the segments before it keep their state.
    o.SetActive(active);
    return o;
}

void Param(eng::AnimatorScript& script, std::string_view name, eng::AnimatorControllerParameterType type) {
    eng::AnimatorControllerParameter p;
    p.name = std::string(name);
    // Hashed from the same text as the stored name, so a lookup by either finds the same
    // parameter.
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = type;
    script.parameters.push_back(p);
}

} // namespace orn::tmpl
