/*
 * Moves a collider along with its actor's scene object. Each Update first checks that the collider
 * has the shape its component handles, then computes the new centre and writes it through
 * SetCenter, which notifies the collider's world before the change.
 */
#include "game/battle/collision/ClientPhxColliderComp.h"

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

bool ClientPhxColliderComp::NextCenter(eng::Vector3& center) const {
    eng::SceneObject* go = Go();
    if (go == nullptr || !Active() || Static || !Collider) {
        return false;
    }
    const eng::Vector3 size = Collider->GetSize();
    const eng::Vector3 p = go->transform()->position();
    const eng::Vector3 cur = Collider->GetCenter();
    // EntityCenter is a fraction of the size: with the object at y 0, size.y 2 and EntityCenter.y
    // -0.5, the centre lands at y 1.
    center.x = constraintX ? cur.x : p.x - size.x * EntityCenter.x;
    center.y = constraintY ? cur.y : p.y - size.y * EntityCenter.y;
    center.z = constraintZ ? cur.z : p.z - size.z * EntityCenter.z;
    return true;
}

ClientAABBPhxCollider* ClientAABBPhxColliderComp::AABBCollider() const {
    // The shape tag is what makes the static_cast valid, so it is tested first; an empty pointer
    // or a sphere gives null.
    return Collider && Collider->ColliderShape() == ClientPhxCollider::Shape::AABB
               ? static_cast<ClientAABBPhxCollider*>(Collider.get())
               : nullptr;
}

ClientSpherePhxCollider* ClientSpherePhxColliderComp::SphereCollider() const {
    return Collider && Collider->ColliderShape() == ClientPhxCollider::Shape::Sphere
               ? static_cast<ClientSpherePhxCollider*>(Collider.get())
               : nullptr;
}

void ClientAABBPhxColliderComp::Update() {
    eng::Vector3 c;
    if (auto* box = AABBCollider(); box != nullptr && NextCenter(c)) {
        box->SetCenter(c); // the size stays
    }
}

void ClientSpherePhxColliderComp::Update() {
    eng::Vector3 c;
    if (auto* sphere = SphereCollider(); sphere != nullptr && NextCenter(c)) {
        sphere->SetCenter(c); // the radius stays
    }
}

} // namespace skarn
