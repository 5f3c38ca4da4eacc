/*
 * Forwards component calls to the owning scene object, and behaviour state changes and routines to
 * the current host. Only the plain flags are kept here.
 */
#include "platform/engine/scene/Component.h"

#include "platform/engine/host/HostImpl.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

// The copy has no owner and counts as not yet created, so it does not inherit its source's place
// in the scene.
Component::Component(const Component& o)
    : Object(o), owner_(nullptr), cloneFn_(o.cloneFn_), hooks_(o.hooks_), isBehaviour_(o.isBehaviour_), created_(false)
{
}

Component::~Component() = default;

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

const std::string& Component::tag() const
{
    // Static because the function returns a reference, which must stay valid without an owner.
    static const std::string none = "Untagged";
    return owner_ ? owner_->tag() : none;
}

bool Component::CompareTag(std::string_view t) const { return tag() == t; }

std::unique_ptr<Component> Component::Clone() const { return cloneFn_ ? cloneFn_(*this) : nullptr; }

// Only the batch function and enabled flag carry over; started_, seq_ and the other run state
// begin at their defaults.
Behaviour::Behaviour(const Behaviour& o) : Component(o), updateBatch_(o.updateBatch_), enabled_(o.enabled_) {}

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool e)
{
    ENG_MAIN_THREAD();
    if (enabled_ == e)
        return;
    enabled_ = e;
    // Without an owner only the flag is stored.
    if (sceneObject())
        CurrentImpl().RefreshBehaviour(this);
}

RoutineHandle Behaviour::StartRoutine(Routine r)
{
    ENG_MAIN_THREAD();
    return CurrentImpl().StartRoutine(this, std::move(r));
}

void Behaviour::StopRoutine(RoutineHandle h)
{
    ENG_MAIN_THREAD();
    if (h)
        CurrentImpl().StopRoutine(h.id);
}

void Behaviour::StopAllRoutines()
{
    ENG_MAIN_THREAD();
    CurrentImpl().StopRoutinesOf(this);
}

} // namespace eng
