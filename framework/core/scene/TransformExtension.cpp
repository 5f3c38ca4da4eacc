/*
 * Changes single components of a transform's position or scale by reading the whole vector,
 * replacing the requested parts and writing it back. The plain setters use the world position; the
 * Local and Scale ones use values relative to the parent. The XZ helpers pack the horizontal plane
 * into a two-component vector, and ClearChildren detaches and destroys the direct children. A null
 * transform is not accepted anywhere here.
 */
#include "framework/core/scene/TransformExtension.h"

#include <vector>

#include "platform/engine/scene/SceneObject.h"

namespace orn {

void TransformExtension::SetX(eng::Transform* t, float x) {
    eng::Vector3 p = t->position();
    p.x = x;
    // The vector is a local copy, so the change reaches the transform only through this call.
    t->SetPosition(p);
}

void TransformExtension::SetY(eng::Transform* t, float y) {
    eng::Vector3 p = t->position();
    p.y = y;
    t->SetPosition(p);
}

void TransformExtension::SetZ(eng::Transform* t, float z) {
    eng::Vector3 p = t->position();
    p.z = z;
    t->SetPosition(p);
}

void TransformExtension::SetXY(eng::Transform* t, float x, float y) {
    eng::Vector3 p = t->position();
    p.x = x;
    p.y = y;
    t->SetPosition(p);
}

void TransformExtension::SetXZ(eng::Transform* t, float x, float z) {
    eng::Vector3 p = t->position();
    p.x = x;
    p.z = z;
    t->SetPosition(p);
}

void TransformExtension::SetLocalX(eng::Transform* t, float x) {
    eng::Vector3 p = t->localPosition();
    p.x = x;
    t->SetLocalPosition(p);
}

void TransformExtension::SetLocalY(eng::Transform* t, float y) {
    eng::Vector3 p = t->localPosition();
    p.y = y;
    t->SetLocalPosition(p);
}

void TransformExtension::SetLocalZ(eng::Transform* t, float z) {
    eng::Vector3 p = t->localPosition();
    p.z = z;
    t->SetLocalPosition(p);
}

void TransformExtension::SetScaleX(eng::Transform* t, float x) {
    eng::Vector3 s = t->localScale();
    s.x = x;
    t->SetLocalScale(s);
}

void TransformExtension::SetScaleY(eng::Transform* t, float y) {
    eng::Vector3 s = t->localScale();
    s.y = y;
    t->SetLocalScale(s);
}

void TransformExtension::SetScaleZ(eng::Transform* t, float z) {
    eng::Vector3 s = t->localScale();
    s.z = z;
    t->SetLocalScale(s);
}

eng::Vector2 TransformExtension::GetXZ(const eng::Transform* t) {
    const eng::Vector3 p = t->position();
    // World z lands in the result's y: a transform at (3, 5, 7) gives (3, 7).
    return eng::Vector2(p.x, p.z);
}

void TransformExtension::AddXZ(eng::Transform* t, eng::Vector2 delta) {
    // The height stays as it is: from (1, 5, 2), a delta of (3, 4) leads to (4, 5, 6).
    t->SetPosition(t->position() + eng::Vector3(delta.x, 0.0f, delta.y));
}

void TransformExtension::ClearChildren(eng::Transform* t) {
    // The children are taken first: inside a dying tree the engine refuses to detach them, so a loop on
    // the child count would never end. Detaching (where allowed) empties the parent at once; destruction
    // itself waits for the destroy phase.
    std::vector<eng::Weak<eng::Transform>> children;
    children.reserve(static_cast<std::size_t>(t->childCount()));
    // Nothing is detached during this loop, so the indexes hold; detaching here would shift the
    // later children down and skip some.
    for (int i = 0; i < t->childCount(); ++i) children.emplace_back(t->GetChild(i));
    for (auto& weak : children) {
        eng::Transform* child = weak.Get();
        if (child == nullptr) continue; // an earlier child's destruction took it
        eng::SceneObject* go = child->sceneObject();
        if (go == nullptr) continue;
        if (!go->IsDying()) child->SetParent(nullptr);
        eng::Destroy(go);
    }
}

} // namespace orn
