#pragma once
// Holds an actor's current state and swaps it.
// - Main thread only. The manager owns its state; a state replaced during one of its own calls (or from
//   its own handler) stays alive until that call returns.
#include <memory>

#include "framework/core/scene/ActorState.h"
#include "framework/core/app/DeferredFree.h"

namespace orn {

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
    template <typename T> T* GetState() const { return dynamic_cast<T*>(state_.get()); }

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
