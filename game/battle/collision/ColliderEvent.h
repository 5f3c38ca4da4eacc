#pragma once
// A named collision event of the engine's kind, carrying either a collision record or the other collider.
// Nothing in the match raises it: contacts go through ClientPhxColliderWorld.
#include <any>
#include <string>
#include <utility>

#include "framework/core/events/EventMgr.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class ColliderEvent : public orn::GeneralEvent {
public:
    static constexpr const char* ON_COLLISION_ENTER = "ColliderEvent.OnCollisionEnter";
    static constexpr const char* ON_COLLISION_STAY = "ColliderEvent.OnCollisionStay";
    static constexpr const char* ON_COLLISION_EXIT = "ColliderEvent.OnCollisionExit";
    static constexpr const char* ON_TRIGGER_ENTER = "ColliderEvent.OnTriggerEnter";
    static constexpr const char* ON_TRIGGER_STAY = "ColliderEvent.OnTriggerStay";
    static constexpr const char* ON_TRIGGER_EXIT = "ColliderEvent.OnTriggerExit";

    // The collision record form: the record is kept as given.
    ColliderEvent(std::string name, std::any collisionInfo)
        : orn::GeneralEvent(std::move(name)), CollisionInfo(std::move(collisionInfo)) {}
    // The collider form: a weak handle, null once the collider is gone.
    ColliderEvent(std::string name, eng::Component* otherCollider)
        : orn::GeneralEvent(std::move(name)), OtherCollider(otherCollider) {}

    std::any CollisionInfo;
    eng::Weak<eng::Component> OtherCollider;
};

} // namespace skarn
