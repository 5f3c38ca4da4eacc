#pragma once
// Holds an actor's current state and swaps it.
// - Main thread only. The manager owns its state; a state replaced during one of its own calls (or from
//   its own handler) stays alive until that call returns: it is freed when the outermost application call
//   returns, or, replaced from outside any, when the next one ends. A state set from the leaving state's
//   Exit is installed once that hand-over is done.
#include <memory>

#include "framework/core/scene/ActorState.h"
#include "framework/core/app/DeferredFree.h"
#include "framework/core/scene/HandoverQueue.h"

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
    HandoverQueue<ActorState> handovers_;
};

} // namespace orn
