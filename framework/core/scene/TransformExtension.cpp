#include "framework/core/scene/TransformExtension.h"

#include "platform/engine/scene/SceneObject.h"

namespace orn {

void TransformExtension::SetX(eng::Transform* t, float x) {
    eng::Vector3 p = t->position();
    p.x = x;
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
    return eng::Vector2(p.x, p.z);
}

void TransformExtension::AddXZ(eng::Transform* t, eng::Vector2 delta) {
    t->SetPosition(t->position() + eng::Vector3(delta.x, 0.0f, delta.y));
}

void TransformExtension::ClearChildren(eng::Transform* t) {
    // Detaching first is what ends the loop: destruction itself waits for the destroy phase.
    while (t->childCount() > 0) {
        eng::Transform* child = t->GetChild(0);
        child->SetParent(nullptr);
        eng::Destroy(child->sceneObject());
    }
}

} // namespace orn
