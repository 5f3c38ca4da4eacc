/*
 * Wraps the library's colliders in the same way as bodies are wrapped: creation registers a shared
 * wrapper under the native handle, and each property is read from or written to the library on the
 * spot, with no copy kept here. The world's handle stored at creation lets the registry drop the
 * wrapper when that world ends. Once the handle is 0, getters give zero values and setters do
 * nothing beyond logging.
 */
#include "game/battle/physics/phxCollider.h"

#include "framework/core/log/Logger.h"
#include "game/battle/physics/phx3dEntries.h"
#include "game/battle/physics/phxRegistry.h"
#include "game/battle/physics/phxWorld.h"

namespace skarn {

namespace {
// Always returns a wrapper, so callers may dereference it even when the native creation gave
// handle 0; its operations then stop at Live.
std::shared_ptr<phxCollider> Register(phxCollider::Handle h, phxCollider::Handle world) {
    auto c = std::make_shared<phxCollider>(h, world);
    if (h != 0) { // a failed creation gives a dead wrapper, never a registry entry
        phxRegistry::colliders()[h] = c;
    }
    return c;
}
} // namespace

// The three creators differ only in the native call. The shape is not stored in the wrapper, so
// later property calls cannot check it.
std::shared_ptr<phxCollider> phxCollider::NewSphere(const phxWorld& world, float radius) {
    return Register(PHX_CALL(phxColliderNewSphere, world.ptr(), radius), world.ptr());
}

std::shared_ptr<phxCollider> phxCollider::NewAABB(const phxWorld& world, phxVect3 size) {
    return Register(PHX_CALL(phxColliderNewAABB, world.ptr(), size.Native()), world.ptr());
}

std::shared_ptr<phxCollider> phxCollider::NewCylinder(const phxWorld& world, float radius, float height) {
    return Register(PHX_CALL(phxColliderNewCylinder, world.ptr(), radius, height), world.ptr());
}

// phxBody::Collider relies on this to turn a native handle back into the shared wrapper; an
// unknown handle gives null and adds no entry.
std::shared_ptr<phxCollider> phxCollider::GetColliderFromPtr(Handle h) {
    auto it = phxRegistry::colliders().find(h);
    return it == phxRegistry::colliders().end() ? nullptr : it->second;
}

// Tests only the wrapper's own handle; release and purge keep it truthful by writing 0.
bool phxCollider::Live(const char* op) const {
    if (ptr_ == 0) {
        orn::Logger::LogWarning("phx wrapper released: {0}", op);
        return false;
    }
    return true;
}

void phxCollider::Release() {
    if (!Live("phxCollider.Release")) {
        return;
    }
    const Handle h = ptr_;
    // Zeroed before the native free, so this wrapper cannot use the handle again if that call
    // raises an abort.
    ptr_ = 0;
    // Keeps the object alive through the erase, which may drop the registry's last reference.
    auto keep = GetColliderFromPtr(h);
    (void)PHX_CALL(phxColliderFree, h); // freed first, then unregistered
    phxRegistry::colliders().erase(h);
}

phxVect3 phxCollider::Center() const {
    return Live("phxCollider.Center") ? phxVect3(PHX_CALL(phxColliderGetCenter, ptr_)) : phxVect3();
}
void phxCollider::SetCenter(phxVect3 v) {
    if (Live("phxCollider.Center")) {
        PHX_CALL(phxColliderSetCenter, ptr_, v.Native());
    }
}
// Reads the library's AABB size whatever shape was created; the wrapper does not test for a box.
phxVect3 phxCollider::Size() const {
    return Live("phxCollider.Size") ? phxVect3(PHX_CALL(phxColliderGetAABBSize, ptr_)) : phxVect3();
}
void phxCollider::SetSize(phxVect3 v) {
    if (Live("phxCollider.Size")) {
        PHX_CALL(phxColliderSetAABBSize, ptr_, v.Native());
    }
}
// Goes to the sphere-radius entry point, also without a shape test. A dead wrapper gives 0.
float phxCollider::Radius() const {
    return Live("phxCollider.Radius") ? PHX_CALL(phxColliderGetSphereRadius, ptr_) : 0.0f;
}
void phxCollider::SetRadius(float r) {
    if (Live("phxCollider.Radius")) {
        PHX_CALL(phxColliderSetSphereRadius, ptr_, r);
    }
}
// The C interface returns a phxBool; any value other than 0 counts as true.
bool phxCollider::IsContinuous() const {
    return Live("phxCollider.IsContinuous") && PHX_CALL(phxColliderIsContinuous, ptr_) != 0;
}
void phxCollider::SetIsContinuous(bool on) {
    if (Live("phxCollider.IsContinuous")) {
        (void)PHX_CALL(phxColliderSetIsContinuous, ptr_, static_cast<phxBool>(on ? 1 : 0));
    }
}
// Flag and mask bits cross unchanged; a dead wrapper reports no bits set.
std::uint32_t phxCollider::CollisionFlag() const {
    return Live("phxCollider.CollisionFlag") ? PHX_CALL(phxColliderGetCollisionFlag, ptr_) : 0u;
}
void phxCollider::SetCollisionFlag(std::uint32_t v) {
    if (Live("phxCollider.CollisionFlag")) {
        PHX_CALL(phxColliderSetCollisionFlag, ptr_, v);
    }
}
std::uint32_t phxCollider::CollisionMask() const {
    return Live("phxCollider.CollisionMask") ? PHX_CALL(phxColliderGetCollisionMask, ptr_) : 0u;
}
void phxCollider::SetCollisionMask(std::uint32_t v) {
    if (Live("phxCollider.CollisionMask")) {
        PHX_CALL(phxColliderSetCollisionMask, ptr_, v);
    }
}
// A dead wrapper gives a box with both corners at the origin, so its size is 0. For corners
// (1,2,0) and (3,6,4), the result's Center is (2,4,2) and its Size is (2,4,4).
phxBox phxCollider::GetBox() const {
    if (!Live("phxCollider.GetBox")) {
        return phxBox();
    }
    // The leading :: selects the C struct; the plain name here means the wrapper type of the same
    // name.
    const ::phxBox b = PHX_CALL(phxColliderGetBox, ptr_);
    return phxBox(phxVect3(b.min), phxVect3(b.max));
}
// Needs both wrappers alive; if either is dead the answer is false, the same as a refusal by the
// library.
bool phxCollider::CanCollide(const phxCollider& a, const phxCollider& b) {
    return a.Live("phxCollider.CanCollide") && b.Live("phxCollider.CanCollide") &&
           PHX_CALL(phxColliderCanCollide, a.ptr_, b.ptr_) != 0;
}

} // namespace skarn
