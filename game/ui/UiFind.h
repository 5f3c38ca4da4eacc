#pragma once
// Finding a screen's parts by path under its root.
#include <string_view>

#include "framework/ui/images/OrnImage.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn::ui {

inline eng::SceneObject* FindObj(eng::SceneObject* root, std::string_view path) {
    if (root == nullptr) return nullptr;
    eng::Transform* t = path.empty() ? root->transform() : root->transform()->Find(path);
    return t ? t->sceneObject() : nullptr;
}

template <class T> T* FindComp(eng::SceneObject* root, std::string_view path) {
    eng::SceneObject* o = FindObj(root, path);
    return o ? o->GetComponent<T>() : nullptr;
}

inline orn::OrnImage* Icon(eng::SceneObject* o) {
    return o ? o->GetComponent<orn::OrnImage>() : nullptr;
}

inline void SetActive(eng::SceneObject* o, bool on) {
    if (o != nullptr) o->SetActive(on);
}

// The object a component sits on (none: nothing).
inline void SetActive(eng::Component* c, bool on) {
    if (c != nullptr) SetActive(c->sceneObject(), on);
}

} // namespace skarn::ui
