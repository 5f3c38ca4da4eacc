#pragma once
// An actor's current state and the manager that swaps it.
// - Main thread only. The manager owns its state; a state replaced during one of its own calls is freed
//   after that call returns.
#include <memory>
#include <string>

#include "framework/core/DeferredFree.h"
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

class ActorStateMgr {
public:
    ActorStateMgr();
    ~ActorStateMgr();
    ActorStateMgr(const ActorStateMgr&) = delete;
    ActorStateMgr& operator=(const ActorStateMgr&) = delete;

    ActorState& State() const { return *state_; }
    // Exit on the current state, then Enter on `s` (a NullActorState when null). Passing the current state
    // (its owner released) exits and enters it again; the manager keeps owning it.
    void SetState(std::unique_ptr<ActorState> s);
    template <typename T>
    T* GetState() const {
        return dynamic_cast<T*>(state_.get());
    }

    void Start() {}
    void Shutdown() { SetState(nullptr); }
    // The null state's calls are skipped here, without a call.
    void Update() {
        if (!nullState_) Run(&ActorState::Update);
    }
    void LateUpdate() {
        if (!nullState_) Run(&ActorState::LateUpdate);
    }
    void FixedUpdate() {
        if (!nullState_) Run(&ActorState::FixedUpdate);
    }
    void OnGUI() {
        if (!nullState_) Run(&ActorState::OnGUI);
    }

private:
    void Run(void (ActorState::*call)());
    bool nullState_ = true; // exactly a NullActorState: its frame calls are skipped
    std::unique_ptr<ActorState> state_;
    DeferredFree dead_;
};

} // namespace orn
