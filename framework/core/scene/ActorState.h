#pragma once
// Base of an actor's states, and the null state.
// - Main thread only; owned by the actor's ActorStateMgr once set. Every operation is empty in the base.
#include <string>

#include "platform/engine/scene/Object.h"

namespace orn {

class ActorState : public eng::Tracked {
public:
    ~ActorState() override = default;
    virtual std::string ID() const = 0;
    virtual void Enter() {}
    virtual void Exit() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
};

class NullActorState : public ActorState {
public:
    std::string ID() const override { return "NullActorState"; }
};

} // namespace orn
