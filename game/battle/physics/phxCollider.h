#pragma once
// A physics collider wrapper, kept in the collider registry. Properties are in the physics frame.
// - Main thread only. Calls may throw phx3dException. A wrapper whose world was released answers zeros and
//   logs "phx wrapper released:".
#include <cstdint>
#include <memory>

#include "game/battle/physics/phxTypes.h"

namespace skarn {

class phxWorld;

class phxCollider {
public:
    using Handle = std::uintptr_t;
    phxCollider(Handle ptr, Handle world) : ptr_(ptr), world_(world) {}

    static std::shared_ptr<phxCollider> NewSphere(const phxWorld& world, float radius);
    static std::shared_ptr<phxCollider> NewAABB(const phxWorld& world, phxVect3 size);
    static std::shared_ptr<phxCollider> NewCylinder(const phxWorld& world, float radius, float height);
    static std::shared_ptr<phxCollider> GetColliderFromPtr(Handle h);

    Handle ptr() const { return ptr_; }
    Handle world() const { return world_; }
    void Release();

    phxVect3 Center() const;
    void SetCenter(phxVect3 v);
    phxVect3 Size() const;
    void SetSize(phxVect3 v);
    float Radius() const;
    void SetRadius(float r);
    bool IsContinuous() const;
    void SetIsContinuous(bool on);
    std::uint32_t CollisionFlag() const;
    void SetCollisionFlag(std::uint32_t v);
    std::uint32_t CollisionMask() const;
    void SetCollisionMask(std::uint32_t v);
    phxBox GetBox() const;
    static bool CanCollide(const phxCollider& a, const phxCollider& b);

private:
    friend class phxRegistry;
    bool Live(const char* op) const;
    Handle ptr_;
    Handle world_;
};

} // namespace skarn
