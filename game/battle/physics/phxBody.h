#pragma once
// A physics body wrapper, kept in the body registry. Position, forward and velocity are in the physics frame
// and cross unchanged (no exchange of y and z here).
// - Main thread only. Calls may throw phx3dException. A wrapper whose world was released answers zeros and
//   logs "phx wrapper released:".
#include <cstdint>
#include <memory>

#include "game/battle/physics/phxTypes.h"

namespace skarn {

class phxWorld;
class phxCollider;

class phxBody {
public:
    using Handle = std::uintptr_t;
    phxBody(Handle ptr, Handle world) : ptr_(ptr), world_(world) {}

    static std::shared_ptr<phxBody> NewDynamic(const phxWorld& world, const phxCollider& collider);
    static std::shared_ptr<phxBody> NewStatic(const phxWorld& world, const phxCollider& collider);
    static std::shared_ptr<phxBody> GetBodyFromPtr(Handle h);

    Handle ptr() const { return ptr_; }
    Handle world() const { return world_; }
    void Release();

    phxBodyType Type() const;
    bool Sleeping() const;
    void SetSleeping(bool s);
    std::uint32_t Id() const;
    phxVect3 Position() const;
    void SetPosition(phxVect3 v);
    phxVect3 Forward3D() const;
    void SetForward3D(phxVect3 v);
    phxVect3 Velocity3D() const;
    void SetVelocity3D(phxVect3 v);
    // The registered wrapper of this body's collider handle, or null.
    std::shared_ptr<phxCollider> Collider() const;
    static bool BodyCanCollide(const phxBody& a, const phxBody& b);
    static bool HasCollision(const phxBody& a, const phxBody& b);
    void StopMotion();

private:
    friend class phxRegistry;
    bool Live(const char* op) const;
    Handle ptr_;
    Handle world_;
};

} // namespace skarn
