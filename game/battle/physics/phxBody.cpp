/*
 * Forwards body operations to the physics library through a native handle and keeps one shared
 * wrapper per live handle in the body registry. Creation registers the wrapper, lookups by handle
 * return that same object, and Release or the purge of its world sets the handle to 0. Each
 * instance operation asks Live first, so a dead wrapper logs a warning and gives a default value
 * without a native call.
 */
#include "game/battle/physics/phxBody.h"

#include "framework/core/log/Logger.h"
#include "game/battle/physics/phx3dEntries.h"
#include "game/battle/physics/phxCollider.h"
#include "game/battle/physics/phxRegistry.h"
#include "game/battle/physics/phxWorld.h"

namespace skarn {

namespace {
// The world's handle is stored with the wrapper because phxRegistry::PurgeWorld finds a world's
// bodies by it.
std::shared_ptr<phxBody> Register(phxBody::Handle h, phxBody::Handle world) {
    auto b = std::make_shared<phxBody>(h, world);
    if (h != 0) { // a failed creation gives a dead wrapper, never a registry entry
        phxRegistry::bodies()[h] = b;
    }
    return b;
}
} // namespace

// Passes only the collider's handle. The body wrapper holds no reference to the collider wrapper;
// the collider registry keeps that one alive.
std::shared_ptr<phxBody> phxBody::NewDynamic(const phxWorld& world, const phxCollider& collider) {
    return Register(PHX_CALL(phxBodyNewDynamic, world.ptr(), collider.ptr()), world.ptr());
}

std::shared_ptr<phxBody> phxBody::NewStatic(const phxWorld& world, const phxCollider& collider) {
    return Register(PHX_CALL(phxBodyNewStatic, world.ptr(), collider.ptr()), world.ptr());
}

// Uses find, since operator[] would insert a null entry for an unknown handle.
std::shared_ptr<phxBody> phxBody::GetBodyFromPtr(Handle h) {
    auto it = phxRegistry::bodies().find(h);
    return it == phxRegistry::bodies().end() ? nullptr : it->second;
}

// A handle of 0 marks a dead wrapper. The op text goes into the warning; a getter and its setter
// share one name.
bool phxBody::Live(const char* op) const {
    if (ptr_ == 0) {
        orn::Logger::LogWarning("phx wrapper released: {0}", op);
        return false;
    }
    return true;
}

// A second call finds the handle at 0 and only logs.
void phxBody::Release() {
    if (!Live("phxBody.Release")) {
        return;
    }
    const Handle h = ptr_;
    ptr_ = 0;
    // The registry may hold the last reference; without this copy, the erase below could destroy
    // the object while its own method is running.
    auto keep = GetBodyFromPtr(h);
    // Unregistered before the native free, so no lookup can return this wrapper once its body is
    // gone, even if the free raises an abort.
    phxRegistry::bodies().erase(h);
    PHX_CALL(phxBodyFree, h);
}

// A dead wrapper answers DYNAMIC, the enumerator with value 0, so the result alone does not show
// that the body exists.
phxBodyType phxBody::Type() const {
    return Live("phxBody.Type") ? static_cast<phxBodyType>(PHX_CALL(phxBodyGetType, ptr_))
                                : phxBodyType::PHX_BODY_TYPE_DYNAMIC;
}

bool phxBody::Sleeping() const { return Live("phxBody.Sleeping") && PHX_CALL(phxBodyIsSleeping, ptr_) != 0; }

void phxBody::SetSleeping(bool s) {
    if (Live("phxBody.Sleeping")) {
        PHX_CALL(phxBodySetSleeping, ptr_, static_cast<phxBool>(s ? 1 : 0));
    }
}

std::uint32_t phxBody::Id() const { return Live("phxBody.Id") ? PHX_CALL(phxBodyGetId, ptr_) : 0u; }

phxVect3 phxBody::Position() const {
    return Live("phxBody.Position") ? phxVect3(PHX_CALL(phxBodyGetPosition, ptr_)) : phxVect3();
}

void phxBody::SetPosition(phxVect3 v) {
    if (Live("phxBody.Position")) {
        PHX_CALL(phxBodySetPosition, ptr_, v.Native());
    }
}

phxVect3 phxBody::Forward3D() const {
    return Live("phxBody.Forward3D") ? phxVect3(PHX_CALL(phxBodyGetForward3D, ptr_)) : phxVect3();
}

void phxBody::SetForward3D(phxVect3 v) {
    if (Live("phxBody.Forward3D")) {
        PHX_CALL(phxBodySetForward3D, ptr_, v.Native());
    }
}

phxVect3 phxBody::Velocity3D() const {
    return Live("phxBody.Velocity3D") ? phxVect3(PHX_CALL(phxBodyGetVelocity3D, ptr_)) : phxVect3();
}

void phxBody::SetVelocity3D(phxVect3 v) {
    if (Live("phxBody.Velocity3D")) {
        PHX_CALL(phxBodySetVelocity3D, ptr_, v.Native());
    }
}

// Gives the existing wrapper, not a new one. Null also results when the collider was released, as
// its registry entry is gone.
std::shared_ptr<phxCollider> phxBody::Collider() const {
    if (!Live("phxBody.Collider")) {
        return nullptr;
    }
    return phxCollider::GetColliderFromPtr(PHX_CALL(phxBodyGetCollider, ptr_));
}

// Checks run left to right: if a is dead, b is not checked and only one warning appears.
bool phxBody::BodyCanCollide(const phxBody& a, const phxBody& b) {
    return a.Live("phxBody.BodyCanCollide") && b.Live("phxBody.BodyCanCollide") &&
           PHX_CALL(phxBodyCanCollide, a.ptr_, b.ptr_) != 0;
}

// Same guards as BodyCanCollide, but asks the library's box test for the two bodies.
bool phxBody::HasCollision(const phxBody& a, const phxBody& b) {
    return a.Live("phxBody.HasCollision") && b.Live("phxBody.HasCollision") &&
           PHX_CALL(phxBodyBoxCollision, a.ptr_, b.ptr_) != 0;
}

void phxBody::StopMotion() {
    if (Live("phxBody.StopMotion")) {
        PHX_CALL(phxBodyStopMotion, ptr_);
    }
}

} // namespace skarn
