#pragma once
// Actor components that keep a client collider centred on the actor's scene object every frame.
// - Main thread only. Nothing moves while the owner has no scene object, the component is inactive or Static.
// - Per axis, the centre is kept when that axis is constrained, else p - size * EntityCenter (p the scene
//   object's position, size the collider's size).
#include <memory>
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class ClientPhxColliderComp : public orn::ActorComp {
public:
    explicit ClientPhxColliderComp(std::shared_ptr<ClientPhxCollider> collider) : Collider(std::move(collider)) {}
    std::string ID() const override { return "ClientPhxColliderComp"; }

    bool Static = false;
    bool constraintX = false;
    bool constraintY = false;
    bool constraintZ = false;
    std::shared_ptr<ClientPhxCollider> Collider;
    eng::Vector3 EntityCenter{0, 0, 0};

protected:
    // The new centre, or false when nothing is to move.
    bool NextCenter(eng::Vector3& center) const;
};

class ClientAABBPhxColliderComp : public ClientPhxColliderComp {
public:
    using ClientPhxColliderComp::ClientPhxColliderComp;
    std::string ID() const override { return "ClientAABBPhxColliderComp"; }
    void Update() override;
    ClientAABBPhxCollider* AABBCollider() const;
};

class ClientSpherePhxColliderComp : public ClientPhxColliderComp {
public:
    using ClientPhxColliderComp::ClientPhxColliderComp;
    std::string ID() const override { return "ClientSpherePhxColliderComp"; }
    void Update() override;
    ClientSpherePhxCollider* SphereCollider() const;
};

} // namespace skarn
